// Letter code -> romanized text -> letter code, for both writers and the one
// reader.  Words are made of syllables (a consonant with a vowel or the
// pulli), an independent vowel may open a word, and blanks separate words.
// A word comes back unchanged unless it holds one of the spellings listed
// in EXCEPTIONS, where the scheme itself cannot tell two letter codes apart.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "converter_testing.h"
#include "readers/romanized.h"
#include "writers/madurai.h"
#include "writers/nelvi.h"

namespace kaviron {
namespace {

using testing::to_hex;

enum Scheme : unsigned { NELVI = 1, MADURAI = 2, BOTH = 3 };

std::string write(Scheme scheme, std::string_view codes) {
    std::string out(write_nelvi_max_output(codes.size()), '\0');
    MutableByteSpan o(reinterpret_cast<std::uint8_t*>(out.data()), out.size());
    out.resize(scheme == NELVI ? write_nelvi(testing::bytes_of(codes), o) : write_madurai(testing::bytes_of(codes), o));
    return out;
}

std::string read(std::string_view text) {
    std::string out(read_romanized_max_output(text.size()), '\0');
    out.resize(read_romanized(testing::bytes_of(text),
                              MutableByteSpan(reinterpret_cast<std::uint8_t*>(out.data()), out.size())));
    return out;
}

std::string round_trip(Scheme scheme, std::string_view codes) { return read(write(scheme, codes)); }

// A word that holds one of these patterns (regular expressions over the
// letter code of one word, ^ its start) may come back changed.
struct Exception {
    const char* name;
    unsigned schemes;
    const char* pattern;
    const char* reason;
    const char* example;    // a word with the pattern
    const char* read_back;  // what the reader makes of its romanized form
};

const Exception EXCEPTIONS[] = {
    // Tokens that run together into a longer token of the reader.
    {"ka pulli ssa", BOTH, "AzT", "\"k\" + \"sh\" is \"ksh\", the ksha", "AzTn", "Xn"},
    {"tta pulli ra", BOTH, "EzL", "\"t\" + \"r\" is \"tr\", rra pulli rra", "NnEzLn", "NnQzQn"},
    {"tta pulli ta", BOTH, "EzG", "\"t\" + \"th\" is \"tth\", ta pulli ta", "NnEzGn", "NnGzGn"},
    {"sa pulli ha", BOTH, "UzV", "\"S\" + \"H\" is \"SH\", the ssa", "UzVn", "Tn"},
    {"ra pulli ksha", BOTH, "LzX|LzAzX",
     "\"r\" + \"ksh\" and \"rk\" + \"ksh\" begin with \"rk\" or \"rkk\", ra pulli ka pulli ka", "NnLzXn",
     "NnLzAzTn"},
    {"ra pulli stop pulli, at the end", BOTH, "Lz[ACEGI]z$",
     "\"rk\", \"rch\", \"rt\", \"rth\", \"rp\" double the stop; the reader's cluster cap takes the second "
     "one back before the next code, but not at the end of the text", "NnLzAz", "NnLzAzAz"},
    {"nna pulli na", BOTH, "Fz([HR]|B.A|D.C|F.E)",
     "\"N\" + \"n\" is \"Nn\", the alveolar na (Nelvi also writes a nasal before its stop \"n\")", "NnFzRn",
     "NnRn"},
    {"sa or ssa, pulli, ra, i", BOTH, "[TU]zLp", "\"Sri\" and \"shri\" are the sri sign", "UzLp", "\xAF"},
    {"verb endings", BOTH, "ApLo([HKLPR]|B.A|D.C|F.E)|ApLnGr|ApLu([HR]|B.A|D.C|F.E)",
     "\"kiraan\", \"kiradhu\", \"kirEn\" ... are read as verb endings, always with rra (and \"kiraa\" + "
     "\"nN\" begins with \"kiraan\")", "IoApLoRz", "IoApQoRz"},
    {"alveolar na pulli, inside a word", BOTH, ".Rz([A-GLTWX]|KzW)",
     "the alveolar na inside a word is \"n\" (Nelvi: \"n_\" before ka, ca, tta, ta, and the reader keeps the "
     "\"_\"), which with the next consonants spells a cluster (\"ng\", \"nN\", \"nr\", \"nj\", \"nyj\", \"nsh\")",
     "NnRzWn", "NnDzWn"},
    // The reader's own rule.
    {"three pulli consonants", BOTH, "([A-X]z){3}",
     "the reader caps a cluster at two consonants with the pulli before the next consonant", "nAzAzAzAn",
     "nAzAzAn"},

    // Nelvi's word rules write one spelling for two letter codes.
    {"e, lla, a", NELVI, "tPn", "e + lla + a is written \"au\"", "AtPn", "Ay"},
    {"word-initial o, lla, a", NELVI, "^wPn", "o + lla + a at the start of a word is written \"au\"", "wPn", "y"},
    {"nasal, vowel, its stop", NELVI, "B[n-y]A|D[n-y]C|F[n-y]E|.H[n-y]G",
     "a nasal is written \"n\" whenever the code after next is its own stop, vowel or not", "AnHnGn", "AnRnGn"},
    {"word-initial dental na pulli", NELVI, "^Hz([A-FLTWX]|KzW)",
     "the dental na at the start of a word is \"n\", which with the next consonant spells a cluster", "HzLn",
     "HzQn"},
    {"word-initial ca pulli ra i", NELVI, "^CzL[pq]",
     "ca at the start of a word is \"s\", and \"sri\" and \"sree\" are the sri sign", "CzLq", "\xAF"},

    // Madurai has one spelling for both na.
    {"word-initial alveolar na", MADURAI, "^R",
     "Madurai writes every alveolar na as \"n\", which the reader takes as the dental na at the start of a word",
     "Rn", "Hn"},
};

bool excepted(Scheme scheme, const std::string& word) {
    static const std::vector<std::regex> patterns = [] {
        std::vector<std::regex> compiled;
        for (const Exception& e : EXCEPTIONS) compiled.emplace_back(e.pattern);
        return compiled;
    }();
    for (std::size_t i = 0; i < std::size(EXCEPTIONS); ++i) {
        if ((EXCEPTIONS[i].schemes & scheme) && std::regex_search(word, patterns[i])) return true;
    }
    return false;
}

// Each word of `codes` (blanks between words) comes back unchanged or is excepted.
std::string first_unexplained(Scheme scheme, const std::string& codes) {
    std::string back = round_trip(scheme, codes);
    std::vector<std::string> in, out;
    auto split = [&](const std::string& text, std::vector<std::string>& words) {
        std::size_t start = 0;
        for (std::size_t blank; (blank = text.find(' ', start)) != std::string::npos; start = blank + 1) {
            words.push_back(text.substr(start, blank - start));
        }
        words.push_back(text.substr(start));
    };
    split(codes, in);
    split(back, out);
    if (in.size() != out.size()) return codes + " -> " + back + " (words lost or gained)";
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != out[i] && !excepted(scheme, in[i])) {
            return in[i] + " -> " + write(scheme, in[i]) + " -> " + out[i];
        }
    }
    return {};
}

class RomanizedRoundTrip : public ::testing::TestWithParam<Scheme> {};

TEST_P(RomanizedRoundTrip, EveryExceptionIsRealAndAsListed) {
    for (const Exception& e : EXCEPTIONS) {
        if (!(e.schemes & GetParam())) continue;
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(std::regex_search(e.example, std::regex(e.pattern)));
        EXPECT_EQ(round_trip(GetParam(), e.example), e.read_back) << write(GetParam(), e.example);
    }
}

// Every word of one or two syllables, or an independent vowel and a
// syllable, at the start of a word and after a syllable.
TEST_P(RomanizedRoundTrip, AllShortWords) {
    std::vector<std::string> syllables;
    for (char c = 'A'; c <= 'X'; ++c) {
        for (char v = 'n'; v <= 'z'; ++v) syllables.push_back({c, v});
    }
    std::vector<std::string> words;
    for (const std::string& a : syllables) {
        words.push_back(a);
        for (const std::string& b : syllables) words.push_back(a + b);
    }
    for (char v = 'n'; v <= 'y'; ++v) {
        words.push_back(std::string{v});
        for (const std::string& a : syllables) words.push_back(v + a);
    }
    for (const std::string& w : words) {
        for (std::string before : {"", "An"}) {
            if (!before.empty() && w[0] >= 'n') continue;  // a vowel sign, not a word of its own
            const std::string word = before + w;
            if (round_trip(GetParam(), word) == word) continue;
            ASSERT_TRUE(excepted(GetParam(), word))
                << word << " -> " << write(GetParam(), word) << " -> " << round_trip(GetParam(), word);
        }
    }
}

std::string random_word(std::mt19937& rng) {
    std::string word;
    if (rng() % 4 == 0) word += static_cast<char>('n' + rng() % 12);
    for (std::size_t k = 1 + rng() % 5; k > 0; --k) {
        word += static_cast<char>('A' + rng() % 24);
        word += rng() % 3 == 0 ? 'z' : static_cast<char>('n' + rng() % 12);
    }
    return word;
}

TEST_P(RomanizedRoundTrip, RandomTexts) {
    std::mt19937 rng(31);
    for (int round = 0; round < 3000; ++round) {
        std::string text = random_word(rng);
        for (std::size_t k = rng() % 6; k > 0; --k) text += ' ' + random_word(rng);
        EXPECT_EQ(first_unexplained(GetParam(), text), "") << text;
    }
}

INSTANTIATE_TEST_SUITE_P(BothSchemes, RomanizedRoundTrip, ::testing::Values(NELVI, MADURAI),
                         [](const auto& param) { return param.param == NELVI ? "Nelvi" : "Madurai"; });

}  // namespace
}  // namespace kaviron
