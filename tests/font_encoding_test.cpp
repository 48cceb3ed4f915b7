/*
 * Tests read_font_encoding, which turns text in one of four font encodings (format codes 1 to 4)
 * into the program's letter code. Hand-written cases cover syllables, vowel signs placed before or
 * after their consonant, the lla glyph read as the au mark, and Latin passages in glyph-font text.
 * A stateful form of the reader, with finish, must give the same output however the input is cut.
 * Further tests check that output stays within read_font_encoding_max_output, that a short output
 * room yields a prefix of the full output, and that Latin and Tamil text written back by the glyph
 * writer matches the input bytes.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "converter_testing.h"
#include "core/letter_code.h"
#include "readers/font_encoding.h"
#include "writers/glyph_font.h"

namespace kaviron {
namespace {

using testing::hex;
using testing::to_hex;

// Runs the reader in one call with an output room of read_font_encoding_max_output for the input
// length.
std::string letters(std::string_view text, FormatCode format) {
    return testing::one_call([format](ByteSpan i, MutableByteSpan o) { return read_font_encoding(i, o, format); },
                             text, read_font_encoding_max_output(text.size()));
}

struct Case {
    const char* name;
    FormatCode format;
    const char* in;   // source bytes in hex
    std::string out;  // letter code
};

// Takes the array by reference so its length N is deduced and each case runs under its own name.
template <std::size_t N>
void check_all(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are compared as hex, so a failure shows the bytes of control codes and
        // letter-code bytes instead of unprintable text.
        EXPECT_EQ(to_hex(letters(hex(c.in), c.format)), to_hex(c.out)) << "expected «" << c.out << "»";
    }
}

// Signs that stand before their consonant in the byte order are given first in the input, yet
// attach to the consonant that follows.
TEST(ReadFontEncoding, GlyphFontSyllables) {
    const Case cases[] = {
        {"ke", 2, "BC A1", "At"},
        {"ko", 2, "BC A1 DF", "Aw"},
        {"koo", 2, "BD A1 DF", "Ax"},
        {"kai", 2, "BE A1", "Av"},
        {"kaa", 2, "A1 DF", "Ao"},
        {"ki", 2, "A1 D4", "Ap"},
        {"k", 2, "A1 DC", "Az"},
        {"ku", 2, "C1", "Ar"},
        {"u syllable and aa sign read as uu", 2, "C1 DF", "As"},
        {"nyuu with its tail", 2, "C4 EF", "Ds"},
        {"nguu with its tail", 2, "A2 E2", "Bs"},
        {"grantha u sign", 2, "B3 E4", "Sr"},
        {"old nnaa ligature reads as the syllable", 2, "E6", "Fo"},
        {"old nnoo", 2, "BD E6", "Fx"},
        {"old ai shape", 2, "BF AD", "Mv"},
        {"worked: vaNakkam", 2, "AE A6 A1 DC A1 AA DB", "NnFnAzAnJz"},
    };
    check_all(cases);
}

// A sign with no consonant to join is kept as its own letter-code byte, replaced by a later sign,
// or dropped, as each case states.
TEST(ReadFontEncoding, GlyphFontSignsOutOfPlace) {
    const Case cases[] = {
        {"empty", 2, "", ""},
        {"lone i sign", 2, "D3", "p"},
        {"lone aa sign", 2, "DF", "o"},
        {"sign takes the blank's place", 2, "20 D3", "p"},
        {"lone e sign is dropped", 2, "BC", ""},
        {"e sign waits across a blank", 2, "BC 20 A1", " At"},
        {"later sign wins", 2, "BC BD A1", "Au"},
        {"u syllable does not take the pending e", 2, "BC C1 A1", "ArAt"},
        {"second aa sign", 2, "A1 DF DF", "Ao"},
        {"ii sign replaces i sign", 2, "A1 D3 D6", "Aq"},
        {"i sign replaces u", 2, "C1 D3", "Ap"},
        {"aa sign replaces ai", 2, "BE A1 DF", "Ao"},
        {"e sign with the old nnaa", 2, "BC E6", "Fw"},
        {"ai sign with the old nnaa", 2, "BE E6", "Fy"},
        {"second glyph of m", 2, "96", "m"},
        {"ya and ra in their second places", 2, "AB AC", "KnLn"},
        {"lone uu sign", 2, "BB", "s"},
        {"bytes with no glyph", 2, "A0 80 B6", ""},
        {"zero byte", 2, "00", ""},
        {"digits shared with letters", 2, "9A 9B 9C 9F", "\xA3\xA4\xA6\xA9"},
        {"signs", 2, "E0 EE F1 F2 FF C0", "\xAF\xAD\xAB\xAC\xAA\xAE"},
        {"independent vowels and aytham", 2, "F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE", "nopqrstuvwxz"},
    };
    check_all(cases);
}

// The lla glyph doubles as the length mark of au.  After a consonant with e,
// or after the independent o, an lla with no vowel sign after it reads as
// au; a vowel sign after it makes it a syllable of its own.
TEST(ReadFontEncoding, AuMark) {
    const Case cases[] = {
        {"kau", 2, "BC A1 B0", "Ay"},
        {"independent au", 2, "FC B0", "y"},
        {"kau then a word", 2, "BC A1 B0 20 A1", "Ay An"},
        {"kau then ke", 2, "BC A1 B0 BC A1", "AyAt"},
        {"ke, lli", 2, "BC A1 B0 D3", "AtPp"},
        {"ke, ll", 2, "BC A1 B0 DC", "AtPz"},
        {"ke, llaa", 2, "BC A1 B0 DF", "AtPo"},
        {"o, lli", 2, "FC B0 D3", "wPp"},
        {"independent e is no au", 2, "F9 B0", "tPn"},
        {"ko is no au", 2, "BC A1 DF B0", "AwPn"},
        {"a pending sign belongs to the lla", 2, "BC A1 BC B0", "AtPt"},
        {"only one mark", 2, "BC A1 B0 B0", "AyPn"},
        {"kai is no au", 2, "BE A1 B0", "AvPn"},
        {"llu is no mark", 2, "BC A1 D0", "AtPr"},
        {"Mylai kau", 1, "65 6B 71", "Ay"},
        {"Mylai ke, lli", 1, "65 6B 71 69", "AtPp"},
        {"Mylai independent au", 1, "6F 71", "y"},
        {"typewriter kau", 3, "6E 66 73", "Ay"},
        {"typewriter ke, llaa", 3, "6E 66 73 68", "AtPo"},
        {"C-DAC kau", 4, "F9 4C 5B", "Ay"},
        {"C-DAC kau with the second lla", 4, "F9 4C FC", "Ay"},
        {"C-DAC independent au", 4, "4A 5B", "y"},
        {"C-DAC ke, ll", 4, "F9 4C 5B F3", "AtPz"},
    };
    check_all(cases);
}

// ASCII letters in glyph-font text are Latin text: a roman passage that the
// writers copy.  Blanks and punctuation between two Latin words belong to it.
TEST(ReadFontEncoding, LatinTextInGlyphFont) {
    // Only the glyph format (2) treats ASCII letters as Latin; the last three cases show that the
    // other formats read the same bytes as glyphs.
    const Case cases[] = {
        {"letters, then a plain byte", 2, "41 42 7F", "\xB4" "AB" "\xB3\x7F"},
        {"two words", 2, "48 69 2C 20 79 6F 75", "\xB4" "Hi, you"},
        {"word before Tamil", 2, "48 69 20 A1", "\xB4" "Hi" "\xB3" " An"},
        {"Tamil before a word", 2, "A1 4F 4B", "An\xB4" "OK"},
        {"sentence end stays outside", 2, "4F 4B 2E 20 A1", "\xB4" "OK" "\xB3" ". An"},
        {"eight blanks still join", 2, "61 20 20 20 20 20 20 20 20 62", "\xB4" "a        b"},
        {"nine blanks part", 2, "61 20 20 20 20 20 20 20 20 20 62",
         "\xB4" "a" "\xB3" "         " "\xB4" "b"},
        {"line end parts", 2, "61 0A 62", "\xB4" "a" "\xB3" "\n" "\xB4" "b"},
        {"digits between words join", 2, "57 69 6E 20 33 2E 31 20 75 73 65 72 73", "\xB4" "Win 3.1 users"},
        {"digits alone stay plain", 2, "31 32 20 33", "12 3"},
        {"a sign after Latin text keeps the passage", 2, "61 D3", "\xB4" "a" "\xB3" "p"},
        {"a lone aa sign after Latin text", 2, "61 DF", "\xB4" "a" "\xB3" "o"},
        {"Mylai letters are glyphs", 1, "6B 61", "Ao"},
        {"typewriter letters are glyphs", 3, "66 68", "Ao"},
        {"C-DAC letters are glyphs", 4, "4C F4", "Ao"},
    };
    check_all(cases);
}

TEST(ReadFontEncoding, OtherEncodings) {
    // The final case shows that a format with no chart copies bytes unchanged but still drops the
    // zero byte.
    const Case cases[] = {
        {"Mylai uu hook", 1, "59 4D", "Js"},
        {"Mylai hook gives a blank a uu sign", 1, "4D 59 20", "Jr s"},
        {"Mylai lone hook", 1, "59", ""},
        {"Mylai ke", 1, "65 6B", "At"},
        {"Mylai kaa", 1, "6B 61", "Ao"},
        {"Mylai old alveolar naa", 1, "24", "Ro"},
        {"Mylai colon", 1, "40", ":"},
        {"Mylai outside the range", 1, "80 FF 0A", "\x80\xFF\n"},
        // The u syllables sit on the capitals: "N" nu, "W" nyu.
        {"Mylai nu and nyu", 1, "4E 57 6E 77", "HrDrHnDn"},
        {"typewriter ke", 3, "6E 66", "At"},
        {"typewriter kaa", 3, "66 68", "Ao"},
        {"typewriter pulli", 3, "3B", "z"},
        {"typewriter comma and accent", 3, "3E 7C 7E", ",'`"},
        {"typewriter outside the range", 3, "7F 80", "\x7F\x80"},
        {"C-DAC ke", 4, "F9 4C", "At"},
        {"C-DAC kaa", 4, "4C F4", "Ao"},
        {"C-DAC ki", 4, "A1", "Ap"},
        {"C-DAC h", 4, "79", "Vz"},
        {"C-DAC hii", 4, "CD", "Vq"},
        {"C-DAC ka with uu sign", 4, "4C F2", "As"},
        {"C-DAC ku with uu sign", 4, "CF F8", "As"},
        {"C-DAC sri", 4, "63", "\xAF"},
        {"C-DAC aytham before the vowels", 4, "40 41 44", "znq"},
        {"C-DAC bytes with no code", 4, "7B 7C A0", ""},
        {"C-DAC outside the range", 4, "20 3F FF", " ?\xFF"},
        {"zero byte, Mylai", 1, "00", ""},
        {"zero byte, typewriter", 3, "00", ""},
        {"zero byte, C-DAC", 4, "00", ""},
        // No chart for another format code: every byte stands for itself.
        {"unknown format", 5, "41 A1 00", "A\xA1"},
    };
    check_all(cases);
}

// Text of the kind each encoding holds, plus the bytes that start or end a
// rule: signs before and after, the lla, the Mylai hook, Latin letters.
std::string random_source(std::mt19937& rng, FormatCode format, std::size_t length) {
    // Pools of bytes that start or end a reading rule, one per format, so random text hits the
    // rules far more often than uniform bytes would.
    static const std::uint8_t glyph[] = {0xA1, 0xA2, 0xB0, 0xBC, 0xBD, 0xBE, 0xC1, 0xD3, 0xDC, 0xDF,
                                         0xE2, 0xE6, 0xFC, 0x20, 0x2C, 0x41, 0x62, 0x0A, 0x00};
    static const std::uint8_t mylai[] = {0x59, 0x65, 0x6B, 0x71, 0x61, 0x69, 0x4D, 0x20, 0x3E, 0x6F, 0x24};
    static const std::uint8_t typewriter[] = {0x6E, 0x66, 0x73, 0x68, 0x3B, 0x70, 0x20, 0x63, 0x78};
    static const std::uint8_t cdac[] = {0xF9, 0x4C, 0x5B, 0xFC, 0xF4, 0xF3, 0xF2, 0x4A, 0x20, 0xCF, 0xF8};
    std::string text(length, '\0');
    for (char& c : text) {
        std::uint8_t b = static_cast<std::uint8_t>(rng());
        // Three draws in four take a pool byte; the fourth keeps a fully random byte, so bytes
        // outside the pools also appear.
        if (rng() % 4 != 0) {
            switch (format) {
                case FMT_MYLAI: b = mylai[rng() % std::size(mylai)]; break;
                case FMT_TYPEWRITER: b = typewriter[rng() % std::size(typewriter)]; break;
                case FMT_CDAC: b = cdac[rng() % std::size(cdac)]; break;
                default: b = glyph[rng() % std::size(glyph)]; break;
            }
        }
        c = static_cast<char>(b);
    }
    return text;
}

TEST(ReadFontEncoding, AnySplitGivesTheWholeOutput) {
    // Adapts the stateful reader and finish to the calls the splitting helpers make.
    auto convert = [](FontEncodingState& s, ByteSpan i, MutableByteSpan o, bool l) {
        return read_font_encoding(s, i, o, l);
    };
    auto end = [](FontEncodingState& s, MutableByteSpan o) { return finish(s, o); };
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        FontEncodingState fresh;
        // Cycles through format codes 1 to 4 across the rounds.
        fresh.format = static_cast<FormatCode>(1 + round % 4);
        const std::string text = random_source(rng, fresh.format, rng() % 40);
        SCOPED_TRACE(to_hex(text));
        // The first check must report nothing for this text; the second compares an uncut streamed
        // run with the one-call result.
        EXPECT_EQ(testing::first_split_difference(fresh, text, convert, end), "");
        EXPECT_EQ(to_hex(testing::convert_in_pieces(fresh, text, {}, convert, end)),
                  to_hex(letters(text, fresh.format)));
    }
    // Long gaps and long texts, cut at random places.
    for (int round = 0; round < 40; ++round) {
        // Long inputs with up to 30 cuts and a STEP_ROOM output room exercise state that must
        // persist over long stretches and many calls.
        const std::string text = random_source(rng, FMT_GLYPH, 2000);
        const std::string whole = letters(text, FMT_GLYPH);
        FontEncodingState fresh;
        EXPECT_EQ(to_hex(testing::convert_in_pieces(fresh, text, testing::random_cuts(text.size(), rng, 30), convert,
                                                    end, STEP_ROOM)),
                  to_hex(whole));
    }
}

TEST(ReadFontEncoding, StaysWithinTheWorstCase) {
    std::mt19937 rng(9);
    // Random short texts in each format must never exceed the bound; the fixed case after the loop
    // reaches it exactly.
    for (int round = 0; round < 400; ++round) {
        const auto format = static_cast<FormatCode>(1 + round % 4);
        const std::string text = random_source(rng, format, rng() % 60);
        EXPECT_LE(letters(text, format).size(), read_font_encoding_max_output(text.size())) << to_hex(text);
    }
    // Latin letters between consonant glyphs reach the bound.
    EXPECT_EQ(letters(hex("61 A1 61 A1 61"), FMT_GLYPH).size(), read_font_encoding_max_output(5));
}

TEST(ReadFontEncoding, NeverWritesPastTheRoomAndCutsToAPrefix) {
    // Mixes every rule the reader has: syllables, Latin letters, the au mark, pending signs and
    // blanks, so each output room length cuts through a different rule.
    const std::string text = hex("AE A6 A1 DC 41 42 20 A1 AA DB BC A1 B0 20 C1 DF 61 D3 BD E6 FC B0 20 7A");
    const std::string whole = letters(text, FMT_GLYPH);
    testing::expect_prefix_in_every_room(
        [](ByteSpan i, MutableByteSpan o) { return read_font_encoding(i, o, FMT_GLYPH); }, text, whole);
}

// Latin text beside Tamil in glyph-font text comes through a read and a
// write unchanged.
TEST(ReadFontEncoding, LatinTextSurvivesTheGlyphWriter) {
    // Latin words, punctuation, a line end and the au mark around glyph-font Tamil, each of which
    // must return as the same bytes.
    const std::string text = "Hello, " + hex("AE A6 A1 DC A1 AA DB") + " world!\n" + hex("BC A1 B0") + " OK";
    const std::string code = letters(text, FMT_GLYPH);
    std::string back(write_glyph_font_max_output(code.size()), '\0');
    // The buffer is sized for the worst case, then cut to the length write_glyph_font returns.
    back.resize(write_glyph_font(testing::bytes_of(code),
                                 MutableByteSpan(reinterpret_cast<std::uint8_t*>(back.data()), back.size()), 0));
    EXPECT_EQ(to_hex(back), to_hex(text));
}

}  // namespace
}  // namespace kaviron
