#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "converter_testing.h"
#include "writers/mylai.h"

namespace kaviron {
namespace {

using testing::hex;
using testing::to_hex;

std::string mylai(std::string_view glyphs) {
    return testing::one_call(reencode_mylai, glyphs, reencode_mylai_max_output(glyphs.size()) + 1);
}

struct Case {
    const char* name;
    const char* in;
    const char* out;
};

TEST(ReencodeMylai, WorkedCases) {
    const Case cases[] = {
        {"tti replaces the tta", "A5 D5", "46"},
        {"tti after ka", "A1 A5 D5", "6B 46"},
        {"lone tti sign", "D5", "46"},
        {"ttii replaces the tta", "A5 D8", "47"},
        {"ngu takes its mark", "C2", "67 3C"},
        {"i sign replaces the mark", "C2 D5", "67 46"},
        {"pu, yu, vu take the mark", "C9 CB CE", "70 3C 79 3C 76 3C"},
        {"ttuu", "E5", "59 44"},
        {"ttuu after ka", "A1 E5", "6B 59 44"},
        {"ttuu twice", "E5 E5", "59 44 59 44"},
        {"lluu", "F0", "59 51"},
        {"muu", "CA EA", "59 4D"},
        {"ruu and zhuu", "CC EA CF EA", "59 52 59 5A"},
        {"uu tail after ka", "A1 EA", "59 6B"},
        {"lone uu tail", "EA", "59"},
        {"uu tail goes in front of the mark", "A1 C2 EA", "6B 67 59 3C"},
        {"puu", "E9", "70 3E"},
        {"old nnaa", "E6", "5D 61"},
        // Mylai has a ligature for the old alveolar naa, "$", and none for rraa.
        {"old rraa is rra and the aa sign", "E7", "62 61"},
        {"old naa is its ligature", "E8", "24"},
        // The u syllables on the capitals of their consonants: N nu, W nyu.
        {"nu", "C8", "4E"},
        {"nyu", "C4", "57"},
        {"nyuu", "C4 EF", "57 5C"},
        {"pillaiyar suzhi as the vowel u", "FF", "75"},
        {"ASCII Y moves too", "4D 59", "59 4D"},
        {"lone ASCII Y", "59", "59"},
        {"two hooks trade places with each other", "59 59", "59 59"},
        {"control bytes", "00 01", "00 01"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_hex(mylai(hex(c.in))), c.out);
    }
}

// Every byte alone against the plain description of the map: identity below
// 0x80 but for the nineteen punctuation bytes that are Mylai glyphs, the
// unused glyph places kept, all pulli shapes one byte, both i-sign shapes
// one byte.
TEST(ReencodeMylai, SingleBytesFollowTheDescriptionOfTheMap) {
    const testing::ByteRule rules[] = {
        {0x00, 0x7F, -1},
        {0x21, 0x21, 0x2E}, {0x23, 0x24, 0x2E}, {0x40, 0x40, 0x2E},
        {0x22, 0x22, 0x20}, {0x27, 0x27, 0x20}, {0x60, 0x60, 0x20},
        {0x5F, 0x5F, 0x2D}, {0x7E, 0x7E, 0x2D},
        {0x3A, 0x3A, 0x40}, {0x3B, 0x3B, 0x2C},
        {0x3C, 0x3C, 0x28}, {0x5B, 0x5B, 0x28}, {0x7B, 0x7B, 0x28},
        {0x3E, 0x3E, 0x29}, {0x5D, 0x5D, 0x29}, {0x7D, 0x7D, 0x29},
        {0x5C, 0x5C, 0x2F}, {0x5E, 0x5E, 0x2D},
        {0x80, 0xA0, -1}, {0xB6, 0xB7, -1}, {0xC0, 0xC0, -1}, {0xFF, 0xFF, 0x75},
        {0xD9, 0xDE, 0x66}, {0xD3, 0xD4, 0x69},
    };
    EXPECT_EQ(testing::expect_single_bytes(mylai, rules), 19);
}

TEST(ReencodeMylai, NoTextOfTwoBytesExceedsTheBound) {
    testing::expect_two_byte_texts_within(mylai, reencode_mylai_max_output(2));
}

// Glyph text made mostly of bytes with a context rule, so the rules meet the cuts.
std::string random_glyphs(std::mt19937& rng, std::size_t size) {
    const std::uint8_t alphabet[] = {0xD5, 0xD8, 0xC2, 0xC9, 0xCB, 0xCE, 0xE5, 0xF0, 0xEA, 0x59, 0xE9,
                                     0xE6, 0xE7, 0xE8, 0xA1, 0xA5, 0xCA, 0xCC, 0x4D, 0x20, 0xD3, 0xDC};
    std::string text(size, '\0');
    for (char& c : text) c = static_cast<char>(alphabet[rng() % std::size(alphabet)]);
    return text;
}

TEST(ReencodeMylai, AnySplitGivesTheWholeOutput) {
    auto convert = [](MylaiState& s, ByteSpan i, MutableByteSpan o, bool l) { return reencode_mylai(s, i, o, l); };
    auto end = [](MylaiState& s, MutableByteSpan o) { return finish(s, o); };
    std::mt19937 rng(11);
    testing::expect_short_and_long_splits(MylaiState{}, convert, end, mylai, random_glyphs, rng);
}

// The rules applied one glyph at a time to a growing string, as plainly as
// they can be said: what the fast paths must agree with.  The map comes from
// the glyphs alone (ttuu and lluu write the hook before their map byte).
std::string mylai_by_the_rules(std::string_view glyphs) {
    std::string map(256, '\0');
    for (int x = 0; x < 256; ++x) {
        std::string alone = mylai(std::string(1, static_cast<char>(x)));
        map[x] = alone[x == 0xE5 || x == 0xF0 ? 1 : 0];
    }
    std::string out;
    for (unsigned char x : glyphs) {
        if ((x == 0xD5 || x == 0xD8) && !out.empty()) out.pop_back();
        out += map[x];
        if (x == 0xC2 || x == 0xC9 || x == 0xCB || x == 0xCE) out += '\x3C';
        if (x == 0xE5 || x == 0xF0) out += '\x59';
        if (out.size() >= 2 && out.back() == '\x59') std::swap(out[out.size() - 1], out[out.size() - 2]);
        if (x == 0xE9) out += '\x3E';
        if (x == 0xE6 || x == 0xE7) out += '\x61';
    }
    return out;
}

TEST(ReencodeMylai, LongTextsFollowTheRulesGlyphByGlyph) {
    std::mt19937 rng(5);
    testing::expect_long_texts_follow_the_rules(mylai, mylai_by_the_rules, random_glyphs, rng);
}

TEST(ReencodeMylai, NeverWritesPastTheRoomAndCutsToAPrefix) {
    std::string text = hex("A1 C2 EA E5 A5 D5 E9 20 E6 CA EA F0 59 C9 E7 D8");
    std::string whole = mylai(text);
    testing::expect_prefix_in_every_room(reencode_mylai, text, whole);
}

}  // namespace
}  // namespace kaviron
