// Nelvi, Madurai and University text straight to Unicode, held to the
// romanized reader followed by the Unicode writer (live, and the frozen
// copies of both): on the corpus in each scheme, on every text of one and
// two tokens, bare and inside Tamil text that leaves each kind of thing
// pending, on random texts whole and cut into pieces with the least room and
// more, and through the program's chain, with what the runs noticed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "chain_testing.h"
#include "conversion/romanized_unicode.h"
#include "converter_testing.h"
#include "reference/unicode_writer_before.h"
#include "readers/romanized.h"
#include "readers/romanized_tokens.h"
#include "readers/university.h"
#include "romanized_reader_reference.h"
#include "writers/unicode.h"

namespace kaviron {
namespace {

using testing::to_hex;

const FormatCode FORMATS[] = {FMT_NELVI, FMT_MADURAI, FMT_UNIVERSITY};

// The whole text through a reader, then through a writer set up as the
// program's chain sets it up for a romanized source.
template <class Read, class Write, class FinishWriter>
std::string two_stages(const std::string& text, Read read, Write write, FinishWriter finish_writer) {
    RomanizedState r;
    std::vector<std::uint8_t> codes(read_romanized_max_output(text.size()) + STEP_ROOM);
    const Progress p = read(r, testing::bytes_of(text), MutableByteSpan(codes), true);
    EXPECT_EQ(p.read, text.size());
    std::size_t n = p.written;
    n += finish(r, MutableByteSpan(codes).subspan(n));
    UnicodeWriterState w;
    w.command_blanks = true;
    std::string out(write_unicode_max_output(n) + STEP_ROOM, '\0');
    auto* o = reinterpret_cast<std::uint8_t*>(out.data());
    const Progress q = write(w, ByteSpan(codes.data(), n), MutableByteSpan(o, out.size()), true);
    EXPECT_EQ(q.read, n);
    std::size_t m = q.written;
    m += finish_writer(w, MutableByteSpan(o + m, out.size() - m));
    out.resize(m);
    return out;
}

std::string by_reader_and_writer(FormatCode format, const std::string& text) {
    return two_stages(
        text,
        [format](RomanizedState& s, ByteSpan i, MutableByteSpan o, bool l) {
            if (format != FMT_UNIVERSITY) return read_romanized(s, i, o, l);
            UniversityState u{s};
            const Progress p = read_university(u, i, o, l);
            s = u.reader;
            return p;
        },
        [](UnicodeWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_unicode(s, i, o, l); },
        [](UnicodeWriterState& s, MutableByteSpan o) { return finish(s, o); });
}

// The frozen reader and writer, from before either was made fast.
std::string by_frozen_reader_and_writer(FormatCode format, const std::string& text) {
    namespace ref = testing::romanized_reference;
    namespace wref = reference::unicode_writer;
    return two_stages(
        text,
        [format](RomanizedState& s, ByteSpan i, MutableByteSpan o, bool l) {
            return format == FMT_UNIVERSITY ? ref::read_university(s, i, o, l) : ref::read_romanized(s, i, o, l);
        },
        [](UnicodeWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return wref::write_unicode_before(s, i, o, l); },
        [](UnicodeWriterState& s, MutableByteSpan o) { return wref::finish_write_unicode_before(s, o); });
}

std::string one_pass(FormatCode format, const std::string& text) {
    return testing::one_call(
        [format](ByteSpan i, MutableByteSpan o) { return convert_romanized_to_unicode(i, o, format); }, text,
        convert_romanized_to_unicode_max_output(text.size()) + STEP_ROOM);
}

const auto CONVERT = [](RomanizedUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) {
    return convert_romanized_to_unicode(s, i, o, l);
};
const auto FINISH = [](RomanizedUnicodeState& s, MutableByteSpan o) { return finish(s, o); };

RomanizedUnicodeState fresh_state(FormatCode format) {
    RomanizedUnicodeState s;
    s.format = format;
    return s;
}

// The corpus lines in `format`, each with its line end, and the lines of
// the user-interface text, with their underscores and backslashes.
std::vector<std::string> corpus_in(FormatCode format) {
    std::vector<std::string> lines;
    for (const char* path : {KAVIRON_CORPUS, KAVIRON_UI_CORPUS})
        for (const std::string& line : testing::corpus_lines(path))
            lines.push_back(testing::convert_through(FMT_UNICODE, format, STYLE_MODERN, line + "\n"));
    return lines;
}

// Every token of the format's table (each byte alone, each longer
// alternative), and the commands, switches and escapes of the schemes.
std::vector<std::string> tokens_of(FormatCode format) {
    const romanized::TokenTable& table =
        format == FMT_UNIVERSITY ? romanized::university_table() : romanized::romanized_table();
    std::vector<std::string> tokens;
    for (int b = 0; b < 256; ++b) tokens.emplace_back(1, static_cast<char>(b));
    for (const romanized::Alternative& a : table.alternatives) {
        if (a.size == 0) break;
        tokens.emplace_back(reinterpret_cast<const char*>(a.text.data()), a.size);
    }
    for (const char* t : {"\\roman ", "\\tamil ", "\\rm", "\\xyz ", "\r\n", "  "}) tokens.emplace_back(t);
    return tokens;
}

// Texts that lean on real text in the format and on its tokens.
std::string make_text(const std::vector<std::string>& lines, const std::vector<std::string>& tokens, std::mt19937& rng,
                      std::size_t size) {
    std::string t;
    const unsigned kind = rng() % 4;
    while (t.size() < size) {
        if (kind == 0) {
            t += lines[rng() % lines.size()];
        } else if (kind == 1) {
            t += lines[rng() % lines.size()];
            t.insert(rng() % t.size(), tokens[rng() % tokens.size()]);
        } else if (kind == 2) {
            t += tokens[rng() % tokens.size()];
            if (rng() % 4 == 0) t += lines[rng() % lines.size()].substr(0, 20);
        } else {
            t += static_cast<char>(rng());
        }
    }
    t.resize(size);
    return t;
}

TEST(RomanizedToUnicode, CorpusAsReaderAndWriter) {
    for (const FormatCode format : FORMATS) {
        SCOPED_TRACE(format);
        std::string all;
        for (const std::string& line : corpus_in(format)) all += line;
        ASSERT_GT(all.size(), 10000u);
        const std::string expected = by_reader_and_writer(format, all);
        ASSERT_EQ(expected, by_frozen_reader_and_writer(format, all));
        ASSERT_EQ(one_pass(format, all), expected);
    }
}

// Tamil text that leaves each kind of thing pending: a vowel, a pending
// consonant, two pullis in a row (the cluster cap), a blank, and a roman
// passage; and text to follow.
const std::string BEFORE[] = {"thamizh naadu vaazhga ", "thamizh naadu ", "avarkaL vandhaarkaL paarththu kaNk",
                              "ippadi oru kaatchi cheydhi", "\\roman some text \\tamil naadu "};
const std::string AFTER = " naadu vaazhga thamizh";

// Every text of one and two tokens, bare and inside Tamil text long enough
// for the one pass to meet it, after each text of BEFORE.
TEST(RomanizedToUnicode, EveryTextOfOneAndTwoTokens) {
    for (const FormatCode format : FORMATS) {
        SCOPED_TRACE(format);
        const std::vector<std::string> tokens = tokens_of(format);
        std::size_t place = 0;
        for (const std::string& a : tokens) {
            ASSERT_EQ(to_hex(one_pass(format, a)), to_hex(by_reader_and_writer(format, a))) << to_hex(a);
            for (const std::string& b : tokens) {
                const std::string two = a + b;
                ASSERT_EQ(to_hex(one_pass(format, two)), to_hex(by_reader_and_writer(format, two))) << to_hex(two);
                const std::string& start = BEFORE[place++ % std::size(BEFORE)];
                const std::string inside = start + two + AFTER;
                ASSERT_EQ(to_hex(one_pass(format, inside)), to_hex(by_reader_and_writer(format, inside)))
                    << to_hex(inside);
            }
        }
    }
}

// The one pass takes the text 64 bytes at a time: every text of one and two
// tokens again, in turn at each place from four bytes before the end of the
// first 64 to four after, after each text of BEFORE.
TEST(RomanizedToUnicode, EveryTextOfOneAndTwoTokensWhereBlocksMeet) {
    const std::string filler = "paadal varigaL ivai ivai paadal varigaL paadal varigaL ivai ivai paadal ";
    for (const FormatCode format : FORMATS) {
        SCOPED_TRACE(format);
        const std::vector<std::string> tokens = tokens_of(format);
        std::size_t place = 0;
        for (const std::string& a : tokens) {
            for (const std::string& b : tokens) {
                const std::string& start = BEFORE[place % std::size(BEFORE)];
                const std::size_t at = 60 + place++ % 9;
                const std::string text = filler.substr(0, at - start.size()) + start + a + b + AFTER;
                ASSERT_EQ(to_hex(one_pass(format, text)), to_hex(by_reader_and_writer(format, text))) << to_hex(text);
            }
        }
    }
}

TEST(RomanizedToUnicode, RandomTextsWholeAndInPieces) {
    std::mt19937 rng(2112);
    for (const FormatCode format : FORMATS) {
        SCOPED_TRACE(format);
        const auto lines = corpus_in(format);
        const auto tokens = tokens_of(format);
        for (int round = 0; round < 400; ++round) {
            const std::size_t size = round < 100 ? rng() % 40 : rng() % 4000;
            const std::string text = make_text(lines, tokens, rng, size);
            const std::string expected = by_reader_and_writer(format, text);
            if (round % 4 == 0) {
                ASSERT_EQ(to_hex(by_frozen_reader_and_writer(format, text)), to_hex(expected));
            }
            ASSERT_EQ(to_hex(one_pass(format, text)), to_hex(expected)) << to_hex(text);
            const auto cuts = testing::random_cuts(text.size(), rng, 1 + rng() % 30);
            // The least room, where letter code waits for room, and more.
            for (const std::size_t room : {STEP_ROOM, STEP_ROOM + rng() % 64, STEP_ROOM + rng() % 4096}) {
                ASSERT_EQ(to_hex(testing::convert_in_pieces(fresh_state(format), text, cuts, CONVERT, FINISH, room)),
                          to_hex(expected))
                    << "room " << room << ": " << to_hex(text);
            }
        }
    }
}

// Text that only the reader and the writer take, long and at the end (a
// roman passage of sri signs, a run of escapes), in the least room: what
// they hold back is written before the text ends, and finish() has room
// for the rest.
TEST(RomanizedToUnicode, LongRareEndInTheLeastRoom) {
    std::mt19937 rng(3);
    const std::string ends[] = {"shrishrishrishrishrishrishrishrishri", "\\roman \xE0\xAE\x95\xE0\xAE\x95 x",
                                std::string(30, '\xB5'), "kkkkkkkkkkkkkkkkk", "XXXXXXXXX", "@Om@Om@Om@Om@Om"};
    for (const FormatCode format : FORMATS) {
        SCOPED_TRACE(format);
        for (const std::string& end : ends) {
            const std::string text = "thamizh naadu vaazhga " + end;
            const std::string expected = by_reader_and_writer(format, text);
            for (int round = 0; round < 20; ++round) {
                const auto cuts = testing::random_cuts(text.size(), rng, round % 3);
                EXPECT_EQ(to_hex(testing::convert_in_pieces(fresh_state(format), text, cuts, CONVERT, FINISH, STEP_ROOM)),
                          to_hex(expected));
            }
        }
    }
}

// Short texts cut once or twice everywhere, and given every room from none
// up: the one-call form writes a prefix of the whole and nothing past it.
TEST(RomanizedToUnicode, AnyCutAndAnyRoom) {
    std::mt19937 rng(7);
    for (const FormatCode format : FORMATS) {
        SCOPED_TRACE(format);
        const auto lines = corpus_in(format);
        const auto tokens = tokens_of(format);
        auto whole = [format](ByteSpan i, MutableByteSpan o) { return convert_romanized_to_unicode(i, o, format); };
        for (int round = 0; round < 150; ++round) {
            const std::string text = make_text(lines, tokens, rng, rng() % 40);
            EXPECT_EQ(testing::first_split_difference(fresh_state(format), text, CONVERT, FINISH), "") << to_hex(text);
            testing::expect_prefix_in_every_room(whole, text, by_reader_and_writer(format, text));
        }
    }
}

// Through the program's chain, as every front end runs it: the same text and
// the same diagnostics as the reader's and the writer's stages.
TEST(RomanizedToUnicode, ChainAsReaderAndWriterStages) {
    std::mt19937 rng(99);
    for (const FormatCode format : FORMATS) {
        SCOPED_TRACE(format);
        const auto lines = corpus_in(format);
        const auto tokens = tokens_of(format);
        for (int round = 0; round < 20; ++round) {
            const std::string text = make_text(lines, tokens, rng, rng() % 200000);
            auto run = [&](Stages stages, Diagnostics& d) {
                std::string out;
                Chain chain(std::move(stages),
                            [&](ByteSpan b) { out.append(reinterpret_cast<const char*>(b.data()), b.size()); },
                            1 + rng() % 70000);
                const auto cuts = testing::random_cuts(text.size(), rng, 5);
                std::size_t from = 0;
                for (std::size_t cut : cuts) {
                    chain.push(testing::bytes_of(std::string_view(text).substr(from, cut - from)));
                    from = cut;
                }
                chain.push(testing::bytes_of(std::string_view(text).substr(from)));
                chain.finish();
                d = chain.diagnostics();
                return out;
            };
            Stages two = std::move(*reader_stages(format));
            Stages writer = std::move(*writer_stages(FMT_UNICODE, STYLE_MODERN, format));
            for (auto& s : writer) two.push_back(std::move(s));
            Diagnostics one_d, two_d;
            const std::string direct = run(std::move(*conversion_stages(format, FMT_UNICODE, STYLE_MODERN)), one_d);
            ASSERT_EQ(direct, run(std::move(two), two_d));
            EXPECT_EQ(one_d.invalid_input, two_d.invalid_input);
            EXPECT_EQ(one_d.lost, two_d.lost);
            EXPECT_EQ(one_d.approximated, two_d.approximated);
            EXPECT_EQ(one_d.untrusted_input, two_d.untrusted_input);
        }
    }
}

}  // namespace
}  // namespace kaviron
