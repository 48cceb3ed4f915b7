/*
 * Checks the C-DAC re-encoder from glyph-font bytes in three ways. Fixed inputs are compared with
 * their expected bytes. Random texts cut at every position must give the same output as the uncut
 * run. The one-call form is then given every output room from none up to a little past what it
 * needs.
 */
#include <gtest/gtest.h>

#include <random>

#include "converter_testing.h"
#include "writers/cdac.h"

namespace kaviron {
namespace {

using testing::hex;
using testing::to_hex;

// The room is one byte past what reencode_cdac_max_output allows for this many input bytes, so the
// room never cuts the result short while the converter keeps within that bound.
std::string cdac(std::string_view glyphs) {
    return testing::one_call(reencode_cdac, glyphs, reencode_cdac_max_output(glyphs.size()) + 1);
}

// One worked row: input and expected output are written as spaced hex for testing::hex, and the
// name labels the row in failure traces.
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
        // The uu tail makes a u form its uu form, 0x12 on, and a plain
        // consonant its uu form, 0x95 on.
        {"muu", "CA EA", "EA"},
        {"ruu and zhuu", "CC EA CF EA", "EC EF"},
        {"nguu", "A2 E2", "E2"},
        {"yuu and vuu", "EB E2 AE E2", "EB EE"},
        {"ka with uu tail", "A1 E2", "E1"},
        // C-DAC has no alveolar nuu: na and the uu sign, as for sa.
        {"nuu", "D2 EF", "5D FE"},
        {"suu", "B5 ED", "5E FE"},
        {"na with uu tail", "B2 E2", "5D FE"},
        {"lone i sign", "D4", "F5"},
        {"lone pulli", "DC", "F3"},
        {"ki then i sign becomes ii marker", "A1 D4 D4", "F6"},
        {"chained combination", "A1 A1 D4 D4", "B8"},
        {"vowel a", "F3", "41"},
        {"aytham", "FE", "40"},
        {"sri", "E0", "63"},
        // C-DAC has no ligatures: the consonant and the aa sign.
        {"old nnaa, rraa, naa", "E6 E7 E8", "51 F4 5C F4 5D F4"},
        {"old nnoo", "BD E6", "FA 51 F4"},
        {"pillaiyar suzhi as the vowel u", "FF", "45"},
        {"ASCII below 0x40 stays", "21 22 24 27 3A 3B 3C 3E", "21 22 24 27 3A 3B 3C 3E"},
        {"ASCII glyph places", "40 5B 5C 5E 5F 60 7C 7E", "2E 28 2F 2D 2D 20 2F 2D"},
        {"control bytes", "00 01", "00 01"},
        {"empty", "", ""},
    };
    // Output is compared as hex text so a failure shows readable bytes; the empty row feeds zero
    // bytes and expects nothing back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_hex(cdac(hex(c.in))), c.out);
    }
}

TEST(ReencodeCdac, AnySplitGivesTheWholeOutput) {
    // The streaming overload takes a state and a last-piece flag, which first_split_difference
    // passes on each call; `end` flushes what the state still holds.
    auto convert = [](CdacState& s, ByteSpan i, MutableByteSpan o, bool l) { return reencode_cdac(s, i, o, l); };
    auto end = [](CdacState& s, MutableByteSpan o) { return finish(s, o); };
    // A fixed seed makes the 200 rounds the same on every run.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 39; first_split_difference tries every pair of cuts only up to 24
        // bytes, so longer texts get single cuts only.
        std::string text(static_cast<std::size_t>(rng() % 40), '\0');
        // Mostly consonants and signs, so combinations happen at the cuts.
        const std::uint8_t alphabet[] = {0xA1, 0xA2, 0xD4, 0xD7, 0xDC, 0xE2, 0xEF, 0xEA, 0xC4, 0xCA, 0xD2, 0xB2,
                                         0x20, 0xDF, 0xBC, 0xE6, 0x41};
        for (char& c : text) c = static_cast<char>(alphabet[rng() % std::size(alphabet)]);
        // An empty string means no cut changed the output; the message carries the input as hex.
        EXPECT_EQ(testing::first_split_difference(CdacState{}, text, convert, end), "") << to_hex(text);
    }
}

TEST(ReencodeCdac, NeverWritesPastTheRoomAndCutsToAPrefix) {
    std::string text = hex("A1 D4 A1 DC 20 C4 EF BC A1 DF F3 FE 21 E6 D2 EF CA EA EB E2");
    // The output with room to spare is the reference each smaller room must give a prefix of.
    std::string whole = cdac(text);
    testing::expect_prefix_in_every_room(reencode_cdac, text, whole);
}

}  // namespace
}  // namespace kaviron
