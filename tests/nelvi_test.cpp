/*
 * Tests the Nelvi romanized writer on letter code. A stop is soft after a vowel and hard at a word
 * start, after a blank, after a sign or with the pulli. Nasals and the alveolar na are spelled by
 * what follows them, and e or a word-initial o before lla + a becomes au. Random text is checked
 * against a plain reference, and streaming is checked with splits, tight room and the largest
 * output.
 */
#include <gtest/gtest.h>

#include <random>

#include "converter_testing.h"
#include "letter_code_samples.h"
#include "romanized_writer_reference.h"
#include "writers/nelvi.h"

namespace kaviron {
namespace {

using testing::to_hex;

// Converts in one call with write_nelvi_max_output(codes.size()) as the room.
std::string nelvi(std::string_view codes) {
    return testing::one_call(write_nelvi, codes, write_nelvi_max_output(codes.size()));
}

using Case = testing::WriterCase;

// A consonant's pulli sets the next stop: ma and ra leave it soft ("kamba"), rra makes it hard
// ("kaRka"), and sha keeps the flag it found ("ka@sga").
TEST(WriteNelvi, HardAndSoftStops) {
    const Case cases[] = {
        {"vanakkam", "NnFnAzAnJz", "vaNakkam"},
        {"soft after a vowel", "AnAn", "kaga"},
        {"hard with the pulli", "AzAn", "kka"},
        {"pa doubled", "AnIzIn", "kappa"},
        {"pa after vowels", "AnInIn", "kababa"},
        {"rra with pulli is pulli-hard", "AnQzAn", "kaRka"},
        {"ma with pulli softens", "AnJzIn", "kamba"},
        {"ra with pulli softens", "AnLzAn", "karga"},
        {"consonant alone", "A", "k"},
        {"consonant alone after a syllable", "AnA", "kag"},
        {"two consonants alone", "AA", "kk"},
        {"sha with pulli leaves the flag", "AnSzAn", "ka@sga"},
        {"hard again after a blank", "An An", "ka ka"},
        {"hard after a sign", "An\xA0" "An", "ka@0ka"},
        {"digit sign", "\xA0" "An", "@0ka"},
        {"empty", "", ""},
    };
    testing::expect_cases(nelvi, cases);
}

// A nasal with the pulli before its own stop writes "n" ("BzAn" is "nga"). Before another stop it
// writes its capital form ("BzCn" is "NGsa"). The dental na is "na" at the start and "Na" inside a
// word.
TEST(WriteNelvi, CaAndNasals) {
    const Case cases[] = {
        {"ca at the start", "Cn", "sa"},
        {"ca after a vowel", "CnCn", "sasa"},
        {"ca doubled", "AnCzCn", "kachcha"},
        {"ca with pulli at the start", "CzCn", "scha"},
        {"ca after a blank", " Cn", " sa"},
        {"nga before ka", "BzAn", "nga"},
        {"nya before ca", "DzCn", "nsa"},
        {"nna before tta", "FzEn", "nda"},
        {"dental na before ta", "HzGn", "ndha"},
        {"the code between is not looked at", "AnHnGn", "kanadha"},
        {"nga with a vowel before ka", "AnBnAn", "kanaga"},
        {"nasal before another stop", "BzCn", "NGsa"},
        {"a nasal leaves the next stop soft", "FA", "Ng"},
        {"dental na at the start", "Hn", "na"},
        {"dental na inside a word", "AnHn", "kanNa"},
        {"nasal with pulli at the end", "AnBz", "kaNG"},
    };
    testing::expect_cases(nelvi, cases);
}

// The alveolar na is "Nna" at a word start and "na" inside a word. With the pulli it is "n_"
// before ka, ca, tta and ta, and plain "n" before pa or another na.
TEST(WriteNelvi, AlveolarNaByPosition) {
    const Case cases[] = {
        {"at the start", "Rn", "Nna"},
        {"inside a word", "AnRn", "kana"},
        {"before ka with pulli", "AnRzAn", "kan_ga"},
        {"before pa with pulli", "AnRzIn", "kanba"},
        {"doubled", "AnRzRn", "kanna"},
        {"after a blank", "An Rn", "ka Nna"},
        {"before ca and tta", "AnRzCnAnRzEn", "kan_sagan_da"},
        {"before ta", "AnRzGn", "kan_dha"},
        {"with pulli at the end", "AnRz", "kan"},
    };
    testing::expect_cases(nelvi, cases);
}

// A z after a consonant is its pulli. A lone aytham writes nothing, and each further z in a run
// writes "q", so "zzz" gives "qq".
TEST(WriteNelvi, PulliAndAytham) {
    const Case cases[] = {
        {"two aythams", "zz", "q"},
        {"three aythams", "zzz", "qq"},
        {"pulli then aytham", "Azz", "kq"},
        {"lone aytham", "z", ""},
        {"aytham before ta", "nzGr", "adhu"},
    };
    testing::expect_cases(nelvi, cases);
}

// "AtPnAn" gives "kauga": the au counts as a vowel, so the ka after it is soft.
TEST(WriteNelvi, AuRule) {
    const Case cases[] = {
        {"e + lla + a", "AtPnAn", "kauga"},
        {"at the end", "AtPn", "kau"},
        {"word-initial o", "wPn", "au"},
        {"o inside a word", "AwPn", "koLa"},
        {"o after a blank", " wPn", " au"},
        {"o after two blanks", "  wPn", "  au"},
        {"word-initial e", "tPn", "au"},
        {"lla before another vowel", "AtPo", "keLaa"},
        {"lla with pulli", "AtPz", "keL"},
        {"o after a sign", "\xA5wPn", "@5au"},
        // Only the vowel e's own "e" or a word-initial "o" makes au: ii's
        // "ee" and uu's "oo" keep their letters.
        {"after ii", "AqPn", "keeLa"},
        {"after uu", "AsPn", "kooLa"},
        {"e after a word-initial o", "wtPn", "au"},
        {"e after an o inside a word", "AwtPn", "koau"},
    };
    testing::expect_cases(nelvi, cases);
}

// 0xB3 and 0xB4 always act as switches, even inside a command or after a backslash in roman mode.
// A command is copied untranslated up to a blank, which is kept, a control byte or a switch.
TEST(WriteNelvi, ModesAndCommands) {
    const Case cases[] = {
        {"roman passage", "\xB4" "AnAn" "\xB3" "AnAn", "\\roman AnAn\\tamil kaga"},
        {"0xB4 in roman mode is copied", "\xB4\xB4", "\\roman \xB4"},
        {"command copied with its blank", "\\abc AnAn", "\\abc kaga"},
        {"after a sign ca is hard", "\xB3" "Cn", "\\tamil cha"},
        {"commands", "\xB5\xB6\xB7\xB8", "\\rm \\old \\new \\grantham "},
        {"command ends at a control byte", "\\ab\nAn", "\\ab\nka"},
        {"command bytes are not translated", "\\An\xAA ", "\\An\xAA "},
        {"0xB3 in roman mode", "\xB4" "Cn\xB3" "Cn", "\\roman Cn\\tamil cha"},
        // A backslash in a roman passage is text, and a mode switch ends a
        // command: 0xB3 and 0xB4 are always written as switches.
        {"backslash in roman mode is text", "\xB4\\a\xB3 An", "\\roman \\a\\tamil  ka"},
        {"0xB3 after a backslash in roman mode", "\xB4" "\\x\xB3" "An An", "\\roman \\x\\tamil ka ka"},
        {"0xB3 ends a command", "\\x\xB3" "An", "\\x\\tamil ka"},
        {"0xB4 ends a command", "\\x\xB4" "An", "\\x\\roman An"},
        // The reader ends a roman passage at any spelling of the Tamil
        // switch, so such text cannot stand in one: its backslash is "?".
        {"literal \\tamil in roman mode", "\xB4" "a\\tamil x", "\\roman a?tamil x"},
        {"literal \\bt and \\(TAMIL) in roman mode", "\xB4\\bt\\(TAMIL)", "\\roman ?bt?(TAMIL)"},
        {"a switch's beginning is text", "\xB4\\Tami \\(TAMIL2\xB3" "An", "\\roman \\Tami \\(TAMIL2\\tamil ka"},
        {"literal \\tamil in a command stays", "\\x\\tamil", "\\x\\tamil"},
        {"0xB5 to 0xB8 in roman mode", "\xB4\xB5\xB6\xB7\xB8", "\\roman \xB5\xB6\xB7\xB8"},
    };
    testing::expect_cases(nelvi, cases);
}

// Glyph codes write nothing and leave the stop flag as it was ("AnaAn" gives "kaga"). Zero, high
// bytes, punctuation and the underscore are copied unchanged.
TEST(WriteNelvi, SignsAndPlainBytes) {
    const Case cases[] = {
        {"digits", "\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9", "@0@1@2@3@4@5@6@7@8@9"},
        {"pillaiyar suzhi", "\xAA", "@piLLaiyaar"},
        {"month, year, as above, om", "\xAB\xAC\xAD\xAE", "@maadham@varudam@mElpadi@Om"},
        {"sri and old ligatures", "\xAF\xB0\xB1\xB2", "sri@Naa@Raa@naa"},
        {"glyph codes write nothing", "YZabcdefghijklm", ""},
        {"glyph code between syllables", "AnaAn", "kaga"},
        {"zero byte", std::string_view("\0An", 3), std::string_view("\0ka", 3)},
        {"high bytes", "\x80\x9F\xB9\xC0\xFF", "\x80\x9F\xB9\xC0\xFF"},
        {"punctuation", "An.An", "ka.ka"},
        {"underscore is plain", "An_An", "ka_ka"},
        {"other consonants", "KnLnMnNnOnPnQnSnTnUnVnWnXn", "yaralavazhaLaRa@sashaSaHajaksha"},
        {"vowels", "nopqrstuvwxy", "aaaieeuooeEaioOow"},
    };
    testing::expect_cases(nelvi, cases);
}

TEST(WriteNelvi, MatchesThePlainReference) {
    testing::expect_reference_on_random_text(nelvi, true, 14);
}

TEST(WriteNelvi, EveryTextOfOneOrTwoBytesMatchesThePlainReference) {
    testing::expect_reference_on_every_short_text(nelvi, true);
}

auto convert = [](NelviState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_nelvi(s, i, o, l); };
auto end = [](NelviState& s, MutableByteSpan o) { return finish(s, o); };

// Each short text from the fixed seed 11 must give an empty result from first_split_difference.
// The input is printed in hex when it fails.
TEST(WriteNelvi, AnySplitGivesTheWholeOutput) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        std::string text = testing::random_writer_input(rng, rng() % 8);
        EXPECT_EQ(testing::first_split_difference(NelviState{}, text, convert, end), "") << to_hex(text);
    }
}

// Each 200-fragment text also checks that its one-call output stays within write_nelvi_max_output.
TEST(WriteNelvi, LongTextInRandomPiecesWithLittleRoom) {
    std::mt19937 rng(12);
    for (int round = 0; round < 100; ++round) {
        std::string text = testing::random_writer_input(rng, 200);
        std::string whole = nelvi(text);
        auto cuts = testing::random_cuts(text.size(), rng, rng() % 40);
        EXPECT_EQ(testing::convert_in_pieces(NelviState{}, text, cuts, convert, end, STEP_ROOM), whole);
        EXPECT_LE(whole.size(), write_nelvi_max_output(text.size()));
    }
}

// Each 0xAA writes "@piLLaiyaar", which is 11 bytes, so 100 of them give 1100 bytes, and
// write_nelvi_max_output(100) must be exactly that.
TEST(WriteNelvi, MaxOutputIsReached) {
    std::string text(100, '\xAA');
    EXPECT_EQ(nelvi(text).size(), write_nelvi_max_output(text.size()));
}

TEST(WriteNelvi, NeverWritesPastTheRoomAndCutsToAPrefix) {
    std::mt19937 rng(13);
    std::string long_tokens;
    // Zero to three 'n' codes come before each 0xAA and 0xB8, so the long sign and command outputs
    // start at shifting offsets against each room size.
    for (int i = 0; i < 12; ++i) long_tokens += std::string(static_cast<std::size_t>(i % 4), 'n') + "\xAA\xB8";
    std::string texts[] = {"\xAA" "AtPnAn wPn\xB4" "An\xB3" "CzCn\\abc AnRzAn\xB8", long_tokens,
                           testing::random_writer_input(rng, 30)};
    for (const std::string& text : texts) {
        std::string whole = nelvi(text);
        testing::expect_prefix_in_every_room(write_nelvi, text, whole, 16);
    }
}

}  // namespace
}  // namespace kaviron
