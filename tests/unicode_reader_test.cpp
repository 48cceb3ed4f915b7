/*
 * Checks read_unicode, which turns UTF-8 text into the letter code. Tables of inputs are compared
 * with expected output. Ill-formed input is counted along with the offset of its first part.
 * Cutting the input into pieces or shrinking the output room must change nothing. The helpers in
 * converter_testing either run the reader in one call or feed it piece by piece with one
 * UnicodeReaderState carried between calls, and finish then writes what the state still holds at
 * the end.
 */
#include <gtest/gtest.h>

#include <random>

#include "converter_testing.h"
#include "core/letter_code.h"
#include "readers/unicode.h"

namespace kaviron {
namespace {

using testing::hex;
using testing::to_hex;

// The whole text goes in one call, with the room that read_unicode_max_output allows for its
// length, so every case here also stays inside that bound.
std::string read(std::string_view text) {
    return testing::one_call(read_unicode, text, read_unicode_max_output(text.size()));
}

// The state-taking overload is wrapped in lambdas so the piece-by-piece helper templates can take
// it; the state carries whatever one piece leaves unfinished into the next call.
auto convert = [](UnicodeReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_unicode(s, i, o, l); };
auto end = [](UnicodeReaderState& s, MutableByteSpan o) { return finish(s, o); };

struct Case {
    const char* name;
    std::string in;
    std::string out;   // letter code; other bytes as \x escapes
};

TEST(ReadUnicode, TamilText) {
    const Case cases[] = {
        {"vanakkam", "வணக்கம்", "NnFnAzAnJz"},
        {"thamizh", "தமிழ்", "GnJpOz"},
        {"consonant alone takes a", "க", "An"},
        {"every vowel sign", "காகிகீகுகூகெகேகைகொகோகௌ", "AoApAqArAsAtAuAvAwAxAy"},
        {"o in two parts", "க\u0BC6\u0BBE", "Aw"},
        {"oo in two parts", "க\u0BC7\u0BBE", "Ax"},
        {"au in two parts", "க\u0BC6\u0BD7", "Ay"},
        {"independent au in two parts", "\u0B92\u0BD7", "y"},
        {"independent vowels", "அஆஇஈஉஊஎஏஐஒஓஔ", "nopqrstuvwxy"},
        {"aytham", "ஃ", "z"},
        {"pulli", "க்", "Az"},
        {"grantha", "ஶஷஸஹஜ", "SnTnUnVnWn"},
        {"ksha", "க்ஷ", "Xn"},
        {"ksha with a sign", "க்ஷோ", "Xx"},
        {"ksha with pulli", "க்ஷ்", "Xz"},
        {"sri", "ஸ்ரீ", "\xAF"},
        {"sri spelled with sha", "ஶ்ரீ", "\xAF"},
        {"sri inside a word", "ஸ்ரீராம்", "\xAFLoJz"},
        {"sa pulli ra without ii", "ஸ்ரா", "UzLo"},
        {"digits", "௦௧௨௩௪௫௬௭௮௯", "\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9"},
        {"signs; the day sign has no code", "௳௴௵௸ௐ", "\xB4\xE0\xAF\xC0\xB3\xAB\xAC\xAD\xAE"},
        {"blanks and punctuation stay", "க, க.\n", "An, An.\n"},
        {"ASCII digits stay in Tamil mode", "க 12", "An 12"},
        {"Latin word is a roman passage", "Tamil தமிழ்", "\xB4Tamil \xB3GnJpOz"},
        {"roman passage runs to the end", "தமிழ் Tamil.", "GnJpOz \xB4Tamil."},
        {"backslash opens a roman passage", "\\x", "\xB4\\x"},
        {"underscore opens a roman passage", "a_b", "\xB4" "a_b"},
        {"at sign opens a roman passage", "@0", "\xB4@0"},
        {"foreign character in a roman passage", "கé", "An\xB4\xC3\xA9"},
        {"0xB3 in a foreign character is swapped", "ó", "\xB4\xC3\xC0"},
        {"foreign between Tamil", "க—க", "An\xB4\xE2\x80\x94\xB3" "An"},
        {"emoji", "😀க", "\xB4\xF0\x9F\x98\x80\xB3" "An"},
        {"Tamil number without a code is foreign", "௰", "\xB4\xE0\xAF\xB0"},
        {"sign after nothing is foreign", "\u0BBEக", "\xB4\xE0\xAE\xBE\xB3" "An"},
        {"second sign is foreign", "கா\u0BBF", "Ao\xB4\xE0\xAE\xBF"},
        {"pulli after a vowel is foreign", "அ்", "n\xB4\xE0\xAF\x8D"},
        {"zero width joiner keeps ka pulli apart from ssa", "க்\u200Dஷ", "Az\xB4\xE2\x80\x8D\xB3Tn"},
        {"byte-order mark skipped", "\xEF\xBB\xBFக", "An"},
        {"byte-order mark only at the start", "க\xEF\xBB\xBF", "An\xB4\xEF\xBB\xBF"},
        {"zero byte", std::string("\0", 1), std::string("\0", 1)},
        {"empty", "", ""},
    };
    // SCOPED_TRACE puts the case name on any failure, and comparing hex shows exactly which byte
    // differs, including bytes 0xA0 and above that print badly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_hex(read(c.in)), to_hex(c.out));
    }
}

TEST(ReadUnicode, CountsIllFormedInputWithItsOffset) {
    struct Bad {
        const char* name;
        std::string in;
        std::string out;
        std::uint64_t count, first;
    };
    // Each ill-formed part becomes one U+FFFD, three bytes in UTF-8; the surrogate row shows three
    // bytes giving three marks and a count of 3.
    const std::string fffd = "\xEF\xBF\xBD";
    // Offsets count input bytes: in the row above U+10FFFF, x sits at offset 0, so the first bad
    // byte is at 1 and its four bytes make four marks. A skipped byte-order mark still counts, so
    // 0xFE after it is at offset 3.
    const Bad cases[] = {
        {"well-formed", "கa", "An\xB4" "a", 0, 0},
        {"lone continuation byte", "கa\x80", "An\xB4" "a" + fffd, 1, 4},
        {"truncated at the end", "க\xE0\xAE", "An\xB4" + fffd, 1, 3},
        {"truncated before ASCII", "\xE0\xAE" "a", "\xB4" + fffd + "a", 1, 0},
        {"one mark per maximal part", "\xF0\x9F\x98" "\xF0\x9F", "\xB4" + fffd + fffd, 2, 0},
        {"overlong form", "\xC0\xAF", "\xB4" + fffd + fffd, 2, 0},
        {"surrogate", "\xED\xA0\x80", "\xB4" + fffd + fffd + fffd, 3, 0},
        {"above U+10FFFF", "x\xF4\x90\x80\x80", "\xB4x" + fffd + fffd + fffd + fffd, 4, 1},
        {"invalid lead byte", "\xFF", "\xB4" + fffd, 1, 0},
        {"offset counts the byte-order mark", "\xEF\xBB\xBF\xFE", "\xB4" + fffd, 1, 3},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        UnicodeReaderState state;
        // Output is checked through the piece helper with no cuts, while the counts come from a
        // separate single call with last set to true, read from the state passed in.
        std::string out = testing::convert_in_pieces(state, c.in, {}, convert, end);
        EXPECT_EQ(to_hex(out), to_hex(c.out));
        // The counts live in the state the caller passed in.
        UnicodeReaderState counted;
        std::vector<std::uint8_t> buf(read_unicode_max_output(c.in.size()) + STEP_ROOM);
        read_unicode(counted, testing::bytes_of(c.in), buf, true);
        EXPECT_EQ(counted.invalid, c.count);
        // first_invalid is only compared when something was counted; with nothing ill-formed it
        // holds no offset worth checking.
        if (c.count != 0) {
            EXPECT_EQ(counted.first_invalid, c.first);
        }
    }
}

// The offset runs across calls: a is 20 bytes, b begins with three well-formed bytes, and 0xC3
// followed by '(' is a lead byte left without its continuation, so first_invalid is 20 + 3 = 23.
TEST(ReadUnicode, OffsetOfIllFormedInputCountsEarlierPieces) {
    UnicodeReaderState state;
    std::vector<std::uint8_t> out(256);
    std::string a = "தமிழ் text ";  // 20 bytes
    std::string b = "ok \xC3(";
    // last is false here so the reader may keep the end of a in its state instead of closing it
    // off.
    read_unicode(state, testing::bytes_of(a), out, false);
    read_unicode(state, testing::bytes_of(b), out, true);
    EXPECT_EQ(state.invalid, 1u);
    EXPECT_EQ(state.first_invalid, a.size() + 3);
}

TEST(ReadUnicode, AnySplitGivesTheWholeOutput) {
    // Cuts fall inside UTF-8 sequences, two-part signs, sri, ksha and the byte-order mark.
    const char* texts[] = {
        "\xEF\xBB\xBFஸ்ரீ க்ஷோ கொ\u0BC6\u0BBEக\u0BC6\u0BD7 é—😀 Tamil_x \\y @",
        "ஶ்ரீ\xF0\x9F\x98 ó\xC3(க்\u200Dஷ",
        "\u0B92\u0BD7அ்ௐ௵௰a",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        // first_split_difference yields an empty string only when every way of cutting the text
        // gives the same output as the whole.
        EXPECT_EQ(testing::first_split_difference(UnicodeReaderState{}, t, convert, end), "");
    }
    // A fixed seed makes any failing random text come back on the next run.
    std::mt19937 rng(11);
    const char* pieces[] = {"க", "ஸ", "்", "ர", "ீ", "ஷ", "\u0BC6", "\u0BBE", "\u0BD7", "ா", " ", "a", "é", "ó", "\xE0", "\xAE", "\x80"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // Up to 23 pieces drawn from signs, lone UTF-8 bytes and parts of sri and ksha, so random
        // texts often cut multi-byte units apart.
        for (auto k = rng() % 24; k > 0; --k) text += pieces[rng() % std::size(pieces)];
        std::string whole = testing::convert_in_pieces(UnicodeReaderState{}, text, {}, convert, end);
        // Up to four random cut places; both runs start from a fresh state and must agree byte for
        // byte.
        std::string cut = testing::convert_in_pieces(UnicodeReaderState{}, text, testing::random_cuts(text.size(), rng, 4),
                                                     convert, end, STEP_ROOM);
        ASSERT_EQ(to_hex(cut), to_hex(whole)) << to_hex(text);
    }
}

TEST(ReadUnicode, NeverWritesPastTheRoomAndCutsToAPrefix) {
    std::string text = "ஸ்ரீ க்ஷோ Tamil é கௌ \xFF";
    std::string whole = read(text);
    ASSERT_LE(whole.size(), read_unicode_max_output(text.size()));
    // Every smaller room must give a prefix of the whole output and never a write beyond it.
    testing::expect_prefix_in_every_room(read_unicode, text, whole);
}

TEST(ReadUnicode, WorstCaseOutputFitsTheBound) {
    // These inputs give the most output per byte: a single 0xFF already becomes four bytes (0xB4
    // then the mark), and a lone a becomes two.
    const std::string worst[] = {"\xFF\xFF\xFF", "a", "\x80", "aé", std::string(10, '\xC3')};
    for (const std::string& w : worst) EXPECT_LE(read(w).size(), read_unicode_max_output(w.size())) << to_hex(w);
}

}  // namespace
}  // namespace kaviron
