// Mylai, glyph-font, typewriter and C-DAC text straight to Unicode, held to
// the font-encoding reader followed by the Unicode writer: on the corpus in
// each encoding, on every text of one and two bytes, on every three bytes of
// the rules set inside plain text at each place of a block, on random texts
// whole and cut into pieces with the least room and more, and through the
// program's chain, with what the runs noticed.  Every path is held to it:
// the blocks with AVX's forms and SSSE3's, and the byte-by-byte loop alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "chain_testing.h"
#include "conversion/font_unicode.h"
#include "converter_testing.h"
#include "readers/font_charts.h"
#include "readers/font_encoding.h"
#include "readers/legacy/blocks.h"
#include "writers/unicode.h"

namespace kaviron {
namespace {

using testing::to_hex;

const FormatCode FORMATS[] = {FMT_MYLAI, FMT_GLYPH, FMT_TYPEWRITER, FMT_CDAC};

// The paths the one pass may take on this processor.
struct Path {
    const char* name;
#if KAVIRON_LEGACY_BLOCKS
    legacy::blocks::Level level;
#endif
};
#if KAVIRON_LEGACY_BLOCKS
const Path PATHS[] = {{"AVX", legacy::blocks::Level::Avx}, {"SSSE3", legacy::blocks::Level::Ssse3},
                      {"bytes", legacy::blocks::Level::None}};
void take(const Path& p) { legacy::blocks::ceiling() = p.level; }
#else
const Path PATHS[] = {{"bytes"}};
void take(const Path&) {}
#endif

// A path taken for a scope, named in failures.
class OnPath {
public:
    explicit OnPath(const Path& p) : trace_(__FILE__, __LINE__, p.name) { take(p); }
    ~OnPath() { take(PATHS[0]); }

private:
    ::testing::ScopedTrace trace_;
};

// The reader, then the Unicode writer, each in its one-call form.
std::string by_reader_and_writer(FormatCode format, const std::string& text) {
    const std::string letters =
        testing::one_call([format](ByteSpan i, MutableByteSpan o) { return read_font_encoding(i, o, format); }, text,
                          read_font_encoding_max_output(text.size()));
    return testing::one_call(write_unicode, letters, write_unicode_max_output(letters.size()));
}

std::string one_pass(FormatCode format, const std::string& text) {
    return testing::one_call([format](ByteSpan i, MutableByteSpan o) { return convert_font_to_unicode(i, o, format); },
                             text, convert_font_to_unicode_max_output(text.size()));
}

const auto CONVERT = [](FontUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) {
    return convert_font_to_unicode(s, i, o, l);
};
const auto FINISH = [](FontUnicodeState& s, MutableByteSpan o) { return finish(s, o); };

FontUnicodeState fresh_state(FormatCode format) {
    FontUnicodeState s;
    s.format = format;
    return s;
}

// The corpus lines in `format`, each with its line end.
std::vector<std::string> corpus_in(FormatCode format) {
    std::vector<std::string> lines;
    for (const std::string& line : testing::corpus_lines())
        lines.push_back(testing::convert_through(FMT_UNICODE, format, STYLE_MODERN, line + "\n"));
    return lines;
}

// The bytes that take part in a rule in `format`: signs on either side of
// their consonant, lla, o, u forms, bytes that write nothing, Mylai's hook,
// Latin letters, and bytes that switch the Unicode writer's mode.
std::vector<std::uint8_t> rule_bytes(FormatCode format, bool all = true) {
    std::vector<std::uint8_t> bytes = {' ', '\n', 'a', '\\', '_', 0x00, 0xB3, 0xB4, 0xB5, 0xC0, 0xE0};
    const font::CodeChart& chart = font::chart_of(format);
    std::vector<std::pair<std::uint8_t, std::uint8_t>> seen;
    for (int b = 0; b < 256; ++b) {
        const auto [f, s] = chart[b];
        if (f == 0 || s == 'r' || s == 'o' || f == 'P' || f == 'w' || f == 'X' || f == SRI ||
            (format == FMT_MYLAI && b == font::MYLAI_UU_HOOK))
            bytes.push_back(static_cast<std::uint8_t>(b));
    }
    if (!all) {
        // One byte for each pair of codes: glyph variants of one sign follow the same rules.
        std::vector<std::uint8_t> distinct;
        for (std::uint8_t b : bytes) {
            const std::pair<std::uint8_t, std::uint8_t> codes{chart[b].first, chart[b].second};
            const bool latin = format == FMT_GLYPH && font::is_latin(b);
            if (!latin && std::find(seen.begin(), seen.end(), codes) != seen.end()) continue;
            seen.push_back(codes);
            distinct.push_back(b);
        }
        bytes = distinct;
    }
    return bytes;
}

// Texts that lean on real text in the format, and on its rule bytes.
std::string make_text(const std::vector<std::string>& lines, const std::vector<std::uint8_t>& rules, std::mt19937& rng,
                      std::size_t size) {
    std::string t;
    const unsigned kind = rng() % 4;
    while (t.size() < size) {
        if (kind == 0) {
            t += lines[rng() % lines.size()];
        } else if (kind == 1) {
            t += lines[rng() % lines.size()];
            for (int k = 0; k < 3; ++k) t[rng() % t.size()] = static_cast<char>(rules[rng() % rules.size()]);
        } else if (kind == 2) {
            t += static_cast<char>(rules[rng() % rules.size()]);
        } else {
            t += static_cast<char>(rng());
        }
    }
    t.resize(size);
    return t;
}

TEST(FontToUnicode, CorpusAsReaderAndWriter) {
    for (const FormatCode format : FORMATS) {
        SCOPED_TRACE(format);
        std::string all;
        for (const std::string& line : corpus_in(format)) all += line;
        ASSERT_GT(all.size(), 10000u);
        const std::string expected = by_reader_and_writer(format, all);
        for (const Path& path : PATHS) {
            OnPath on(path);
            ASSERT_EQ(one_pass(format, all), expected);
        }
    }
}

TEST(FontToUnicode, EveryTextOfOneAndTwoBytes) {
    for (const FormatCode format : FORMATS) {
        SCOPED_TRACE(format);
        for (int a = 0; a < 256; ++a) {
            const std::string one(1, static_cast<char>(a));
            ASSERT_EQ(to_hex(one_pass(format, one)), to_hex(by_reader_and_writer(format, one))) << a;
            for (int b = 0; b < 256; ++b) {
                const std::string two = {static_cast<char>(a), static_cast<char>(b)};
                ASSERT_EQ(to_hex(one_pass(format, two)), to_hex(by_reader_and_writer(format, two))) << a << " " << b;
            }
        }
        testing::expect_two_byte_texts_within([format](std::string_view t) { return one_pass(format, std::string(t)); }, 24);
    }
}

// Every three rule bytes, inside plain consonants, so that the one pass
// meets them in a block and at each place of it, and the rules look past
// them into plain text on both sides.
TEST(FontToUnicode, EveryThreeRuleBytesInPlainText) {
    struct Restore {
        ~Restore() { take(PATHS[0]); }
    } restore;
    for (const FormatCode format : FORMATS) {
        SCOPED_TRACE(format);
        const std::vector<std::uint8_t> rules = rule_bytes(format, false);
        SCOPED_TRACE(std::to_string(rules.size()) + " rule bytes");
        const std::string consonants = testing::convert_through(FMT_UNICODE, format, STYLE_MODERN,
                                                                "\u0B95\u0BAE\u0BB2\u0BA9\u0BA4\u0B9F\u0BAA\u0BB5");
        std::string plain;
        while (plain.size() < 64) plain += consonants;
        std::size_t place = 0;
        for (std::uint8_t a : rules) {
            for (std::uint8_t b : rules) {
                for (std::uint8_t c : rules) {
                    const std::size_t before = 18 + place++ % 16;
                    const std::string text = plain.substr(0, before) + static_cast<char>(a) + static_cast<char>(b) +
                                              static_cast<char>(c) + plain.substr(0, 40);
                    const std::string expected = by_reader_and_writer(format, text);
                    for (const Path& path : PATHS) {
                        take(path);
                        ASSERT_TRUE(one_pass(format, text) == expected) << path.name << ": " << to_hex(text);
                    }
                }
            }
        }
    }
}

TEST(FontToUnicode, RandomTextsWholeAndInPieces) {
    std::mt19937 rng(2112);
    for (const FormatCode format : FORMATS) {
        SCOPED_TRACE(format);
        const auto lines = corpus_in(format);
        const auto rules = rule_bytes(format);
        for (const Path& path : PATHS) {
            OnPath on(path);
            for (int round = 0; round < 300; ++round) {
                const std::size_t size = round < 100 ? rng() % 40 : rng() % 4000;
                const std::string text = make_text(lines, rules, rng, size);
                const std::string expected = by_reader_and_writer(format, text);
                ASSERT_EQ(to_hex(one_pass(format, text)), to_hex(expected)) << to_hex(text);
                const auto cuts = testing::random_cuts(text.size(), rng, 1 + rng() % 30);
                // The least room, where letter code waits for room at the end of the text, and more.
                for (const std::size_t room : {STEP_ROOM, STEP_ROOM + rng() % 64, STEP_ROOM + rng() % 4096}) {
                    ASSERT_EQ(to_hex(testing::convert_in_pieces(fresh_state(format), text, cuts, CONVERT, FINISH, room)),
                              to_hex(expected))
                        << "room " << room << ": " << to_hex(text);
                }
            }
        }
    }
}

// The first byte of `format` with these codes.
char byte_with(FormatCode format, std::uint8_t first, std::uint8_t second) {
    const font::CodeChart& chart = font::chart_of(format);
    for (int b = 0; b < 256; ++b)
        if (chart[b].first == first && chart[b].second == second) return static_cast<char>(b);
    ADD_FAILURE() << "no byte for " << first << " " << second;
    return 0;
}

// Text that only the reader and the writer take, long and at the end: the
// letter code they make waits for room in the state while the call reports
// the last byte unread, so the text does not end with it still there.
TEST(FontToUnicode, LongRareEndInTheLeastRoom) {
    std::mt19937 rng(3);
    for (const FormatCode format : FORMATS) {
        SCOPED_TRACE(format);
        const char ka = byte_with(format, 'A', 'n'), e = byte_with(format, 0, 't');
        std::string text(40, ka);
        text += '\0';  // writes nothing: the one pass stops before it
        for (int k = 0; k < 30; ++k) text += std::string{e, ka};
        const std::string expected = by_reader_and_writer(format, text);
        for (int round = 0; round < 20; ++round) {
            const auto cuts = testing::random_cuts(text.size(), rng, round % 3);
            EXPECT_EQ(to_hex(testing::convert_in_pieces(fresh_state(format), text, cuts, CONVERT, FINISH, STEP_ROOM)),
                      to_hex(expected));
        }
    }
}

// Short texts cut once or twice everywhere, and given every room from none
// up: the one-call form writes a prefix of the whole and nothing past it.
TEST(FontToUnicode, AnyCutAndAnyRoom) {
    std::mt19937 rng(7);
    for (const FormatCode format : FORMATS) {
        SCOPED_TRACE(format);
        const auto lines = corpus_in(format);
        const auto rules = rule_bytes(format);
        auto whole = [format](ByteSpan i, MutableByteSpan o) { return convert_font_to_unicode(i, o, format); };
        for (int round = 0; round < 150; ++round) {
            const std::string text = make_text(lines, rules, rng, rng() % 40);
            EXPECT_EQ(testing::first_split_difference(fresh_state(format), text, CONVERT, FINISH), "") << to_hex(text);
            testing::expect_prefix_in_every_room(whole, text, by_reader_and_writer(format, text));
        }
    }
}

// Through the program's chain, as every front end runs it: the same text and
// the same diagnostics as the reader's and the writer's stages.
TEST(FontToUnicode, ChainAsReaderAndWriterStages) {
    std::mt19937 rng(99);
    for (const FormatCode format : FORMATS) {
        SCOPED_TRACE(format);
        const auto lines = corpus_in(format);
        const auto rules = rule_bytes(format);
        for (int round = 0; round < 20; ++round) {
            const std::string text = make_text(lines, rules, rng, rng() % 200000);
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
