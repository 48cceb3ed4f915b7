// The romanized writers on real text: the corpus in letter code is nearly all
// consonant + vowel and consonant + pulli pairs, which the writers take two
// codes at a time, so it is held to the plain reference whole, and to the
// whole output when cut into pieces written with little room.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "chain_testing.h"
#include "converter_testing.h"
#include "readers/unicode.h"
#include "romanized_writer_reference.h"
#include "writers/madurai.h"
#include "writers/nelvi.h"

namespace kaviron {
namespace {

std::string corpus_codes() {
    std::string text;
    for (const std::string& line : testing::corpus_lines()) text += line + "\n";
    return testing::one_call(read_unicode, text, read_unicode_max_output(text.size()));
}

template <class State, class Convert, class Finish, class Whole>
void expect_corpus_like_reference(bool nelvi, Convert convert, Finish finish, Whole whole_of) {
    const std::string codes = corpus_codes();
    ASSERT_GT(codes.size(), 10000u);
    const std::string whole = whole_of(codes);
    ASSERT_EQ(whole, testing::reference_romanized(codes, nelvi));

    std::mt19937 rng(20261213);
    for (int round = 0; round < 40; ++round) {
        const std::size_t size = 1 + rng() % 4000;
        const std::size_t from = rng() % (codes.size() - size);
        const std::string part = codes.substr(from, size);
        const auto cuts = testing::random_cuts(part.size(), rng, 1 + rng() % 30);
        const std::size_t room = STEP_ROOM + rng() % (round % 2 == 0 ? 16 : 1024);
        EXPECT_EQ(testing::convert_in_pieces(State{}, part, cuts, convert, finish, room),
                  testing::reference_romanized(part, nelvi))
            << "round " << round << ", room " << room << ": " << testing::to_hex(part);
    }
}

TEST(RomanizedWritersOnTheCorpus, NelviMatchesThePlainReference) {
    expect_corpus_like_reference<NelviState>(
        true, [](NelviState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_nelvi(s, i, o, l); },
        [](NelviState& s, MutableByteSpan o) { return finish(s, o); },
        [](const std::string& codes) {
            return testing::one_call(write_nelvi, codes, write_nelvi_max_output(codes.size()));
        });
}

TEST(RomanizedWritersOnTheCorpus, MaduraiMatchesThePlainReference) {
    expect_corpus_like_reference<MaduraiState>(
        false, [](MaduraiState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_madurai(s, i, o, l); },
        [](MaduraiState& s, MutableByteSpan o) { return finish(s, o); },
        [](const std::string& codes) {
            return testing::one_call(write_madurai, codes, write_madurai_max_output(codes.size()));
        });
}

}  // namespace
}  // namespace kaviron
