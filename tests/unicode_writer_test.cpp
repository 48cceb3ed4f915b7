/*
 * Tests the writer from letter code to UTF-8 with a table of worked cases, the option that drops
 * the blank ending a switch command, and a check that every consonant and vowel pair comes out
 * composed. It also checks that cutting the input anywhere gives the same bytes as one piece, and
 * that a short room gives a prefix of the whole output. Whole-input runs go through one_call.
 * Streamed runs use convert_in_pieces and first_split_difference, fed the convert and end lambdas,
 * which call write_unicode and then finish on the same state.
 */
#include <gtest/gtest.h>

#include <random>

#include "converter_testing.h"
#include "core/letter_code.h"
#include "writers/unicode.h"

namespace kaviron {
namespace {

using testing::to_hex;

// Gives the writer just the room that write_unicode_max_output reports for the input length, so
// every worked case also runs at that bound.
std::string write(std::string_view code) {
    return testing::one_call(write_unicode, code, write_unicode_max_output(code.size()));
}

// Adapters in the shape the streaming helpers take: convert passes the state, the piece, the room
// and the flag straight to write_unicode, and end calls finish on that state.
auto convert = [](UnicodeWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_unicode(s, i, o, l); };
auto end = [](UnicodeWriterState& s, MutableByteSpan o) { return finish(s, o); };

// One worked case: a name for the trace, the letter-code input and the UTF-8 it must give.
struct Case {
    const char* name;
    std::string in;   // letter code
    std::string out;  // UTF-8
};

// In Tamil mode, a consonant with no vowel code after it takes the pulli ("A An" gives "க் க").
// Glyph codes become U+FFFD, and other high bytes are read as Windows-1252. After 0xB4,
// well-formed UTF-8 is copied through and ill-formed bytes are read as Windows-1252, until 0xB3
// returns to Tamil. Without command_blanks, the blanks after the switches are kept as text.
TEST(WriteUnicode, LetterCode) {
    const Case cases[] = {
        {"vanakkam", "NnFnAzAnJz", "வணக்கம்"},
        {"thamizh", "GnJpOz", "தமிழ்"},
        {"every vowel sign", "AoApAqArAsAtAuAvAwAxAy", "காகிகீகுகூகெகேகைகொகோகௌ"},
        {"independent vowels", "nopqrstuvwxy", "அஆஇஈஉஊஎஏஐஒஓஔ"},
        {"aytham at the start, after a vowel and after a pulli", "znzAzz", "ஃஅஃக்ஃ"},
        {"consonant at the end takes the pulli", "A", "க்"},
        {"consonant before a blank takes the pulli", "A An", "க் க"},
        {"consonant before a consonant takes the pulli", "AAn", "க்க"},
        {"every consonant", "AnBnCnDnEnFnGnHnInJnKnLnMnNnOnPnQnRnSnTnUnVnWnXn",
         "கஙசஞடணதநபமயரலவழளறனஶஷஸஹஜக்ஷ"},
        {"ksha with a sign", "Xx", "க்ஷோ"},
        {"digits", "\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9", "௦௧௨௩௪௫௬௭௮௯"},
        {"signs", "\xAB\xAC\xAD\xAE", "௴௵௸ௐ"},
        {"sri", "\xAF", "ஸ்ரீ"},
        {"old ligatures", "\xB0\xB1\xB2", "ணாறான\u0BBE"},
        {"pillaiyar suzhi is drawn as u", "\xAA", "உ"},
        {"glyph codes have no character", "YZam", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"glyph code after a consonant", "Aa", "க்\uFFFD"},
        {"plain bytes", "1, 2.\n\t", "1, 2.\n\t"},
        {"zero byte", std::string("An\0", 3), std::string("க\0", 4)},
        {"Windows-1252 in Tamil mode", "\x80\x93\x94\xE9\xFF\x81", "€“”éÿ\u0081"},
        {"underscore separates letters", "An_Hn", "கந"},
        {"command copied to the blank", "An\\fooAn An", "க\\fooAn க"},
        {"command ends at a control byte", "\\x_\nAn", "\\x_\nக"},
        {"roman passage", "\xB4" "AnAz\xB3" "An", "AnAzக"},
        {"blanks after switches are text", "\xB4 text \xB3 An", " text  க"},
        {"underscore kept in roman mode", "\xB4" "a_b", "a_b"},
        {"foreign characters in a roman passage", "\xB4\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80", "é—😀"},
        {"0xB3 of a foreign character comes back", "\xB4\xC3\xC0\xE0\xAF\xC0", "ó௳"},
        {"0xC0 alone is Windows-1252", "\xB4\xC0" "a", "Àa"},
        {"ill-formed bytes in roman mode read as Windows-1252", "\xB4\xE9t\x93", "ét“"},
        {"switch codes inside roman mode", "\xB4" "a\xB4\xB6\xB7" "b\xB5\xB8", "ab\u00B5\u00B8"},
        {"commands write nothing", "\xB5\xB6\xB7\xB8" "An", "க"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hex of the output is printed because a failing case often differs only in bytes that
        // look alike when printed.
        EXPECT_EQ(write(c.in), c.out) << to_hex(write(c.in));
    }
}

// Letter code read from romanized text: "\roman text \tamil ka" is 0xB4,
// " text ", 0xB3, " ka", and the blank after each command is part of it.
TEST(WriteUnicode, DropsTheBlankOfASwitchCommandWhenAsked) {
    // After 0xB4 entering a roman passage, at most one blank is dropped, and likewise after 0xB3,
    // even when already in Tamil mode. After 0xB4 met inside a roman passage, the blank is kept,
    // so "x y" keeps its blank.
    const Case cases[] = {
        {"one blank after each switch", "\xB4 text \xB3 An", "text க"},
        {"only one blank", "\xB4  x", " x"},
        {"after 0xB3 in Tamil mode too", "An\xB3 An", "கக"},
        {"not after 0xB4 in roman mode", "\xB4x\xB4 y", "x y"},
        {"no blank, nothing dropped", "\xB4x\xB3" "An", "xக"},
    };
    // Setting command_blanks on the starting state turns the dropping on; the LetterCode cases run
    // with it off and keep " text  க".
    UnicodeWriterState romanized;
    romanized.command_blanks = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case is converted in one piece; the next line takes an empty result from
        // first_split_difference to mean that no split changed the output.
        EXPECT_EQ(testing::convert_in_pieces(romanized, c.in, {}, convert, end), c.out);
        EXPECT_EQ(testing::first_split_difference(romanized, c.in, convert, end), "");
    }
}

// Consonant codes run from 'A' to 'X' and vowel codes from 'n' to 'z'. The vowel 'n' is the
// inherent a and adds no code point, and every other vowel adds one 3-byte sign. 'X' (ksha) is
// three code points, so "Ao" gives 3 + 3 = 6 bytes and "Xn" gives 9.
TEST(WriteUnicode, OutputIsComposed) {
    // Every consonant with every vowel: no decomposed two-part sign, no
    // sign without its consonant, nothing that an NFC pass would change.
    for (char c = 'A'; c <= 'X'; ++c) {
        for (char v = 'n'; v <= 'z'; ++v) {
            std::string out = write(std::string{c, v});
            SCOPED_TRACE(std::string(1, c) + v);
            // These three sequences are the two-part spellings of the o, oo and au signs, which
            // compose to U+0BCA, U+0BCB and U+0BCC. The writer must emit the single code points
            // instead.
            EXPECT_EQ(out.find("\u0BC6\u0BBE"), std::string::npos);
            EXPECT_EQ(out.find("\u0BC7\u0BBE"), std::string::npos);
            EXPECT_EQ(out.find("\u0BC6\u0BD7"), std::string::npos);
            // Every code point of the Tamil block takes three bytes in UTF-8, so a size that is
            // not a multiple of three means a stray byte.
            EXPECT_EQ(out.size() % 3, 0u);
            EXPECT_EQ(out.size(), (c == 'X' ? 9u : 3u) + (v == 'n' ? 0u : 3u));
        }
    }
}

TEST(WriteUnicode, AnySplitGivesTheWholeOutput) {
    const std::string texts[] = {
        "AwXzA\xAF\xB4\xC3\xC0 a\xE2\x80\x94\xB3 An_\\fo An\xB4 \xE9\xB3 A",
        "AAAzBnX\xB4\xF0\x9F\x98\x80\xB3Xx",
    };
    for (const std::string& t : texts) {
        SCOPED_TRACE(to_hex(t));
        EXPECT_EQ(testing::first_split_difference(UnicodeWriterState{}, t, convert, end), "");
    }
    // The fixed seed makes the same 300 random texts on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    // The alphabet mixes letter codes, the blank, the underscore, the backslash, the switch and
    // sri bytes, and UTF-8 lead and continuation bytes. Random texts therefore put commands, roman
    // passages and partial multi-byte sequences across the cuts.
    const std::uint8_t alphabet[] = {'A', 'X', 'n', 'o', 'w', 'z', 'a', ' ', '_', '\\', 0xB3, 0xB4, 0xAF,
                                     0xC3, 0xC0, 0xA9, 0xE2, 0x80, 0x94, 0xF0, 0x9F};
    for (int round = 0; round < 300; ++round) {
        std::string text(rng() % 30, '\0');
        for (char& c : text) c = static_cast<char>(alphabet[rng() % std::size(alphabet)]);
        std::string whole = testing::convert_in_pieces(UnicodeWriterState{}, text, {}, convert, end);
        std::string cut = testing::convert_in_pieces(UnicodeWriterState{}, text, testing::random_cuts(text.size(), rng, 4),
                                                     convert, end, STEP_ROOM);
        // The cut run must match the one-piece run byte for byte, and the one-piece output must
        // stay within the documented bound.
        ASSERT_EQ(to_hex(cut), to_hex(whole)) << to_hex(text);
        ASSERT_LE(whole.size(), write_unicode_max_output(text.size()));
    }
}

TEST(WriteUnicode, NeverWritesPastTheRoomAndCutsToAPrefix) {
    // The text packs sri twice (twelve bytes each), ksha with a sign, a Windows-1252 byte and a
    // roman passage holding multi-byte characters, so small rooms fall inside long outputs.
    std::string text = "\xAF\xAFXwA\x80\xB4\xC3\xC0\xF0\x9F\x98\x80\xB3" "An";
    std::string whole = write(text);
    testing::expect_prefix_in_every_room(write_unicode, text, whole);
}

}  // namespace
}  // namespace kaviron
