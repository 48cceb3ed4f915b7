/*
 * Tests the University romanized reader into letter code with worked tokens, and against
 * read_romanized on words that both schemes spell alike. It also builds random texts from tokens
 * that share a start, such as "N" and "N2" or "A" and "Aa", and checks each under every split.
 * Finally it checks that a short room gives only a prefix of the whole output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "converter_testing.h"
#include "readers/romanized.h"
#include "readers/university.h"

namespace kaviron {
namespace {

using testing::to_hex;

std::string read(std::string_view text) {
    return testing::one_call(read_university, text, read_university_max_output(text.size()));
}

// Reads with the other scheme's reader but sizes the room by the University reader's bound, so
// both readers run in the same room.
std::string read_nelvi(std::string_view text) {
    return testing::one_call(read_romanized, text, read_university_max_output(text.size()));
}

struct Case {
    const char* name;
    std::string_view in;
    std::string_view out;
};

// A consonant with no vowel after it takes 'z', and a following vowel gives its own code instead:
// "N" gives "Rz", and "Naan" gives "Ro" then "Rz". "N" and "N2" read as different consonants.
// "akkkka" keeps only three consonants of the four k's.
TEST(ReadUniversity, WorkedCases) {
    const Case cases[] = {
        {"vaNakkam", "vaNakkam", "NnRnAzAnJz"},
        {"thamizh", "thamizh", "GnJpOz"},
        {"kaNNan", "kaNNan", "AnRzRnRz"},
        {"N", "N", "Rz"},
        {"N2", "N2", "Fz"},
        {"Naan", "Naan", "RoRz"},
        {"N2aan", "N2aan", "FoRz"},
        {"naan", "naan", "HoRz"},
        {"nandri", "nandri", "HnRzQp"},
        {"A", "A", "n"},
        {"Aa", "Aa", "o"},
        {"Ai", "Ai", "v"},
        {"Au", "Au", "y"},
        {"Ah", "Ah", "z"},
        {"aAh", "aAh", "nz"},
        {"kAh", "kAh", "Az"},
        {"E", "E", "t"},
        {"Ee", "Ee", "u"},
        {"ee", "ee", "u"},
        {"I", "I", "p"},
        {"Ii", "Ii", "q"},
        {"O", "O", "w"},
        {"Oo", "Oo", "x"},
        {"oo", "oo", "x"},
        {"U", "U", "r"},
        {"Uu", "Uu", "s"},
        {"OW", "OW", "y"},
        {"L", "L", "Pz"},
        {"Lh", "Lh", "Oz"},
        {"L2", "L2", "Oz"},
        {"d", "d", "Gz"},
        {"dh", "dh", "Gz"},
        {"h", "h", "Vz"},
        {"aham", "aham", "nVnJz"},
        {"ns is no conjunct", "ns", "HzCz"},
        {"panjam", "panjam", "InDzWnJz"},
        {"no at-sign tokens", "@Om", "@wJz"},
        {"no at-sign digits", "@9", "@9"},
        {"kiraan", "kiraan", "ApQoRz"},
        {"ei", "ei", "tKz"},
        {"roman passage", "\\roman text \\tamil", "\xB4 text \xB3"},
        {"EE is two short e", "EE", "tt"},
        {"rm is the roman command", "\\rm ka", "\xB5 An"},
        {"roman escape", "k\xB5x", "Az\xB4x\xB3"},
        {"cluster cap", "akkkka", "nAzAzAn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as hex, with the raw output printed after it, because letter-code bytes above
        // 0x7F do not print readably.
        EXPECT_EQ(to_hex(read(c.in)), to_hex(c.out)) << read(c.in);
    }
}

// Outside the letters whose tokens differ, both schemes read alike.
TEST(ReadUniversity, ReadsTheSharedLettersAsTheOtherScheme) {
    // Beside plain syllables, the words take in commands, a roman passage, the at-sign, ksha, Sri
    // and pairs with no Tamil reading ("kf", "aq"), so agreement is checked beyond letters.
    const char* const words[] = {"pazhakkam", "kiradhu", "pattu", "thamizh", "rkkpa", "\\foo bar", "Sri", "ksha",
                                 "\\roman text \\tamil ka", "panjam", "ei", "kf", "aq", "@", "\\grantham"};
    for (const char* w : words) {
        SCOPED_TRACE(w);
        EXPECT_EQ(to_hex(read(w)), to_hex(read_nelvi(w)));
    }
}

TEST(ReadUniversity, AnySplitGivesTheWholeOutput) {
    auto convert = [](UniversityState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_university(s, i, o, l); };
    auto end = [](UniversityState& s, MutableByteSpan o) { return finish(s, o); };
    // The parts include tokens that extend one another ("N" and "N2", "kiraa", "ndr"), command
    // openings and a raw 0xB5 byte, so a cut can fall inside a token.
    const char* const parts[] = {"A", "Aa", "Ah", "N", "N2", "L2", "n", "ndr", "ns", "kk", "Oo", "ee", "\\roman ",
                                 "\\tamil", "\\foo", " ", "\xB5", "kiraa", "@", "E", "h", "d"};
    std::mt19937 rng(13);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // Each text joins one to ten parts; an empty result from first_split_difference is taken
        // as no split changing the output.
        for (int k = 0, count = 1 + static_cast<int>(rng() % 10); k < count; ++k) text += parts[rng() % std::size(parts)];
        EXPECT_EQ(testing::first_split_difference(UniversityState{}, text, convert, end), "") << to_hex(text);
    }
}

TEST(ReadUniversity, NeverWritesPastTheRoomAndCutsToAPrefix) {
    // The text holds the longest tokens, a roman passage, a cluster and a raw 0xB5 byte, so short
    // rooms cut inside every kind of output.
    std::string text = "vaNakkam N2aan \\roman x\\tamil Aham kiraan rkkpa \xB5q ";
    std::string whole = read(text);
    testing::expect_prefix_in_every_room(read_university, text, whole);
}

}  // namespace
}  // namespace kaviron
