#include <gtest/gtest.h>

#include <random>

#include "converter_testing.h"
#include "letter_code_samples.h"
#include "romanized_writer_reference.h"
#include "writers/madurai.h"

namespace kaviron {
namespace {

using testing::to_hex;

std::string madurai(std::string_view codes) {
    std::string out(write_madurai_max_output(codes.size()), '\0');
    std::size_t n = write_madurai(testing::bytes_of(codes),
                                  MutableByteSpan(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
    out.resize(n);
    return out;
}

struct Case {
    const char* name;
    std::string_view in;
    std::string_view out;
};

void check(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        EXPECT_EQ(madurai(c->in), c->out) << to_hex(c->in);
    }
}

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
    check(std::begin(cases), std::end(cases));
}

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
    check(std::begin(cases), std::end(cases));
}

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
        {"signs", "\xA9\xAA\xAF\xB2", "@9@piLLaiyaarsri@naa"},
        {"plain bytes", std::string_view("\0\x80\xFF", 3), std::string_view("\0\x80\xFF", 3)},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(WriteMadurai, MatchesThePlainReference) {
    std::mt19937 rng(24);
    for (int round = 0; round < 2000; ++round) {
        std::string text = testing::random_writer_input(rng, rng() % 12);
        // Now and then any byte at all, letters most often.
        for (std::size_t k = rng() % 4; k > 0; --k) {
            std::uint8_t b = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() % 256 : 'A' + rng() % 58);
            text.insert(rng() % (text.size() + 1), 1, static_cast<char>(b));
        }
        EXPECT_EQ(madurai(text), testing::reference_romanized(text, false)) << to_hex(text);
    }
}

TEST(WriteMadurai, EveryTextOfOneOrTwoBytesMatchesThePlainReference) {
    for (int a = 0; a < 256; ++a) {
        std::string text(1, static_cast<char>(a));
        ASSERT_EQ(madurai(text), testing::reference_romanized(text, false)) << to_hex(text);
        for (int b = 0; b < 256; ++b) {
            text = {static_cast<char>(a), static_cast<char>(b)};
            ASSERT_EQ(madurai(text), testing::reference_romanized(text, false)) << to_hex(text);
        }
    }
}

auto convert = [](MaduraiState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_madurai(s, i, o, l); };
auto end = [](MaduraiState& s, MutableByteSpan o) { return finish(s, o); };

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
    for (std::size_t room = 0; room <= whole.size() + 2; ++room) {
        std::string out(room + 16, '\x5A');
        std::size_t n = write_madurai(testing::bytes_of(text),
                                      MutableByteSpan(reinterpret_cast<std::uint8_t*>(out.data()), room));
        EXPECT_EQ(n, std::min(room, whole.size()));
        EXPECT_EQ(out.substr(0, n), whole.substr(0, n));
        EXPECT_EQ(out.substr(room), std::string(16, '\x5A')) << "wrote past the room " << room;
    }
}

}  // namespace
}  // namespace kaviron
