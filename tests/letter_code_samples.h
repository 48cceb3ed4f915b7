#pragma once
// Random letter code for the romanized writer tests, made of the fragments
// where the writers' rules meet: syllables, pulli runs, nasal + stop
// clusters, lla after e and o, signs, commands and mode switches.
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace kaviron::testing {

inline constexpr std::string_view WRITER_FRAGMENTS[] = {
    // syllables and consonants with the pulli
    "An", "Ao", "Cp", "Eq", "Gr", "Is", "Jt", "Ku", "Lv", "Mw", "Nx", "Oy", "Pn", "Qo", "Rp", "Sq", "Ur",
    "Xn", "Az", "Cz", "Ez", "Gz", "Iz", "Qz", "Rz", "Lz", "Tz",
    // independent vowels, the aytham, pulli runs, a consonant alone
    "n", "w", "t", "z", "zz", "Azz", "A", "AA",
    // nasals before their stops, the alveolar na before stops
    "BzAn", "DzCn", "FzEn", "HzGn", "HnGn", "BnAn", "RzAn", "RzCn", "RzIn", "RzRn", "Hn", "Rn",
    // lla + a after e, o, ii, uu
    "tPn", "wPn", "AtPn", "AwPn", "qPn", "sPn", "wtPn", "PnAn",
    // glyph codes, signs, commands and modes
    "Y", "a", "m", "\xA0", "\xA9", "\xAA", "\xAF", "\xB2", "\xB5", "\xB6", "\xB7", "\xB8",
    "\xB3", "\xB4", "\xB4" "An e\\x\xB3y " "\xB3", "\\abc ", "\\x\xB3" "An ", "\\q",
    // plain bytes
    " ", "  ", ".", "\n", "_", "@", std::string_view("\0", 1), "\x80", "\xC1", "\xFF",
};

inline std::string random_writer_input(std::mt19937& rng, std::size_t fragments) {
    std::string text;
    for (std::size_t i = 0; i < fragments; ++i) text += WRITER_FRAGMENTS[rng() % std::size(WRITER_FRAGMENTS)];
    return text;
}

}  // namespace kaviron::testing
