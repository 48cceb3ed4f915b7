/*
 * Tests that write_glyph_font turns letter code into glyph-font bytes. Most tests are tables of
 * rows, each giving a style as a plain number, the letter code and the expected bytes in hex, all
 * checked through the one-call helper glyphs(). Further tests check the encoding's arithmetic
 * regularities and that plain bytes pass through unchanged in every mode. Random letter code is
 * also fed in pieces, checked against the output bound, and cut short by small rooms to show that
 * the output is always a prefix of the whole.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "converter_testing.h"
#include "core/letter_code.h"
#include "writers/glyph_font.h"

namespace kaviron {
namespace {

using testing::hex;
using testing::to_hex;

// The lambda captures the style so that it fits the two-argument shape testing::one_call takes.
// The room is exactly the writer's bound for the input length.
std::string glyphs(std::string_view letters, StyleOption style = STYLE_MODERN) {
    return testing::one_call([style](ByteSpan i, MutableByteSpan o) { return write_glyph_font(i, o, style); }, letters,
                             write_glyph_font_max_output(letters.size()));
}

// Rows give style as an integer such as 0, 1 or 2, and out is compared against to_hex output:
// space-separated uppercase pairs.
struct Case {
    const char* name;
    StyleOption style;
    std::string in;  // letter code
    const char* out;  // glyph-font bytes in hex
};


// Takes the array by reference so that N is deduced. Comparing in hex makes a failure show both
// byte strings, and the letter code is printed in hex too.
template <std::size_t N>
void check_all(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_hex(glyphs(c.in, c.style)), c.out) << "letter code " << to_hex(c.in);
    }
}

// Trace "GnJpOz": G with inherent a gives A7, J with i gives AA then the common i shape D3, and O
// with pulli gives AF DB. A bare consonant at the end gets the same pulli as an explicit z.
TEST(WriteGlyphFont, Syllables) {
    const Case cases[] = {
        {"empty", 0, "", ""},
        {"consonant at the end carries the pulli", 0, "A", "A1 DC"},
        {"pulli", 0, "Az", "A1 DC"},
        {"aa", 0, "Ao", "A1 DF"},
        {"o around the consonant", 0, "Aw", "BC A1 DF"},
        {"oo around the consonant", 0, "Ax", "BD A1 DF"},
        {"au with the lla mark", 0, "Ay", "BC A1 B0"},
        {"ai before", 0, "Av", "BE A1"},
        {"i after ka", 0, "Ap", "A1 D4"},
        {"i after tta", 0, "Ep", "A5 D5"},
        {"i common shape", 0, "Ip", "A9 D3"},
        {"ii after tta", 0, "Eq", "A5 D8"},
        {"ku", 0, "Ar", "C1"},
        {"yu from ya's first place", 0, "Kr", "CB"},
        {"ya in its second glyph", 0, "Kn", "EB"},
        {"grantha u", 0, "Sr", "B3 E4"},
        {"kuu modern", 0, "As", "E1"},
        {"kuu old", 1, "As", "E1"},
        {"kuu proposed", 2, "As", "C1 DF"},
        {"yuu", 0, "Ks", "EB E2"},
        {"yuu proposed", 2, "Ks", "CB DF"},
        {"muu with tail", 0, "Js", "CA EA"},
        {"grantha uu modern", 0, "Ss", "B3 ED"},
        {"grantha uu old", 1, "Ss", "B3 ED"},
        {"grantha uu proposed", 2, "Ss", "B3 ED"},
        {"worked: vaNakkam", 0, "NnFnAzAnJz", "AE A6 A1 DC A1 AA DB"},
        {"worked: thamizh", 0, "GnJpOz", "A7 AA D3 AF DB"},
    };
    check_all(cases);
}

// 0xB6 switches to old forms and 0xB7 back, so in "switches within a text" Fo gives E6 and then A6
// DF. A style option of 3 or -1 writes modern, and a switch read in roman mode still takes effect.
TEST(WriteGlyphFont, StylesAndSwitches) {
    const Case cases[] = {
        {"old nnaa ligature", 1, "Fo", "E6"},
        {"old nnoo", 1, "Fx", "BD E6"},
        {"old lai", 1, "Mv", "BF AD"},
        {"old style keeps short o", 1, "Fw", "BC A6 DF"},
        {"old style rrai as modern", 1, "Qv", "BE B1"},
        {"switches within a text", 0, "\xB6" "Fo" "\xB7" "Fo", "E6 A6 DF"},
        {"new switches off the old style", 1, "\xB7" "Fo", "A6 DF"},
        {"style 3 is modern", 3, "FoAs", "A6 DF E1"},
        {"style -1 is modern", -1, "FoAs", "A6 DF E1"},
        {"proposed style ends at old", 2, "As\xB6" "AsFo", "C1 DF E1 E6"},
        {"switch in roman mode still switches", 0, "\xB4\xB6\xB3" "Fo", "E6"},
    };
    check_all(cases);
}

// The ten syllables that the old style writes differently, in both styles.
TEST(WriteGlyphFont, OldStyleForms) {
    // In each row, the proposed style is expected to match modern; only old differs.
    struct Row {
        const char* letters;
        const char* modern;
        const char* old;
    };
    const Row rows[] = {
        {"Fo", "A6 DF", "E6"},         {"Qo", "B1 DF", "E7"},         {"Ro", "B2 DF", "E8"},
        {"Fx", "BD A6 DF", "BD E6"},   {"Qx", "BD B1 DF", "BD E7"},   {"Rx", "BD B2 DF", "BD E8"},
        {"Fv", "BE A6", "BF A6"},      {"Mv", "BE AD", "BF AD"},      {"Pv", "BE B0", "BF B0"},
        {"Rv", "BE B2", "BF B2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.letters);
        EXPECT_EQ(to_hex(glyphs(r.letters, STYLE_MODERN)), r.modern);
        EXPECT_EQ(to_hex(glyphs(r.letters, STYLE_PROPOSED)), r.modern);
        EXPECT_EQ(to_hex(glyphs(r.letters, STYLE_OLD)), r.old);
    }
}

// The encoding's own regularities, checked against the consonant forms:
// u syllables lie 0x20 above the consonant glyphs (ya and ra from their
// first places 0xAB, 0xAC), one-glyph uu syllables 0x40 above, and the
// pulli is 0xD9 plus the width class of the consonant.
TEST(WriteGlyphFont, ConsonantFormsFollowTheEncoding) {
    // Glyphs of the first 18 consonant codes, A through R, in order. Ya and ra use their first
    // places, AB and AC.
    const std::string first_places = hex("A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF B0 B1 B2");
    // Indexed by consonant code minus 'A'. The pulli byte is 0xD9 plus the class: for 'A', class 3
    // gives DC, as in "Az" giving A1 DC.
    const int width_class[24] = {3, 3, 2, 4, 2, 5, 3, 2, 1, 2, 2, 0, 3, 3, 2, 3, 2, 4, 3, 4, 5, 5, 3, 5};
    const std::string one_glyph_uu = "ACEIP";  // kuu, cuu, ttuu, puu, lluu
    for (int k = 0; k < 24; ++k) {
        const char c = static_cast<char>('A' + k);
        SCOPED_TRACE(std::string(1, c));
        const std::string pulli = glyphs(std::string{c, 'z'});
        EXPECT_EQ(static_cast<std::uint8_t>(pulli.back()), 0xD9 + width_class[k]);
        // Only the first 18 codes have a place in first_places. For example, 'A' at A1 gives ku at
        // C1 and kuu at E1, matching the Syllables rows.
        if (k < 18) {
            const auto place = static_cast<std::uint8_t>(first_places[static_cast<std::size_t>(k)]);
            EXPECT_EQ(to_hex(glyphs(std::string{c, 'r'})), to_hex(std::string(1, static_cast<char>(place + 0x20))));
            if (one_glyph_uu.find(c) != std::string::npos) {
                EXPECT_EQ(to_hex(glyphs(std::string{c, 's'})),
                          to_hex(std::string(1, static_cast<char>(place + 0x40))));
            }
        }
    }
}

// Digit codes A0 to A9 map to scattered glyphs, so they come from a table rather than an offset.
// In "nzAzz", z after the vowel n is aytham FE, after A it is the pulli DC, and the next lone z is
// aytham again.
TEST(WriteGlyphFont, IndependentLettersDigitsAndSigns) {
    const Case cases[] = {
        {"independent vowels", 0, "nopqrstuvwx", "F3 F4 F5 F6 F7 F8 F9 FA FB FC FD"},
        {"independent au", 0, "y", "FC B0"},
        {"aytham", 0, "z", "FE"},
        {"aytham after a vowel, pulli after a consonant", 0, "nzAzz", "F3 FE A1 DC FE"},
        {"glyph codes", 0, "YZabcdefghijklm", "83 84 85 86 87 88 89 8A 8B 8C 91 92 93 94 95"},
        {"digits", 0, "\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9", "30 A1 F7 9A 9B CC 9C F9 F3 9F"},
        {"signs", 0, "\xAA\xAB\xAC\xAD\xAE\xAF", "FF F1 F2 EE C0 E0"},
        {"old ligature codes, modern", 0, "\xB0\xB1\xB2", "E6 E7 E8"},
        {"old ligature codes, proposed", 2, "\xB0\xB1\xB2", "E6 E7 E8"},
    };
    check_all(cases);
}

// 0xB4 starts a roman passage copied byte for byte until 0xB3. A backslash starts a command copied
// up to a blank, a control byte or a switch. An underscore between Tamil letters writes nothing,
// so "An_Hn" gives A1 A8.
TEST(WriteGlyphFont, ModesCommandsAndUnderscores) {
    const Case cases[] = {
        {"roman part copied", 0, "\xB4" "AnAz" "\xB3" "An", "41 6E 41 7A A1"},
        {"command copied up to the blank", 0, "\\fooAn An", "5C 66 6F 6F 41 6E 20 A1"},
        {"command ends at a control byte", 0, "\\x\nAn", "5C 78 0A A1"},
        {"underscore separates letters", 0, "An_Hn", "A1 A8"},
        {"underscore kept in roman mode", 0, "\xB4" "a_b", "61 5F 62"},
        {"underscore left out inside a command", 0, "An\\_x An", "A1 5C 78 20 A1"},
        // A backslash in a roman passage is text, and a switch ends a
        // command, so the Tamil after "C:\Users\" or "\377" is Tamil.
        {"backslash in roman mode is text", 0, "\xB4\\a\xB3" "An An", "5C 61 A1 20 A1"},
        {"backslash ending a roman passage", 0, "\xB4" "C:\\x\\\xB3" "GnJpOz", "43 3A 5C 78 5C A7 AA D3 AF DB"},
        {"Tamil switch ends a command", 0, "\\377\xB3" "v", "5C 33 37 37 FB"},
        {"roman switch ends a command", 0, "\\x\xB4" "An\xB3" "An", "5C 78 41 6E A1"},
        // Choice: like the style switches, \rm and \grantham draw nothing.
        {"rm and grantham codes draw nothing", 0, "\xB5" "An" "\xB8", "A1"},
        {"rm and grantham codes copied in roman mode", 0, "\xB4\xB5\xB8", "B5 B8"},
        {"rm and grantham codes copied in a command", 0, "\\x\xB5\xB8", "5C 78 B5 B8"},
    };
    check_all(cases);
}

// Choice: a consonant code before a byte that is no vowel code stands alone
// with its pulli, and that byte is then read in its own right.
TEST(WriteGlyphFont, ConsonantBeforeANonVowel) {
    // In "A_n", A gets DC, the underscore writes nothing, and n is then read as the independent
    // vowel F3.
    const Case cases[] = {
        {"before a consonant", 0, "AB", "A1 DC A2 DC"},
        {"before a blank", 0, "A Bn", "A1 DC 20 A2"},
        {"before a digit code", 0, "A\xA1", "A1 DC A1"},
        {"before a glyph code", 0, "AY", "A1 DC 83"},
        {"before an underscore", 0, "A_n", "A1 DC F3"},
        {"before a switch", 1, "A\xB7" "Fo", "A1 DC A6 DF"},
        {"before roman mode", 0, "A\xB4" "n", "A1 DC 6E"},
        {"before a command", 0, "A\\n", "A1 DC 5C 6E"},
        {"before a zero byte", 0, std::string("A\0n", 3), "A1 DC 00 F3"},
    };
    check_all(cases);
}

TEST(WriteGlyphFont, PlainBytesPassInEveryMode) {
    // Checks every byte that is no letter, no code in 0xA0..0xB8, no underscore and no backslash.
    // Each must come out unchanged in Tamil mode, after a roman switch and after a backslash.
    for (int b = 0; b < 256; ++b) {
        const bool letter = is_letter(static_cast<std::uint8_t>(b)) != 0;
        if (letter || (b >= 0xA0 && b <= 0xB8) || b == UNDERSCORE || b == BACKSLASH) continue;
        const std::string one(1, static_cast<char>(b));
        SCOPED_TRACE(to_hex(one));
        EXPECT_EQ(glyphs(one), one);
        EXPECT_EQ(glyphs("\xB4" + one), one);
        EXPECT_EQ(glyphs("\\" + one), "\\" + one);
    }
    // 0x9F and 0xB9 lie just outside the code range 0xA0..0xB8.
    EXPECT_EQ(to_hex(glyphs(hex("80 9F B9 FF"))), "80 9F B9 FF");
    EXPECT_EQ(to_hex(glyphs(std::string(1, '\0'))), "00");
}

// z appears twice in the alphabet, so the pulli or aytham comes up about twice as often as the
// other letters.
std::string random_letter_code(std::mt19937& rng, std::size_t length) {
    // Consonants and vowels mostly, with the bytes that change how they read.
    static const std::string alphabet = std::string("ABEFKLPQRSXnopqrstuvwxyzzY m_\\ \n1") +
                                        "\xA0\xA5\xB0\xB3\xB4\xB5\xB6\xB7\xFF";
    std::string text(length, '\0');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    return text;
}

TEST(WriteGlyphFont, AnySplitGivesTheWholeOutput) {
    auto convert = [](GlyphFontState& s, ByteSpan i, MutableByteSpan o, bool l) {
        return write_glyph_font(s, i, o, l);
    };
    auto end = [](GlyphFontState& s, MutableByteSpan o) { return finish(s, o); };
    std::mt19937 rng(11);
    for (int round = 0; round < 150; ++round) {
        const std::string text = random_letter_code(rng, rng() % 40);
        GlyphFontState fresh;
        // round % 3 cycles the styles 0, 1 and 2, so each is split-tested in turn.
        fresh.style = static_cast<StyleOption>(round % 3);
        EXPECT_EQ(testing::first_split_difference(fresh, text, convert, end), "") << to_hex(text);
        // The pieces give the one-call output too.
        EXPECT_EQ(to_hex(testing::convert_in_pieces(fresh, text, {}, convert, end)), to_hex(glyphs(text, fresh.style)));
    }
}

// Random letter code of up to 59 bytes must never exceed the bound in any of the three styles.
TEST(WriteGlyphFont, StaysWithinTheWorstCase) {
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        const std::string text = random_letter_code(rng, rng() % 60);
        EXPECT_LE(glyphs(text, static_cast<StyleOption>(round % 3)).size(), write_glyph_font_max_output(text.size()));
    }
    // The worst cases reach the bound.
    EXPECT_EQ(glyphs("AAAA").size(), write_glyph_font_max_output(4));
    EXPECT_EQ(glyphs("yyy").size(), write_glyph_font_max_output(3));
}

TEST(WriteGlyphFont, NeverWritesPastTheRoomAndCutsToAPrefix) {
    // Mixes worked syllables, an old-style switch, independent au, a digit code, a command, an
    // underscore and a final bare consonant. Every room size should then yield a prefix of the
    // whole output.
    const std::string text = "NnFnAzAnJz AwAyAs\xB6" "FoFx y\xA5 \\cmd An_Hn A";
    const std::string whole = glyphs(text);
    testing::expect_prefix_in_every_room(
        [](ByteSpan i, MutableByteSpan o) { return write_glyph_font(i, o, 0); }, text, whole);
}

}  // namespace
}  // namespace kaviron
