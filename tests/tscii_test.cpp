// TSCII 1.7: the reader and writer on worked cases, and against glibc's
// iconv as an outside oracle (used here only, never by the program), fed one
// short line or one byte at a time, far from any buffer edge.
#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <optional>
#include <random>

#include "chain_testing.h"
#include "converter_testing.h"
#include "core/letter_code.h"
#include "core/stream.h"
#include "readers/tscii.h"
#include "readers/tscii_unicode.h"
#include "readers/unicode.h"
#include "writers/tscii.h"
#include "writers/unicode.h"

namespace kaviron {
namespace {

using testing::hex;
using testing::to_hex;

std::string read_t(std::string_view t) { return testing::one_call(read_tscii, t, read_tscii_max_output(t.size())); }
std::string write_t(std::string_view c) { return testing::one_call(write_tscii, c, write_tscii_max_output(c.size())); }
std::string read_u(std::string_view t) { return testing::one_call(read_unicode, t, read_unicode_max_output(t.size())); }
std::string write_u(std::string_view c) { return testing::one_call(write_unicode, c, write_unicode_max_output(c.size())); }
std::string direct(std::string_view t) {
    return testing::one_call(convert_tscii_to_unicode, t, convert_tscii_to_unicode_max_output(t.size()));
}
std::string unicode_to_tscii(std::string_view t) { return write_t(read_u(t)); }
std::string tscii_to_unicode(std::string_view t) { return write_u(read_t(t)); }

// glibc's conversion of a short text, or nothing when it refuses it.
std::optional<std::string> glibc(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out(16 * in.size() + 64, '\0');
    char* ip = const_cast<char*>(in.data());
    std::size_t il = in.size();
    char* op = out.data();
    std::size_t ol = out.size();
    bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) &&
              iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(static_cast<std::size_t>(op - out.data()));
    return out;
}

struct Case {
    const char* name;
    std::string in;
    std::string out;
};

TEST(WriteTscii, LetterCode) {
    const Case cases[] = {
        {"consonant with a", "An", "B8"},
        {"aa i ii after the consonant", "AoApAq", "B8 A1 B8 A2 B8 A3"},
        {"ti and tii are ligatures", "EpEq", "CA CB"},
        {"u and uu syllables", "ArAsBrDs", "CC DC 99 9C"},
        {"e ee ai before the consonant", "AtAuAv", "A6 B8 A7 B8 A8 B8"},
        {"o oo au around it", "AwAxAy", "A6 B8 A1 A7 B8 A1 A6 B8 AA"},
        {"pulli forms", "AzRzWzXz", "EC FD 88 8C"},
        {"consonant at the end takes the pulli", "A", "EC"},
        {"grantha consonants follow the sign like the others", "WtTuUvVwXx", "A6 83 A7 84 A8 85 A6 86 A1 A7 87 A1"},
        {"grantha u and uu", "WrTsUrVs", "83 A4 84 A5 8A A4 8B A5"},
        {"ksha and sri", "Xn\xAF", "87 82"},
        {"independent vowels and aytham", "nopqrstuvwxyz", "AB AC FE AE AF B0 B1 B2 B3 B4 B5 B6 B7"},
        {"digits", "\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9", "80 81 8D 8E 8F 90 95 96 97 98"},
        {"pillaiyar suzhi as u, old ligatures", "\xAA\xB0\xB1\xB2", "AF BD A1 C8 A1 C9 A1"},
        {"roman passage", "\xB4" "abc \xB3" "An", "61 62 63 20 B8"},
        {"quotes and copyright sign kept", "\xB4\xE2\x80\x98x\xE2\x80\x99\xC2\xA9\xE0\xAF\xB0", "91 78 92 A9 9D"},
        {"Windows-1252 quotes in Tamil mode", "\x93" "An\x94", "93 B8 94"},
        {"lone vowel sign kept", "\xB4\xE0\xAE\xBE", "A1"},
        {"underscore dropped, command copied", "An_An\\x_ An", "B8 B8 5C 78 5F 20 B8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_hex(write_t(c.in)), c.out);
    }
}

TEST(WriteTscii, CountsWhatItCannotHold) {
    const struct {
        const char* name;
        std::string in, out;
        std::uint64_t count;
        char32_t first;
        std::uint64_t line;
    } cases[] = {
        {"nothing lost", "An\n\xB4\xE2\x80\x9C", "B8 0A 93", 0, 0, 0},
        {"sha syllable is one mark", "SoAn", "3F B8", 1, 0x0BB6, 1},
        {"foreign character", "An\n\n\xB4\xC3\xA9 \xC3\xC0", "B8 0A 0A 3F 20 3F", 2, 0xE9, 3},
        {"emoji", "\xB4\xF0\x9F\x98\x80", "3F", 1, 0x1F600, 1},
        {"signs TSCII lacks", "\xAB\xAE", "3F 3F", 2, 0x0BF4, 1},
        {"glyph code", "\nY", "0A 3F", 1, 0xFFFD, 2},
        {"Windows-1252 letter in Tamil mode", "\xE9", "3F", 1, 0xE9, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TsciiWriterState state;
        std::vector<std::uint8_t> out(STEP_ROOM + 2 * c.in.size());
        Progress p = write_tscii(state, testing::bytes_of(c.in), out, true);
        std::size_t n = p.written + finish(state, MutableByteSpan(out).subspan(p.written));
        EXPECT_EQ(to_hex(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n))), c.out);
        EXPECT_EQ(state.losses.lost.count, c.count);
        if (c.count != 0) {
            EXPECT_EQ(state.losses.lost.first, c.first);
            EXPECT_EQ(state.losses.lost.first_line, c.line);
        }
    }
}

TEST(ReadTscii, Bytes) {
    const Case cases[] = {
        {"consonant with a", "B8", "An"},
        {"signs after the consonant", "B8 A1 B8 A2 B8 A3 B8 A4 B8 A5", "AoApAqArAs"},
        {"signs before the consonant", "A6 B8 A7 B8 A8 B8", "AtAuAv"},
        {"o oo au around it", "A6 B8 A1 A7 B8 A1 A6 B8 AA", "AwAxAy"},
        {"au with the ee sign, as some encoders write it", "A7 B8 AA", "Ay"},
        {"syllable bytes", "CA CB CC DC 99 9C EC FD", "EpEqArAsBrDsAzRz"},
        {"grantha in visual order", "A6 83 A7 84 A6 85 A1", "WtTuUw"},
        {"grantha sign after the consonant when no consonant follows", "83 A6 20 84 A6 A1 86 A7 AA", "Wt TwVy"},
        {"a sign before a consonant joins that consonant", "83 A6 B8", "WnAt"},
        {"sa and ha take u and uu after their pulli form", "8A A4 8B A5 83 A4", "UrVsWr"},
        {"ksha", "87 8C 87 A6", "XnXzXt"},
        {"ka pulli and ssa make ksha", "EC 84 EC 89", "XnXz"},
        {"sri", "82", "\xAF"},
        {"sri in parts", "8A C3 A3", "\xAF"},
        {"independent vowels", "AB AC AD FE AE AF B0 B1 B2 B3 B4 B5 B6 B7", "noppqrstuvwxyz"},
        {"independent o with the length mark", "B4 AA", "y"},
        {"digits", "80 81 8D 8E 8F 90 95 96 97 98", "\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9"},
        {"Latin letters in a roman passage", "48 69 20 B8", "\xB4Hi \xB3" "An"},
        {"ASCII digits and blanks stay", "B8 20 31 2E", "An 1."},
        {"quotes and copyright sign are foreign", "91 B8 92 A9", "\xB4\xE2\x80\x98\xB3" "An\xB4\xE2\x80\x99\xC2\xA9"},
        {"numbers ten to thousand are foreign", "9D 9E 9F", "\xB4\xE0\xAF\xB0\xE0\xAF\xB1\xE0\xAF\xB2"},
        {"unassigned bytes read as Windows-1252", "A0 FF", "\xB4\xC2\xA0\xC3\xBF"},
        {"lone signs are kept", "A1 A6 20 AA", "\xB4\xE0\xAE\xBE\xE0\xAF\x86 \xE0\xAF\x97"},
        {"sign at the very end", "B8 A1 A6", "Ao\xB4\xE0\xAF\x86"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_hex(read_t(hex(c.in))), to_hex(c.out));
    }
}

using testing::corpus_lines;

// Where glibc's encoder leaves TSCII's visual order, our bytes rewritten
// to glibc's:
//  - au is the e sign with the length mark (A6 .. AA), as U+0BCC decomposes
//    (U+0BC6 U+0BD7); glibc writes the ee sign (A7 .. AA);
//  - every consonant follows its e, ee or ai sign (கெ is A6 B8); glibc puts a
//    Grantha consonant (83..87) before it (ஜெ as 83 A6), and ra after
//    sa-pulli, which it holds back as a possible sri, before it too (ஸ்ரே as
//    8A C3 A7).
std::string in_glibc_order(std::string t) {
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
        if (t[i] == '\xA6' && t[i + 2] == '\xAA') t[i] = '\xA7';
    }
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        auto s = static_cast<std::uint8_t>(t[i]), b = static_cast<std::uint8_t>(t[i + 1]);
        bool after_sa_pulli = b == 0xC3 && i != 0 && t[i - 1] == '\x8A';
        if (s >= 0xA6 && s <= 0xA8 && ((b >= 0x83 && b <= 0x87) || after_sa_pulli)) {
            std::swap(t[i], t[i + 1]);
            ++i;
        }
    }
    return t;
}

// In glibc's order a consonant that it puts before its sign, then the sign
// and a consonant (83 A6 B8) read either way: je + ka, or ja + ke.  We read
// them in TSCII's visual order, so such text only comes back right in ours.
bool ambiguous_in_glibc_order(const std::string& t) {
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
        auto g = static_cast<std::uint8_t>(t[i]), s = static_cast<std::uint8_t>(t[i + 1]),
             c = static_cast<std::uint8_t>(t[i + 2]);
        bool first = (g >= 0x83 && g <= 0x87) || (g == 0xC3 && i != 0 && t[i - 1] == '\x8A');
        if (first && s >= 0xA6 && s <= 0xA8 && ((c >= 0xB8 && c <= 0xC9) || (c >= 0x83 && c <= 0x87))) return true;
    }
    return false;
}

TEST(TsciiAgainstGlibc, CorpusLineByLine) {
    std::vector<std::string> lines = corpus_lines();
    ASSERT_GT(lines.size(), 7000u);
    std::size_t refused = 0, reordered = 0, compared = 0, ambiguous = 0;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        std::string ours = unicode_to_tscii(line);
        ASSERT_EQ(tscii_to_unicode(ours), line) << to_hex(ours);
        std::optional<std::string> theirs = glibc("TSCII", "UTF-8", line);
        if (!theirs) {
            // glibc cannot encode sa-pulli-ra-pulli (it only knows it as the start of sri).
            ++refused;
            continue;
        }
        ++compared;
        std::string expected = in_glibc_order(ours);
        if (expected != ours) ++reordered;
        ASSERT_EQ(to_hex(*theirs), to_hex(expected)) << "ours: " << to_hex(ours);
        // Text in glibc's order reads back too, where it is not ambiguous.
        if (ambiguous_in_glibc_order(*theirs)) {
            ++ambiguous;
            continue;
        }
        ASSERT_EQ(tscii_to_unicode(*theirs), line) << "reading glibc's order " << to_hex(*theirs);
    }
    EXPECT_LE(refused, 1u);
    EXPECT_GT(reordered, 50u);  // the exceptions above are real, and were met
    RecordProperty("refused_by_glibc", static_cast<int>(refused));
    RecordProperty("in_glibc_order", static_cast<int>(reordered));
    RecordProperty("ambiguous_in_glibc_order", static_cast<int>(ambiguous));
    EXPECT_GT(compared, 7000u);
}

TEST(TsciiAgainstGlibc, EveryByteAlone) {
    // glibc refuses the two unassigned bytes; we read them as Windows-1252.
    for (int b = 0; b < 256; ++b) {
        std::string byte(1, static_cast<char>(b));
        SCOPED_TRACE(to_hex(byte));
        std::optional<std::string> theirs = glibc("UTF-8", "TSCII", byte);
        std::string ours = tscii_to_unicode(byte);
        if (b == 0xA0 || b == 0xFF) {
            EXPECT_FALSE(theirs);
            EXPECT_EQ(ours, b == 0xA0 ? "\u00A0" : "\u00FF");
            continue;
        }
        ASSERT_TRUE(theirs);
        EXPECT_EQ(to_hex(ours), to_hex(*theirs));
    }
}

inline constexpr const char* COMPOSE[][2] = {
    {"\u0BC6\u0BD7", "\u0BCC"}, {"\u0B92\u0BD7", "\u0B94"}, {"\u0BC6\u0BBE", "\u0BCA"}, {"\u0BC7\u0BBE", "\u0BCB"}};

TEST(TsciiAgainstGlibc, EveryPairOfBytes) {
    // Each pair starts with a byte that can join what follows.  glibc reads
    // a sign before a Grantha consonant as coming after it; we keep the
    // visual order for them as for all others.
    for (int a = 0x80; a < 0x100; ++a) {
        for (int b = 0x80; b < 0x100; ++b) {
            std::string pair{static_cast<char>(a), static_cast<char>(b)};
            std::optional<std::string> theirs = glibc("UTF-8", "TSCII", pair);
            if (!theirs) continue;
            if (a >= 0xA6 && a <= 0xA8 && b >= 0x83 && b <= 0x87) continue;
            // glibc reads a lone ee sign with the length mark as the au sign.
            if (a == 0xA7 && b == 0xAA) continue;
            std::string ours = tscii_to_unicode(pair);
            // Both sides composed: glibc leaves e + length mark apart, and
            // two lone signs stay apart in ours.
            for (std::string* s : {&*theirs, &ours}) {
                for (const char* const* p : {COMPOSE[0], COMPOSE[1], COMPOSE[2], COMPOSE[3]}) {
                    for (std::size_t at; (at = s->find(p[0])) != std::string::npos;) s->replace(at, 6, p[1]);
                }
            }
            ASSERT_EQ(to_hex(ours), to_hex(*theirs)) << to_hex(pair);
        }
    }
}

// glibc's decoder loses the rest of a multi-character expansion when it
// meets the end of its output buffer; a chain of fixed buffers must not.
TEST(TsciiStreaming, ExpansionsAtEveryOffsetAroundBufferEdges) {
    std::vector<int> expanding;
    for (int b = 0x80; b < 0x100; ++b) {
        std::string alone = tscii_to_unicode(std::string(1, static_cast<char>(b)));
        if (alone.size() >= 6 && alone[0] == '\xE0') expanding.push_back(b);
    }
    ASSERT_GE(expanding.size(), 60u);  // sri, ksha, the u/uu/pulli syllables, ...
    for (std::size_t buffer : {std::size_t{1} << 15, Chain::DEFAULT_BUFFER}) {
        for (int b : expanding) {
            std::string tail = " \xB8\xA1 end";
            std::string expected_tail = tscii_to_unicode(std::string(1, static_cast<char>(b)) + tail);
            for (std::size_t edge : {std::size_t{1} << 15, std::size_t{1} << 16}) {
                for (std::size_t at = edge - 12; at <= edge + 12; ++at) {
                    std::string text(at, 'a');
                    text += static_cast<char>(b);
                    text += tail;
                    std::string out;
                    std::vector<std::unique_ptr<Stage>> stages;
                    stages.push_back(make_stage<TsciiReaderState, read_tscii, finish>());
                    stages.push_back(make_stage<UnicodeWriterState, write_unicode, finish>());
                    Chain chain(std::move(stages), [&](ByteSpan s) { out.append(s.begin(), s.end()); }, buffer);
                    chain.push(testing::bytes_of(text));
                    chain.finish();
                    ASSERT_EQ(out.size(), at + expected_tail.size()) << to_hex(std::string(1, char(b))) << " at " << at;
                    ASSERT_EQ(out.compare(at, std::string::npos, expected_tail), 0) << to_hex(std::string(1, char(b))) << " at " << at;
                    ASSERT_EQ(out.find_first_not_of('a'), at);
                }
            }
        }
    }
}

// The one-pass converter for a Unicode target gives what the reader and the
// Unicode writer give: on every string of four bytes from those that take
// part in a rule, on the corpus, and on random text cut anywhere.
TEST(TsciiToUnicode, SameAsReaderAndWriter) {
    const std::uint8_t bytes[] = {0xA1, 0xA3, 0xA4, 0xA6, 0xA7, 0xA8, 0xAA, 0x83, 0x87, 0x8A,
                                  0x8B, 0xB4, 0xB8, 0xC3, 0xEC, 0x84, 0x20, 0x41, 0xCC, 0x91};
    for (std::uint8_t a : bytes)
        for (std::uint8_t b : bytes)
            for (std::uint8_t c : bytes)
                for (std::uint8_t d : bytes) {
                    std::string t{char(a), char(b), char(c), char(d)};
                    ASSERT_EQ(to_hex(direct(t)), to_hex(tscii_to_unicode(t))) << to_hex(t);
                }
    std::string all;
    for (const std::string& line : corpus_lines()) all += unicode_to_tscii(line) + "\n";
    EXPECT_EQ(direct(all), tscii_to_unicode(all));

    auto conv = [](TsciiUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_tscii_to_unicode(s, i, o, l); };
    auto fin = [](TsciiUnicodeState& s, MutableByteSpan o) { return finish(s, o); };
    EXPECT_EQ(testing::first_split_difference(TsciiUnicodeState{}, hex("83 A6 A1 A6 B8 AA 8A A4 B4 AA A7 87 A1 A6"), conv, fin), "");
    std::mt19937 rng(4);
    for (int round = 0; round < 300; ++round) {
        std::string t(rng() % 40, '\0');
        for (char& x : t) x = static_cast<char>(bytes[rng() % std::size(bytes)]);
        std::string cut = testing::convert_in_pieces(TsciiUnicodeState{}, t, testing::random_cuts(t.size(), rng, 4), conv, fin, STEP_ROOM);
        ASSERT_EQ(to_hex(cut), to_hex(tscii_to_unicode(t))) << to_hex(t);
        ASSERT_LE(cut.size(), convert_tscii_to_unicode_max_output(t.size()));
    }
}

// Each width of blocks gives what the byte-by-byte steps give, with every
// byte value and every rule's bytes at each position of two blocks of 64
// (and so of eight of 16) in corpus text: a rare byte sends its block down
// another path, and a rule may straddle two blocks.
TEST(TsciiToUnicode, BlocksSameAsSteps) {
    std::string base;
    for (const std::string& line : corpus_lines()) {
        base += unicode_to_tscii(line) + "\n";
        if (base.size() > 400) break;
    }
    base.resize(400);
    std::vector<std::string> units;
    for (int b = 0; b < 256; ++b) units.emplace_back(1, static_cast<char>(b));
    for (const char* rule : {"A6 B8", "A6 B8 A1", "A7 B8 A1", "A6 B8 AA", "A7 B8 AA", "A8 B8 AA", "A8 87", "A6 87 A1",
                             "A7 82", "8A A4", "8B A5", "B4 AA", "83 A6", "83 A6 A1", "A6 A6 B8", "A1 A1", "82 A6 B8"})
        units.push_back(hex(rule));
    auto with = [](TsciiUnicodeBlocks blocks, std::string_view t) {
        TsciiUnicodeState fresh;
        fresh.blocks = blocks;
        auto conv = [](TsciiUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_tscii_to_unicode(s, i, o, l); };
        auto fin = [](TsciiUnicodeState& s, MutableByteSpan o) { return finish(s, o); };
        return testing::convert_in_pieces(fresh, t, {}, conv, fin, convert_tscii_to_unicode_max_output(t.size()) + 64);
    };
    for (const std::string& unit : units) {
        for (std::size_t at = 0; at < 134; ++at) {
            std::string t = base;
            t.replace(at, unit.size(), unit);
            const std::string steps = with(TsciiUnicodeBlocks::NONE, t);
            ASSERT_EQ(to_hex(with(TsciiUnicodeBlocks::AVX512, t)), to_hex(steps)) << to_hex(unit) << " at " << at;
            ASSERT_EQ(to_hex(with(TsciiUnicodeBlocks::SSE2, t)), to_hex(steps)) << to_hex(unit) << " at " << at;
        }
    }
    EXPECT_EQ(with(TsciiUnicodeBlocks::NONE, base), tscii_to_unicode(base));
}

TEST(Tscii, AnySplitGivesTheWholeOutput) {
    auto rd = [](TsciiReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_tscii(s, i, o, l); };
    auto rf = [](TsciiReaderState& s, MutableByteSpan o) { return finish(s, o); };
    auto wr = [](TsciiWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_tscii(s, i, o, l); };
    auto wf = [](TsciiWriterState& s, MutableByteSpan o) { return finish(s, o); };
    EXPECT_EQ(testing::first_split_difference(TsciiReaderState{}, hex("A6 83 20 EC 84 8A C3 A3 A7 B8 AA 8A A4 41 91 A6"), rd, rf), "");
    EXPECT_EQ(testing::first_split_difference(TsciiWriterState{}, "AwX\xAFU\xB4\xC3\xC0x\xE2\x80\x98\xB3Sn", wr, wf), "");
    std::mt19937 rng(9);
    const std::uint8_t tscii_bytes[] = {0xA6, 0xA7, 0xA1, 0xAA, 0x83, 0x87, 0xB8, 0xEC, 0x84, 0x8A, 0xC3, 0xA3, 0xA4, 0x20, 0x61, 0x91, 0xB4};
    const std::uint8_t letter_codes[] = {'A', 'S', 'X', 'U', 'n', 'w', 'r', 'z', ' ', 0xB3, 0xB4, 0xAF, 0xC3, 0xC0, 0xE2, 0x80, 0x98};
    for (int round = 0; round < 300; ++round) {
        std::string t(rng() % 30, '\0'), c(rng() % 30, '\0');
        for (char& x : t) x = static_cast<char>(tscii_bytes[rng() % std::size(tscii_bytes)]);
        for (char& x : c) x = static_cast<char>(letter_codes[rng() % std::size(letter_codes)]);
        std::string whole = testing::convert_in_pieces(TsciiReaderState{}, t, {}, rd, rf);
        ASSERT_EQ(testing::convert_in_pieces(TsciiReaderState{}, t, testing::random_cuts(t.size(), rng, 4), rd, rf, STEP_ROOM), whole);
        ASSERT_LE(whole.size(), read_tscii_max_output(t.size()));
        whole = testing::convert_in_pieces(TsciiWriterState{}, c, {}, wr, wf);
        ASSERT_EQ(testing::convert_in_pieces(TsciiWriterState{}, c, testing::random_cuts(c.size(), rng, 4), wr, wf, STEP_ROOM), whole);
        ASSERT_LE(whole.size(), write_tscii_max_output(c.size()));
    }
}

TEST(Tscii, NeverWritesPastTheRoomAndCutsToAPrefix) {
    const std::string tscii = hex("A6 83 20 EC 84 8A C3 A3 A7 B8 AA 91 A6 A0");
    const std::string code = "AwX\xAFU\xB4\xC3\xC0x\xB3Sn";
    for (bool reader : {true, false}) {
        const std::string& in = reader ? tscii : code;
        std::string whole = reader ? read_t(in) : write_t(in);
        testing::expect_prefix_in_every_room(reader ? testing::OneCall(read_tscii) : testing::OneCall(write_tscii), in, whole);
    }
}

}  // namespace
}  // namespace kaviron
