/*
 * Tests the Madurai romanized writer on letter code. Worked cases show that stops follow the pulli
 * alone, that nasals and lla get no word rules, and how the aytham, signs, commands and roman
 * passages are written. Random text is checked against a plain reference, and the streaming
 * interface is checked with random cuts and shrinking output room.
 */
#include <gtest/gtest.h>

#include <random>

#include "converter_testing.h"
#include "letter_code_samples.h"
#include "romanized_writer_reference.h"
#include "writers/madurai.h"

namespace kaviron {
namespace {

using testing::to_hex;

// Converts in one call with write_madurai_max_output(codes.size()) as the room.
std::string madurai(std::string_view codes) {
    return testing::one_call(write_madurai, codes, write_madurai_max_output(codes.size()));
}

using Case = testing::WriterCase;

// A stop is hard at the start, after a blank or with the pulli, and soft after a vowel. So "AnAn"
// gives "ka" then "ga", and "AzAn" gives "kka". Ca is "cha" when hard and "sa" when soft.
TEST(WriteMadurai, StopsByTheHardFlagAlone) {
    const Case cases[] = {
        {"vanakkam", "NnFnAzAnJz", "vaNakkam"},
        {"soft after a vowel", "AnAn", "kaga"},
        {"hard with the pulli", "AzAn", "kka"},
        {"pa doubled", "AnIzIn", "kappa"},
        {"ca at the start", "Cn", "cha"},
        {"ca after a vowel", "CnCn", "chasa"},
        {"ca doubled", "CzCn", "chcha"},
        {"ca after a blank", " Cn", " cha"},
        {"a nasal keeps the flag", " HGn", " nNtha"},
        {"a nasal after a vowel", "AnHGn", "kanNdha"},
        {"consonant alone", "AnA", "kag"},
        {"empty", "", ""},
    };
    testing::expect_cases(madurai, cases);
}

// Nasals keep their own spellings before stops, the alveolar na is always "n", and e or o before
// lla + a stays "eLa" or "oLa".
TEST(WriteMadurai, NoWordRules) {
    const Case cases[] = {
        {"nga before ka", "BzAn", "NGga"},
        {"nya before ca", "DzCn", "NYsa"},
        {"nna before tta", "FzEn", "Nda"},
        {"dental na before ta", "HzGn", "nNdha"},
        {"the code after next is not looked at", "AnHnGn", "kanNadha"},
        {"dental na at the start", "Hn", "nNa"},
        {"alveolar na at the start", "Rn", "na"},
        {"alveolar na before a stop", "AnRzAn", "kanga"},
        {"e + lla + a", "AtPn", "keLa"},
        {"word-initial o + lla + a", "wPn", "oLa"},
    };
    testing::expect_cases(madurai, cases);
}

// In roman mode, which 0xB4 opens and 0xB3 closes, letter codes are copied as they are. There a
// backslash that starts "bt" or "tamil" is written as "?".
TEST(WriteMadurai, PulliSignsModesAndCommands) {
    const Case cases[] = {
        {"two aythams", "zz", "q"},
        {"pulli then aytham", "Azz", "kq"},
        {"aytham before ta", "nzGr", "adhu"},
        {"roman passage", "\xB4" "AnAn" "\xB3" "AnAn", "\\et AnAn\\bt kaga"},
        {"after a sign ca is hard", "\xB3" "Cn", "\\bt cha"},
        {"rm", "\xB5", "\\rm "},
        {"old", "\xB6", "\\old "},
        {"new", "\xB7", "\\new "},
        {"grantham", "\xB8", "\\grantham "},
        {"command copied with its blank", "\\abc AnAn", "\\abc kaga"},
        {"0xB4 in roman mode is copied", "\xB4\xB4", "\\et \xB4"},
        {"backslash in roman mode is text", "\xB4" "C:\\\xB3" "An", "\\et C:\\\\bt ka"},
        {"0xB3 ends a command", "\\x\xB3" "An", "\\x\\bt ka"},
        {"literal \\bt in roman mode", "\xB4" "a\\bt\\tamil", "\\et a?bt?tamil"},
        {"signs", "\xA9\xAA\xAF\xB2", "@9@piLLaiyaarsri@naa"},
        {"plain bytes", std::string_view("\0\x80\xFF", 3), std::string_view("\0\x80\xFF", 3)},
    };
    testing::expect_cases(madurai, cases);
}

TEST(WriteMadurai, MatchesThePlainReference) {
    testing::expect_reference_on_random_text(madurai, false, 24);
}

TEST(WriteMadurai, EveryTextOfOneOrTwoBytesMatchesThePlainReference) {
    testing::expect_reference_on_every_short_text(madurai, false);
}

auto convert = [](MaduraiState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_madurai(s, i, o, l); };
auto end = [](MaduraiState& s, MutableByteSpan o) { return finish(s, o); };

// Short texts have 0 to 7 fragments. Long texts have 200 fragments with 0 to 39 random cuts, are
// converted with STEP_ROOM of room, and must equal the one-call output. The fixed seed 21 makes
// failures repeatable.
TEST(WriteMadurai, AnySplitGivesTheWholeOutput) {
    std::mt19937 rng(21);
    for (int round = 0; round < 200; ++round) {
        std::string text = testing::random_writer_input(rng, rng() % 8);
        EXPECT_EQ(testing::first_split_difference(MaduraiState{}, text, convert, end), "") << to_hex(text);
    }
    for (int round = 0; round < 50; ++round) {
        std::string text = testing::random_writer_input(rng, 200);
        auto cuts = testing::random_cuts(text.size(), rng, rng() % 40);
        EXPECT_EQ(testing::convert_in_pieces(MaduraiState{}, text, cuts, convert, end, STEP_ROOM), madurai(text));
    }
}

TEST(WriteMadurai, NeverWritesPastTheRoomAndCutsToAPrefix) {
    std::string text = "\xAA" "AtPnAn wPn\xB4" "An\xB3" "CzCn\\abc AnRzAn\xB8";
    std::string whole = madurai(text);
    testing::expect_prefix_in_every_room(write_madurai, text, whole, 16);
}

}  // namespace
}  // namespace kaviron
