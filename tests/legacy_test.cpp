// TAM, TAB and Bamini: every byte of their tables read and written as the
// tables give it, the reading rules and the writer's choices on worked
// cases, the bytes the program does not trust, and the one-pass converter
// to Unicode against the reader followed by the Unicode writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>

#include "chain_testing.h"
#include "converter_testing.h"
#include "core/utf8.h"
#include "legacy_tables.h"
#include "readers/legacy.h"
#include "readers/legacy/blocks.h"
#include "readers/legacy_unicode.h"
#include "readers/unicode.h"
#include "writers/legacy.h"
#include "writers/unicode.h"

namespace kaviron {
namespace {

using testing::hex;
using testing::to_hex;

// Each format is described by the name used in traces, its chart file under core/legacy, and the
// code the converters take.
struct Format {
    const char* name;
    const char* table;
    FormatCode code;
};

const Format FORMATS[] = {{"TAM", "tam.tsv", FMT_TAM}, {"TAB", "tab.tsv", FMT_TAB}, {"Bamini", "bamini.tsv", FMT_BAMINI}};

// Runs the legacy reader alone in one call with its maximum room. Its output is the intermediate
// code that write_unicode turns into UTF-8, not UTF-8 itself.
std::string read_l(FormatCode f, std::string_view t) {
    return testing::one_call([f](ByteSpan i, MutableByteSpan o) { return read_legacy(i, o, f); }, t, read_legacy_max_output(t.size()));
}
std::string write_l(FormatCode f, std::string_view c) {
    return testing::one_call([f](ByteSpan i, MutableByteSpan o) { return write_legacy(i, o, f); }, c, write_legacy_max_output(c.size()));
}
// The one-pass converter from legacy bytes to UTF-8; each test holds it equal to to_unicode.
std::string direct(FormatCode f, std::string_view t) {
    return testing::one_call([f](ByteSpan i, MutableByteSpan o) { return convert_legacy_to_unicode(i, o, f); }, t,
                             convert_legacy_to_unicode_max_output(t.size()));
}
std::string read_u(std::string_view t) { return testing::one_call(read_unicode, t, read_unicode_max_output(t.size())); }
std::string write_u(std::string_view c) { return testing::one_call(write_unicode, c, write_unicode_max_output(c.size())); }
// The two-stage reference path: the legacy reader followed by the Unicode writer.
std::string to_unicode(FormatCode f, std::string_view t) { return write_u(read_l(f, t)); }
std::string from_unicode(FormatCode f, std::string_view u) { return write_l(f, read_u(u)); }

// Appends each code point in UTF-8. utf8::encode returns how many of the four bytes it filled.
std::string utf8_of(const std::vector<char32_t>& cps) {
    std::string s;
    for (char32_t c : cps) {
        std::uint8_t b[4];
        s.append(reinterpret_cast<const char*>(b), utf8::encode(c, b));
    }
    return s;
}

// Where two long texts part, with a little of each from there, or "".
std::string first_difference(const std::string& a, const std::string& b) {
    // at stops at the first unequal byte or at the end of the shorter text. If both ends are
    // reached together, the texts are equal and the empty string is returned for the EXPECTs to
    // compare with.
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    if (at == a.size() && at == b.size()) return "";
    // The context starts up to 8 bytes before the difference: at 3 it starts at 0, at 100 it
    // starts at 92. Then 24 bytes of each side are shown, and substr clips them at the end.
    const std::size_t from = at < 8 ? 0 : at - 8;
    return "at byte " + std::to_string(at) + ": " + to_hex(a.substr(from, 24)) + " against " + to_hex(b.substr(from, 24));
}

std::string byte_name(int b) {
    char name[8];
    // Eight chars hold "0xFF" and the terminating NUL with room to spare.
    std::snprintf(name, sizeof name, "0x%02X", b);
    return name;
}

// The reader's count of untrusted bytes for a whole text.
UntrustedBytes untrusted_in(FormatCode f, std::string_view t) {
    LegacyReaderState s;
    s.format = f;
    // The room is STEP_ROOM plus the reader's bound, so one final call can finish the whole text.
    std::vector<std::uint8_t> out(STEP_ROOM + read_legacy_max_output(t.size()));
    Progress p = read_legacy(s, testing::bytes_of(t), out, true);
    // The reader must consume all of the input in that single call with last set to true.
    EXPECT_EQ(p.read, t.size());
    return s.untrusted;
}

// Every byte alone reads as its table's value, and a byte the program does
// not trust (unused, or uncertain: see core/legacy/README.md) as U+FFFD,
// counted; through the reader and the Unicode writer, and in one pass.
TEST(Legacy, EveryByteAloneReadsAsItsTable) {
    // Bytes a source gives that the README calls uncertain or variant-only.
    const std::map<FormatCode, std::vector<int>> uncertain = {{FMT_TAM, {0xA0}}, {FMT_BAMINI, {0xA7, 0xBF}}};
    // For every format, all 256 byte values are checked alone.
    for (const Format& f : FORMATS) {
        const std::map<int, testing::Row> rows = testing::load_legacy_table(f.table);
        int untrusted = 0;
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE(std::string(f.name) + " " + byte_name(b));
            const std::string byte(1, static_cast<char>(b));
            // Bytes below 0x20 stand for themselves and are always trusted.
            std::string expected = byte;  // control bytes
            bool trusted = true;
            if (b >= 0x20) {
                const auto it = rows.find(b);
                const auto& u = uncertain.count(f.code) ? uncertain.at(f.code) : std::vector<int>{};
                // A byte is trusted only if it has a row that is not unused, has at least one
                // source, and is not on the format's uncertain list. This is the same rule the
                // chart test checks.
                trusted = it != rows.end() && it->second.kind != "unused" && !it->second.sources.empty() &&
                          std::find(u.begin(), u.end(), b) == u.end();
                expected = trusted ? utf8_of(it->second.codepoints) : "\uFFFD";
            }
            EXPECT_EQ(to_hex(to_unicode(f.code, byte)), to_hex(expected));
            EXPECT_EQ(to_hex(direct(f.code, byte)), to_hex(expected));
            // The two-byte "ab" prefix shows that first_offset counts from the start of the whole
            // text: the tested byte is at offset 2.
            const UntrustedBytes counted = untrusted_in(f.code, "ab" + byte);
            EXPECT_EQ(counted.count, trusted ? 0u : 1u);
            if (!trusted) {
                EXPECT_EQ(counted.first_offset, 2u);
                EXPECT_EQ(counted.first_byte, b);
                ++untrusted;
            }
        }
        // The number of untrusted bytes per format goes into the test report.
        RecordProperty(std::string(f.name) + "_untrusted", untrusted);
    }
}

// Every letter, sign, ligature and symbol of a table written on its own,
// from its Unicode value, is its byte; where two bytes share a value the
// writer takes one of them, listed here, which reads back the same.
TEST(Legacy, EveryTableValueIsWrittenAsItsByte) {
    // Maps a (format, byte) pair to the byte the writer emits instead, where two bytes of the
    // chart share one Unicode value.
    const std::map<std::pair<FormatCode, int>, int> preferred = {
        // The curly quotes and the bullet of the standard, not the fonts' extra ones.
        {{FMT_TAM, 0xD2}, 0x93}, {{FMT_TAM, 0xD3}, 0x94}, {{FMT_TAM, 0xD4}, 0x91}, {{FMT_TAM, 0xD5}, 0x92},
        {{FMT_TAM, 0xB7}, 0x95}, {{FMT_TAB, 0xD2}, 0x93}, {{FMT_TAB, 0xD3}, 0x94}, {{FMT_TAB, 0xD4}, 0x91},
        {{FMT_TAB, 0xD5}, 0x92}, {{FMT_TAB, 0xB7}, 0x95},
        // A lone uu sign is the separate sign, not a stroke that lengthens a u form.
        {{FMT_BAMINI, 0x2B}, 0x5F}, {{FMT_BAMINI, 0x7D}, 0x5F},
    };
    for (const Format& f : FORMATS) {
        const std::map<int, testing::Row> rows = testing::load_legacy_table(f.table);
        int written = 0;
        for (const auto& [b, row] : rows) {
            // The bytes the reader does not trust are skipped here, since the writer never emits
            // them.
            if (row.kind == "unused" || row.sources.empty() || (f.code == FMT_TAM && b == 0xA0) ||
                (f.code == FMT_BAMINI && (b == 0xA7 || b == 0xBF))) {
                continue;  // never written
            }
            SCOPED_TRACE(std::string(f.name) + " " + byte_name(b));
            const std::string unicode = utf8_of(row.codepoints);
            const auto it = preferred.find({f.code, b});
            // Without an entry in preferred, the writer must choose the row's own byte.
            const int expected = it == preferred.end() ? b : it->second;
            const std::string bytes = from_unicode(f.code, unicode);
            // A single value must become a single byte, and that byte must read back to the same
            // Unicode.
            EXPECT_EQ(to_hex(bytes), to_hex(std::string(1, static_cast<char>(expected))));
            EXPECT_EQ(to_unicode(f.code, bytes), unicode);
            ++written;
        }
        // Each chart must have more than 90 values written this way, so an emptied or truncated
        // table cannot pass.
        EXPECT_GT(written, 90);
    }
}

// A named case: the input and its expected output. In the reading rules the input is hex and the
// output UTF-8; in the writing rules the input is intermediate code and the output hex.
struct Case {
    const char* name;
    std::string in, out;
};

// The block loops as the processor may run them (with AVX's forms, SSSE3's,
// or not at all), for the tests that hold every path to the others.
struct BlockLevel {
    const char* name;
#if KAVIRON_LEGACY_BLOCKS
    // The highest block form the loops may use. The None level leaves the loops out entirely.
    legacy::blocks::Level level;
#endif
};

#if KAVIRON_LEGACY_BLOCKS
// Every level, from AVX down to None, is run so the tests can hold all the paths equal to one
// another.
const BlockLevel BLOCK_LEVELS[] = {{"AVX", legacy::blocks::Level::Avx}, {"SSSE3", legacy::blocks::Level::Ssse3},
                                   {"none", legacy::blocks::Level::None}};

// While this guard lives, it sets the global ceiling on block forms. On destruction it restores
// Avx, not whatever value was there before, so guards must not be nested.
class LevelCap {
public:
    explicit LevelCap(const BlockLevel& l) { legacy::blocks::ceiling() = l.level; }
    ~LevelCap() { legacy::blocks::ceiling() = legacy::blocks::Level::Avx; }
};
#else
const BlockLevel BLOCK_LEVELS[] = {{"none"}};
// Without block loops, the guard does nothing and only the None level is listed.
struct LevelCap {
    explicit LevelCap(const BlockLevel&) {}
};
#endif

TEST(Legacy, ReadingRules) {
    const struct {
        FormatCode format;
        Case c;
    } cases[] = {
        {FMT_TAM, {"signs before the consonant", "AA E8 AB E8 AC E8", "கெகேகை"}},
        {FMT_TAM, {"o, oo and au around it", "AA E8 A3 AB E8 A3 AA E8 F7", "கொகோகௌ"}},
        {FMT_TAM, {"lla after ee is the letter", "AB E8 F7", "கேள"}},
        {FMT_TAM, {"lla with a sign after it is the letter", "AA E8 F7 A3 AA E8 F7 A2 AA E8 F7 A4", "கெளாகெள்கெளி"}},
        {FMT_TAM, {"o with lla is au, unless a sign follows", "E5 F7 20 E5 F7 A3 E5 F7 F1", "ஔ ஒளாஔம"}},
        {FMT_TAM, {"a sign that no consonant follows stands alone", "AA 20 E8 AA AB E8 AC", "\u0BC6 க\u0BC6கே\u0BC8"}},
        {FMT_TAM, {"a sign before a ligature stands alone", "AA 41", "\u0BC6கி"}},
        {FMT_TAM, {"aa after ai stands alone", "AC E8 A3", "கை\u0BBE"}},
        {FMT_TAM, {"separate signs after a consonant", "E8 A4 E8 A6 FC A7 FC A8 E8 A2", "கிகீஜுஜூக்"}},
        {FMT_TAM, {"lone signs", "A2 20 A3 A7", "\u0BCD \u0BBE\u0BC1"}},
        {FMT_TAM, {"ligatures", "41 57 B0 C3 82 AE AF 98 9F A1", "கிகீகுகூக்டிடீர்ற்ன்"}},
        {FMT_TAM, {"ksha and its forms", "FE 56 72 7A AA FE A3 FE A7", "க்ஷக்ஷிக்ஷீக்ஷ்க்ஷொக்ஷு"}},
        {FMT_TAM, {"ka with the pulli and ssa", "82 FB", "க்ஷ"}},
        {FMT_TAM, {"sri, whole and in parts", "FF 76 67 76 F3 A6", "ஸ்ரீஸ்ரீஸ்ரீ"}},
        {FMT_TAM, {"vowels and aytham", "DC DD DE DF E0 E1 E2 E3 E4 E5 E6 E7", "அஆஇஈஉஊஎஏஐஒஓஃ"}},
        {FMT_TAM, {"symbols", "73 74 75 96 97 AD D0 D1", "௳௴௵௹௸௺௶௷"}},
        {FMT_TAM, {"quotes, bullets, copyright sign", "91 92 93 94 95 B7 D2 D3 D4 D5 A9", "‘’“”••“”‘’©"}},
        {FMT_TAM, {"ASCII punctuation and digits", "30 39 2C 20 21 5B 7E", "09, ![~"}},
        {FMT_TAM, {"bytes it does not trust", "7F 80 A0 A5 CA", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"}},
        {FMT_TAB, {"ASCII, Latin letters included", "48 69 2C 20 E8 5C 5F 40", "Hi, க\\_@"}},
        {FMT_TAB, {"signs after the consonant", "E8 A4 E8 A6 E8 A2 FA A2 FE A4", "கிகீக்ஸ்க்ஷி"}},
        {FMT_TAB, {"the rules as in TAM", "AA E8 A3 AA E8 F7 E5 F7 AE B0 C3", "கொகௌஔடிகுகூ"}},
        {FMT_TAB, {"bytes it does not trust", "82 96 A0 A1 AD D0", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"}},
        {FMT_BAMINI, {"consonant, signs after it", "66 66 68 66 70 66 50 66 3B", "ககாகிகீக்"}},
        {FMT_BAMINI, {"signs before it, o, oo, au", "6E 66 4E 66 69 66 6E 66 68 4E 66 68 6E 66 73", "கெகேகைகொகோகௌ"}},
        {FMT_BAMINI, {"lla with a sign after it is the letter", "6E 74 73 70 6E 74 73 3B 6E 74 73", "வெளிவெள்வௌ"}},
        {FMT_BAMINI, {"o with lla", "78 73 20 78 73 68", "ஔ ஒளா"}},
        {FMT_BAMINI, {"u forms and their strokes", "41 41 2B 5A 5A 7D 24 23", "யுயூணுணூகூசூ"}},
        {FMT_BAMINI, {"a stroke after a consonant with the u sign", "5B 7B 5B 7B 2B 71 7B 2B", "ஜுஜூஙூ"}},
        {FMT_BAMINI, {"a stroke after anything else stands alone", "2B 66 2B 6E 66 7B 2B", "\u0BC2க\u0BC2கெ\u0BC1\u0BC2"}},
        {FMT_BAMINI, {"aa before i, ii and the pulli is ra", "68 70 66 68 70 68 50 68 3B 68", "ரிகரிரீர்\u0BBE"}},
        {FMT_BAMINI, {"a sign before the aa glyph that is ra", "6E 68 70", "ரெ\u0BBF"}},
        {FMT_BAMINI, {"ligatures", "62 42 48 3D", "டிடீர்ஸ்ரீ"}},
        {FMT_BAMINI, {"ksha from its parts", "66 3B 5C 66 3B 6E 5C 68", "க்ஷக்ஷொ"}},
        {FMT_BAMINI, {"punctuation of the reference font", "3E 40 22 27 7C 7E 28 29 2D 2E 3A 3F 21", ",;”“’‘()-.:?!"}},
        {FMT_BAMINI, {"vowels and aytham", "6D 4D 2C 3C 63 43 76 56 49 78 58 2F", "அஆஇஈஉஊஎஏஐஒஓஃ"}},
        {FMT_BAMINI, {"bytes it does not trust", "7F 80 A7 A9 BF FF", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"}},
    };
    // Every case runs through both the reader followed by the Unicode writer and the one-pass
    // converter, so each rule must hold the same way in both.
    for (const auto& [format, c] : cases) {
        SCOPED_TRACE(c.name);
        // hex turns the space-separated pairs into raw bytes.
        const std::string in = hex(c.in);
        EXPECT_EQ(to_unicode(format, in), c.out);
        EXPECT_EQ(direct(format, in), c.out);
    }
}

TEST(Legacy, WritingRules) {
    const struct {
        FormatCode format;
        Case c;
    } cases[] = {
        {FMT_TAM, {"every vowel on ka", "AnAoApAqArAsAtAuAvAwAxAyAz", "E8 E8 A3 41 57 B0 C3 AA E8 AB E8 AC E8 AA E8 A3 AB E8 A3 AA E8 F7 82"}},
        {FMT_TAM, {"a consonant at the end takes the pulli", "An A", "E8 20 82"}},
        {FMT_TAM, {"Grantha u and uu take the separate signs", "WrWsVrXr", "FC A7 FC A8 FD A7 FE A7"}},
        {FMT_TAM, {"ksha", "XnXpXqXzXt", "FE 56 72 7A AA FE"}},
        {FMT_TAM, {"vowels, au as o and lla, aytham, sri", "nwyz\xAF", "DC E5 E5 F7 E7 FF"}},
        {FMT_TAM, {"signs, pillaiyar suzhi, an old ligature", "\xAB\xAC\xAD\xAA\xB0", "74 75 97 E0 ED A3"}},
        {FMT_TAM, {"foreign characters it holds", "\xB4\xE2\x80\x98\xC2\xA9\xE0\xAF\xC0\xE0\xAE\xBE\xB3", "91 A9 73 A3"}},
        {FMT_TAB, {"separate i, ii and pulli signs", "ApAqAzUzXp", "E8 A4 E8 A6 E8 A2 FA A2 FE A4"}},
        {FMT_TAB, {"Latin text stays", "\xB4Hi, \xB3" "An", "48 69 2C 20 E8"}},
        {FMT_TAB, {"ti and tii keep their ligatures", "EpEq", "AE AF"}},
        {FMT_BAMINI, {"every vowel on ka", "AnAoApAqArAsAtAuAvAwAxAyAz", "66 66 68 66 70 66 50 46 24 6E 66 4E 66 69 66 6E 66 68 4E 66 68 6E 66 73 66 3B"}},
        {FMT_BAMINI, {"uu as the u form and a stroke", "KsIsNsFsGsHsRsMsQs", "41 2B 47 2B 54 2B 5A 7D 4A 7D 45 7D 44 7D 59 7D 57 7D"}},
        {FMT_BAMINI, {"uu forms of their own", "CsEsJsLsOs", "23 5E 25 26 2A"}},
        {FMT_BAMINI, {"separate u and uu signs", "BrBsDrDsPsWrWs", "71 7B 71 5F 51 7B 51 5F 73 5F 5B 7B 5B 5F"}},
        {FMT_BAMINI, {"ra with the pulli is its ligature", "LzLp", "48 75 70"}},
        {FMT_BAMINI, {"ksha is ka with the pulli, then ssa", "XnXwXs", "66 3B 5C 66 3B 6E 5C 68 66 3B 5C 5F"}},
        {FMT_BAMINI, {"vowels, au, aytham, sri", "nvwyz\xAF", "6D 49 78 78 73 2F 3D"}},
        {FMT_BAMINI, {"comma and semicolon have other keys", "An, An;", "66 3E 20 66 40"}},
        {FMT_BAMINI, {"quotes it holds", "\xB4\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x98\xE2\x80\x99\xB3", "27 22 7E 7C"}},
    };
    // The input goes straight to the legacy writer, so it is in the intermediate code that
    // read_unicode produces, not UTF-8. Comparing in hex makes a failure show the bytes.
    for (const auto& [format, c] : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_hex(write_l(format, c.in)), c.out);
    }
}

// What an encoding lacks is "?", counted with the first character and its line.
TEST(Legacy, WritingCountsWhatTheEncodingLacks) {
    const struct {
        FormatCode format;
        const char* name;
        std::string in, out;
        // The number of characters turned into "?", the first of them, and its line; lines count
        // from 1.
        std::uint64_t count;
        char32_t first;
        std::uint64_t line;
    } cases[] = {
        {FMT_TAM, "nothing lost", "An\n\xB4\xE2\x80\x9C", "E8 0A 93", 0, 0, 0},
        {FMT_TAM, "sha", "An\nSo", "E8 0A 3F", 1, 0x0BB6, 2},
        {FMT_TAM, "Latin letters", "\xB4Hi \xB3" "An", "3F 3F 20 E8", 2, U'H', 1},
        {FMT_TAM, "Tamil digits and Om", "\xA1\xAE", "3F 3F", 2, 0x0BE7, 1},
        {FMT_TAM, "glyph codes", "Y", "3F", 1, 0xFFFD, 1},
        {FMT_TAM, "a foreign character", "\xB4\xC3\xA9\xB3", "3F", 1, 0xE9, 1},
        {FMT_TAB, "Latin letters are kept", "\xB4Hi \xB3" "An", "48 69 20 E8", 0, 0, 0},
        {FMT_TAB, "no symbols", "\xAB", "3F", 1, 0x0BF4, 1},
        {FMT_TAB, "U+FFFD from an untrusted byte", "\xB4\xEF\xBF\xBD\xB3", "3F", 1, 0xFFFD, 1},
        {FMT_BAMINI, "ASCII quotes", "An 'An'", "66 20 3F 66 3F", 2, U'\'', 1},
        {FMT_BAMINI, "signs and digits", "\n\n\xAB\xA0", "0A 0A 3F 3F", 2, 0x0BF4, 3},
        {FMT_BAMINI, "Latin letters and the at sign", "\xB4x@\xB3", "3F 3F", 2, U'x', 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh writer state for each case, so losses do not carry over from earlier cases.
        LegacyWriterState state;
        state.format = c.format;
        std::vector<std::uint8_t> out(STEP_ROOM + write_legacy_max_output(c.in.size()));
        Progress p = write_legacy(state, testing::bytes_of(c.in), out, true);
        // finish writes anything the writer still holds after the last call, placing it after the
        // bytes already written.
        std::size_t n = p.written + finish(state, MutableByteSpan(out).subspan(p.written));
        EXPECT_EQ(to_hex(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n))), c.out);
        EXPECT_EQ(state.losses.lost.count, c.count);
        if (c.count != 0) {
            EXPECT_EQ(state.losses.lost.first, c.first);
            EXPECT_EQ(state.losses.lost.first_line, c.line);
        }
    }
}

// The bytes that take part in a rule, and some that do not, per encoding.
const std::vector<std::uint8_t>& rule_bytes(FormatCode f) {
    // TAM and TAB have 20 bytes each and Bamini 21, so the four-byte test below tries 160,000 and
    // 194,481 strings. Each list includes 0x80, which that format does not trust, so untrusted
    // bytes mix with the rules.
    static const std::vector<std::uint8_t> tam = {0xAA, 0xAB, 0xAC, 0xE8, 0xF7, 0xE5, 0xA3, 0xA2, 0xA4, 0xA7, 0x82,
                                                  0xFB, 0x76, 0xF3, 0xA6, 0xFE, 0x41, 0x20, 0x80, 0x91};
    static const std::vector<std::uint8_t> tab = {0xAA, 0xAB, 0xAC, 0xE8, 0xF7, 0xE5, 0xA3, 0xA2, 0xA4, 0xA7, 0xFB,
                                                  0xFA, 0xF3, 0xA6, 0xFE, 0x41, 0x5C, 0x20, 0x80, 0x91};
    static const std::vector<std::uint8_t> bamini = {0x6E, 0x4E, 0x69, 0x66, 0x73, 0x78, 0x68, 0x70, 0x50, 0x3B,
                                                     0x7B, 0x2B, 0x7D, 0x41, 0x5B, 0x5C, 0x5D, 0x75, 0x20, 0x80, 0xA0};
    // Any format other than TAM and TAB gets Bamini's list.
    return f == FMT_TAM ? tam : f == FMT_TAB ? tab : bamini;
}

// The one-pass converter gives what the reader and the Unicode writer give:
// on every string of four bytes from those that take part in a rule, on the
// corpus, on long random text (where it converts in blocks), and on random
// text cut anywhere.
TEST(Legacy, OnePassIsTheReaderAndTheUnicodeWriter) {
    std::string corpus;
    // The shared corpus is joined into one text with newlines, then written into each encoding, so
    // the legacy input is what the writer really produces.
    for (const std::string& line : testing::corpus_lines()) corpus += line + "\n";
    // Every block level is tested with every format. The LevelCap below holds the ceiling for the
    // whole iteration.
    for (const BlockLevel& level : BLOCK_LEVELS)
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(std::string(f.name) + ", blocks " + level.name);
        const LevelCap cap(level);
        const std::string text = from_unicode(f.code, corpus);
        EXPECT_EQ(first_difference(direct(f.code, text), to_unicode(f.code, text)), "");
        const std::vector<std::uint8_t>& bytes = rule_bytes(f.code);
        // A fixed seed keeps the random texts the same on every run. At 2000 bytes each, the texts
        // are long enough for the converter to work in blocks.
        std::mt19937 long_texts(11);
        for (int round = 0; round < 100; ++round) {
            std::string t(2000, '\0');
            for (char& x : t) x = static_cast<char>(bytes[long_texts() % bytes.size()]);
            // ASSERT stops at the first mismatching round and prints the whole text in hex.
            ASSERT_EQ(first_difference(direct(f.code, t), to_unicode(f.code, t)), "") << "round " << round << ", text " << to_hex(t);
        }
        for (std::uint8_t a : bytes)
            for (std::uint8_t b : bytes)
                for (std::uint8_t c : bytes)
                    for (std::uint8_t d : bytes) {
                        const std::string t{char(a), char(b), char(c), char(d)};
                        ASSERT_EQ(to_hex(direct(f.code, t)), to_hex(to_unicode(f.code, t))) << to_hex(t);
                    }
        // These adapt the stateful overloads to the shape convert_in_pieces calls.
        auto conv = [](LegacyUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_legacy_to_unicode(s, i, o, l); };
        auto fin = [](LegacyUnicodeState& s, MutableByteSpan o) { return finish(s, o); };
        LegacyUnicodeState fresh;
        fresh.format = f.code;
        std::mt19937 rng(4);
        for (int round = 0; round < 300; ++round) {
            // The lengths run from 0 to 39. Each text is also cut at random places, and the pieces
            // must join to the uncut two-stage result.
            std::string t(rng() % 40, '\0');
            for (char& x : t) x = static_cast<char>(bytes[rng() % bytes.size()]);
            const std::string cut = testing::convert_in_pieces(fresh, t, testing::random_cuts(t.size(), rng, 4), conv, fin, STEP_ROOM);
            ASSERT_EQ(to_hex(cut), to_hex(to_unicode(f.code, t))) << to_hex(t);
            // Even when cut into pieces, the output stays within the one-pass converter's bound
            // for the input length.
            ASSERT_LE(cut.size(), convert_legacy_to_unicode_max_output(t.size()));
        }
    }
}

TEST(Legacy, AnySplitGivesTheWholeOutput) {
    // Stateful forms of the reader, the writer and the one-pass converter, with their finish
    // calls, for the split helpers.
    auto rd = [](LegacyReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_legacy(s, i, o, l); };
    auto rf = [](LegacyReaderState& s, MutableByteSpan o) { return finish(s, o); };
    auto wr = [](LegacyWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_legacy(s, i, o, l); };
    auto wf = [](LegacyWriterState& s, MutableByteSpan o) { return finish(s, o); };
    auto cv = [](LegacyUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_legacy_to_unicode(s, i, o, l); };
    auto cf = [](LegacyUnicodeState& s, MutableByteSpan o) { return finish(s, o); };
    // The writer's random input is drawn from this list.
    const std::uint8_t letter_codes[] = {'A', 'S', 'X', 'U', 'L', 'P', 'K', 'n', 'o', 't', 'w', 'y', 'r', 's',
                                         'z', ' ', 0xB3, 0xB4, 0xAF, 0xAB, 0xC3, 0xC0, 0xE2, 0x80, 0x98, 'a'};
    std::mt19937 rng(9);
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(f.name);
        LegacyReaderState reader;
        LegacyWriterState writer;
        LegacyUnicodeState one_pass;
        reader.format = writer.format = one_pass.format = f.code;
        const std::vector<std::uint8_t>& bytes = rule_bytes(f.code);
        // Repeating the first eight rule bytes after the rest puts them in a second context.
        std::string sample(bytes.begin(), bytes.end());
        sample += sample.substr(0, 8);
        // The helper must find no split of the sample whose output differs from the unsplit
        // output.
        EXPECT_EQ(testing::first_split_difference(reader, sample, rd, rf), "");
        EXPECT_EQ(testing::first_split_difference(one_pass, sample, cv, cf), "");
        // Ksha and sri folded from a consonant and a pulli sign, a sign waiting between.
        const std::string folds = f.code == FMT_BAMINI ? "f;N\\ ];uP f;\\h" : hex("E8 A2 AB FB 20 FA A2 F3 A6 20 E8 A2 FB A3");
        EXPECT_EQ(testing::first_split_difference(reader, folds, rd, rf), "");
        EXPECT_EQ(testing::first_split_difference(one_pass, folds, cv, cf), "");
        // Both spellings, Bamini's and the hex one, must read as the same text.
        EXPECT_EQ(to_unicode(f.code, folds), "க்ஷே ஸ்ரீ க்ஷா");
        // The writer, too, must give the same bytes however this input is split.
        EXPECT_EQ(testing::first_split_difference(writer, "AwX\xAFU\xB4\xC3\xC0x\xE2\x80\x98\xB3SnKsFsXw", wr, wf), "");
        for (int round = 0; round < 300; ++round) {
            // The reader's and the writer's inputs each run from 0 to 29 units long.
            std::string t(rng() % 30, '\0'), c(rng() % 30, '\0');
            for (char& x : t) x = static_cast<char>(bytes[rng() % bytes.size()]);
            for (char& x : c) x = static_cast<char>(letter_codes[rng() % std::size(letter_codes)]);
            // An empty list of cuts converts the text in one piece, which serves as the reference
            // for the cut runs.
            std::string whole = testing::convert_in_pieces(reader, t, {}, rd, rf);
            ASSERT_EQ(testing::convert_in_pieces(reader, t, testing::random_cuts(t.size(), rng, 4), rd, rf, STEP_ROOM), whole);
            // The bounds are checked against the whole output, as callers use them to size their
            // buffers.
            ASSERT_LE(whole.size(), read_legacy_max_output(t.size()));
            whole = testing::convert_in_pieces(writer, c, {}, wr, wf);
            ASSERT_EQ(testing::convert_in_pieces(writer, c, testing::random_cuts(c.size(), rng, 4), wr, wf, STEP_ROOM), whole);
            ASSERT_LE(whole.size(), write_legacy_max_output(c.size()));
        }
    }
}

TEST(Legacy, NeverWritesPastTheRoomAndCutsToAPrefix) {
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(f.name);
        const std::vector<std::uint8_t>& bytes = rule_bytes(f.code);
        const std::string text(bytes.begin(), bytes.end());
        // Input for the writer, in intermediate code.
        const std::string code = "AwX\xAFU\xB4\xC3\xC0x\xB3SnKsXw";
        const FormatCode fc = f.code;
        auto reader = [fc](ByteSpan i, MutableByteSpan o) { return read_legacy(i, o, fc); };
        auto writer = [fc](ByteSpan i, MutableByteSpan o) { return write_legacy(i, o, fc); };
        auto one_pass = [fc](ByteSpan i, MutableByteSpan o) { return convert_legacy_to_unicode(i, o, fc); };
        // For each room size, the helper checks the output against the full result of one call
        // with all the room it needs.
        testing::expect_prefix_in_every_room(reader, text, read_l(fc, text));
        testing::expect_prefix_in_every_room(one_pass, text, direct(fc, text));
        testing::expect_prefix_in_every_room(writer, code, write_l(fc, code));
    }
}

// The count of untrusted bytes and the offset of the first do not depend on
// how the text is cut, in the reader and in the one-pass converter.
TEST(Legacy, UntrustedBytesAreCountedWhereverTheTextIsCut) {
    std::string text;
    // 300 copies of seven bytes give 2100 bytes. Three single bytes are then replaced by bytes TAM
    // does not trust, so the reader must count exactly three.
    for (int k = 0; k < 300; ++k) text += hex("E8 A3 41 20 AA E8 F7");
    text[1000] = '\x80';
    text[1500] = '\xA5';
    text[2000] = '\x7F';
    std::mt19937 rng(2);
    auto rd = [](LegacyReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_legacy(s, i, o, l); };
    auto cv = [](LegacyUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_legacy_to_unicode(s, i, o, l); };
    // Twenty rounds, each with its own random cuts, up to 30 per text.
    for (int round = 0; round < 20; ++round) {
        const std::vector<std::size_t> cuts = testing::random_cuts(text.size(), rng, 30);
        LegacyReaderState reader;
        LegacyUnicodeState one_pass;
        // Capture the states that the drivers finish with.
        testing::convert_in_pieces(std::ref(reader), text, cuts,
                                   [&](auto& s, ByteSpan i, MutableByteSpan o, bool l) { return rd(s.get(), i, o, l); },
                                   [](auto& s, MutableByteSpan o) { return finish(s.get(), o); }, STEP_ROOM);
        testing::convert_in_pieces(std::ref(one_pass), text, cuts,
                                   [&](auto& s, ByteSpan i, MutableByteSpan o, bool l) { return cv(s.get(), i, o, l); },
                                   [](auto& s, MutableByteSpan o) { return finish(s.get(), o); }, STEP_ROOM);
        // Whatever the cuts, both report three untrusted bytes, the first at offset 1000 with
        // value 0x80, so offsets are carried across calls.
        for (const UntrustedBytes& u : {reader.untrusted, one_pass.untrusted}) {
            EXPECT_EQ(u.count, 3u);
            EXPECT_EQ(u.first_offset, 1000u);
            EXPECT_EQ(u.first_byte, 0x80);
        }
    }
}

}  // namespace
}  // namespace kaviron
