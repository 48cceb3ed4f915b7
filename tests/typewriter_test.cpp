#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "converter_testing.h"
#include "writers/typewriter.h"

namespace kaviron {
namespace {

using testing::hex;
using testing::to_hex;

std::string typewriter(std::string_view glyphs) {
    return testing::one_call(reencode_typewriter, glyphs, reencode_typewriter_max_output(glyphs.size()) + 1);
}

struct Case {
    const char* name;
    const char* in;
    const char* out;
};

TEST(ReencodeTypewriter, WorkedCases) {
    const Case cases[] = {
        {"muu at the start keeps its tail", "CA EA", "4B 7D"},
        {"muu merges from the third byte", "A1 CA EA", "66 25"},
        {"ruu merges", "A1 A1 CC EA", "66 66 26"},
        {"zhuu merges", "A1 A1 CF EA", "66 66 2A"},
        {"tail after ka, second byte", "A1 EA", "66 7D"},
        {"tail after ka, third byte, is dropped", "A1 A1 EA", "66 66"},
        {"lone tail", "EA", "7D"},
        {"ASCII K takes the tail like mu", "A1 4B EA", "66 25"},
        {"puu", "E9", "67 2B"},
        {"puu after ka", "A1 E9", "66 67 2B"},
        {"tti", "A5 D5", "62"},
        {"ttii", "A5 D8", "42"},
        {"lone tti sign", "D5", "62"},
        {"tti sign replaces a u form", "A1 C1 D5", "66 62"},
        {"old nnaa", "E6", "7A 68"},
        {"old rraa", "E7", "77 68"},
        {"old naa", "E8", "64 68"},
        {"kuu", "A1 A1 E1", "66 66 24"},
        {"independent ai", "FB", "49"},
        {"independent o and oo", "FC FD", "78 58"},
        {"independent au", "FC B0", "78 73"},
        {"comma and apostrophe", "2C 27", "3E 7C"},
        {"semicolon as a comma, grave accent", "3B 60", "3E 7E"},
        // The font has no ngu, nyu or ksha: the consonant and the u sign,
        // nya and the uu sign, ka, pulli and ssa.
        {"ngu", "C2", "71 7B"},
        {"nyu", "C4", "51 7B"},
        {"nyuu", "C4 EF", "51 5F"},
        {"nguu keeps its tail", "A2 E2", "71 2B"},
        {"ngu then a tail from the next syllable", "C2 A2 E2", "71 7B 71 2B"},
        {"ksha", "BA", "66 3B 5C"},
        {"ksha with the pulli", "BA DE", "66 3B 5C 3B"},
        {"kshe: the sign before ssa", "BC BA", "66 3B 6E 5C"},
        {"ksho", "BC BA DF", "66 3B 6E 5C 68"},
        {"kshai", "BE BA", "66 3B 69 5C"},
        {"pillaiyar suzhi as the vowel u", "FF", "63"},
        {"control bytes", "00 01", "00 01"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_hex(typewriter(hex(c.in))), c.out);
    }
}

// Every byte alone against the plain description of the map: identity below
// 0x80 but for twenty-two punctuation bytes, the unused glyph places kept,
// the shared shapes of the pulli and of the tails.
TEST(ReencodeTypewriter, SingleBytesFollowTheDescriptionOfTheMap) {
    const testing::ByteRule rules[] = {
        {0x00, 0x7F, -1},
        {0x23, 0x26, 0x2E}, {0x2A, 0x2B, 0x2E}, {0x2F, 0x2F, 0x2E}, {0x40, 0x40, 0x2E},
        {0x27, 0x27, 0x7C}, {0x2C, 0x2C, 0x3E}, {0x3B, 0x3B, 0x3E},
        {0x3C, 0x3C, 0x28}, {0x5B, 0x5B, 0x28}, {0x7B, 0x7B, 0x28},
        {0x3D, 0x3D, 0x2D}, {0x5E, 0x5E, 0x2D},
        {0x3E, 0x3E, 0x29}, {0x5D, 0x5D, 0x29}, {0x7D, 0x7D, 0x29},
        {0x5C, 0x5C, 0x2E}, {0x5F, 0x5F, 0x2D}, {0x60, 0x60, 0x7E},
        {0x80, 0xA0, -1}, {0xB6, 0xB7, -1}, {0xFF, 0xFF, 0x63}, {0xC8, 0xC8, 0x45},
        {0xD9, 0xDE, 0x3B}, {0xE2, 0xE2, 0x2B}, {0xEA, 0xEA, 0x7D}, {0xEF, 0xEF, 0x7D},
    };
    EXPECT_EQ(testing::expect_single_bytes(typewriter, rules), 22);
}

TEST(ReencodeTypewriter, NoTextOfTwoBytesExceedsTheBound) {
    testing::expect_two_byte_texts_within(typewriter, reencode_typewriter_max_output(2));
}

// Glyph text made mostly of bytes with a context rule, so the rules meet the
// cuts; the tail 0xEA often right after a piece boundary and near the start.
std::string random_glyphs(std::mt19937& rng, std::size_t size) {
    const std::uint8_t alphabet[] = {0xD5, 0xD8, 0xEA, 0xEA, 0xEA, 0xE9, 0xE6, 0xE7, 0xE8, 0xCA, 0xCC, 0xCF,
                                     0x4B, 0x4F, 0x55, 0xA1, 0xA5, 0xC2, 0xC4, 0xEF, 0xE2, 0xBA, 0xBA, 0xBC,
                                     0xBE, 0x6E, 0x20, 0xD3, 0xDC};
    std::string text(size, '\0');
    for (char& c : text) c = static_cast<char>(alphabet[rng() % std::size(alphabet)]);
    return text;
}

TEST(ReencodeTypewriter, AnySplitGivesTheWholeOutput) {
    auto convert = [](TypewriterState& s, ByteSpan i, MutableByteSpan o, bool l) {
        return reencode_typewriter(s, i, o, l);
    };
    auto end = [](TypewriterState& s, MutableByteSpan o) { return finish(s, o); };
    std::mt19937 rng(13);
    testing::expect_short_and_long_splits(TypewriterState{}, convert, end, typewriter, random_glyphs, rng);
}

// The rules applied one glyph at a time to a growing string, as plainly as
// they can be said: what the fast paths must agree with.  The map comes from
// the glyphs alone.
std::string typewriter_by_the_rules(std::string_view glyphs) {
    std::vector<std::string> map(256);
    for (int x = 0; x < 256; ++x) map[x] = typewriter(std::string(1, static_cast<char>(x)));
    std::string out;
    for (unsigned char x : glyphs) {
        if ((x == 0xD5 || x == 0xD8) && !out.empty()) out.pop_back();
        if (x == 0xEA && out.size() >= 2) {
            char& u = out.back();
            u = u == '\x4B' ? '\x25' : u == '\x55' ? '\x26' : u == '\x4F' ? '\x2A' : u == '{' ? '_' : u;
            continue;
        }
        if ((x == 0xE2 || x == 0xEF) && !out.empty() && out.back() == '{') {
            out.back() = '_';
            continue;
        }
        if (x == 0xBA && !out.empty() && (out.back() == 'n' || out.back() == 'N' || out.back() == 'i')) {
            const char sign = out.back();
            out.pop_back();
            out += std::string("f;") + sign + "\\";
            continue;
        }
        out += map[x];  // with puu "g+", an old ligature and its aa sign, ngu and nyu with the u sign, ksha "f;\"
    }
    return out;
}

TEST(ReencodeTypewriter, LongTextsFollowTheRulesGlyphByGlyph) {
    std::mt19937 rng(5);
    testing::expect_long_texts_follow_the_rules(typewriter, typewriter_by_the_rules, random_glyphs, rng);
}

TEST(ReencodeTypewriter, NeverWritesPastTheRoomAndCutsToAPrefix) {
    std::string text = hex("CA EA A1 CA EA E9 A5 D5 20 E6 E7 E8 CC EA A1 EA D8 E9 BC BA BA C4 EF C2 D5");
    std::string whole = typewriter(text);
    testing::expect_prefix_in_every_room(reencode_typewriter, text, whole);
}

}  // namespace
}  // namespace kaviron
