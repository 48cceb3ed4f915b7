#include <gtest/gtest.h>

#include <random>

#include "converter_testing.h"
#include "writers/cdac.h"

namespace kaviron {
namespace {

using testing::hex;
using testing::to_hex;

std::string cdac(std::string_view glyphs) {
    return testing::one_call(reencode_cdac, glyphs, glyphs.size() + 1);
}

struct Case {
    const char* name;
    const char* in;
    const char* out;
};

TEST(ReencodeCdac, WorkedCases) {
    const Case cases[] = {
        {"ki combines", "A1 D4", "A1"},
        {"kii combines", "A1 D7", "B8"},
        {"k with pulli", "A1 DC", "64"},
        {"nyuu", "C4 EF", "E4"},
        {"kaa keeps the aa sign", "A1 DF", "4C F4"},
        {"ke", "BC A1", "F9 4C"},
        {"ku", "C1", "CF"},
        {"kuu", "E1", "E1"},
        {"muu tail stays", "CA EA", "D8 EA"},
        {"nguu", "A2 E2", "5F"},
        {"ka with uu tail", "A1 E2", "5E"},
        {"lone i sign", "D4", "F5"},
        {"lone pulli", "DC", "F3"},
        {"ki then i sign becomes ii marker", "A1 D4 D4", "F6"},
        {"chained combination", "A1 A1 D4 D4", "B8"},
        {"vowel a", "F3", "41"},
        {"aytham", "FE", "40"},
        {"old ligature", "E6", "E6"},
        {"punctuation", "21 24", "2E 2E"},
        {"control bytes", "00 01", "00 01"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_hex(cdac(hex(c.in))), c.out);
    }
}

TEST(ReencodeCdac, AnySplitGivesTheWholeOutput) {
    auto convert = [](CdacState& s, ByteSpan i, MutableByteSpan o, bool l) { return reencode_cdac(s, i, o, l); };
    auto end = [](CdacState& s, MutableByteSpan o) { return finish(s, o); };
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::string text(static_cast<std::size_t>(rng() % 40), '\0');
        // Mostly consonants and signs, so combinations happen at the cuts.
        const std::uint8_t alphabet[] = {0xA1, 0xA2, 0xD4, 0xD7, 0xDC, 0xE2, 0xEF, 0xC4, 0x20, 0xDF, 0xBC, 0x41};
        for (char& c : text) c = static_cast<char>(alphabet[rng() % std::size(alphabet)]);
        EXPECT_EQ(testing::first_split_difference(CdacState{}, text, convert, end), "") << to_hex(text);
    }
}

TEST(ReencodeCdac, NeverWritesPastTheRoomAndCutsToAPrefix) {
    std::string text = hex("A1 D4 A1 DC 20 C4 EF BC A1 DF F3 FE 21");
    std::string whole = cdac(text);
    testing::expect_prefix_in_every_room(reencode_cdac, text, whole);
}

}  // namespace
}  // namespace kaviron
