#pragma once
// Clean letter code made from fuzz bytes, for round trips: text that every
// writer writes and the matching reader reads back as it was.
#include <string>
#include <string_view>

#include "core/converter.h"
#include "core/letter_code.h"

namespace kaviron::fuzzing {

// Two bytes make one unit of clean letter code: a syllable, a consonant
// with the pulli, an independent vowel starting a word, or a blank.  Left
// out are the spellings a reader cannot tell apart from another: lla after
// a sign ending in e or o is read as the au length mark, and in Unicode
// ka, pulli, ssa is ksha, and sa or sha, pulli, ra, ii the sri ligature.
enum class Reader { Glyph, Unicode };

inline std::string clean_letter_code(ByteSpan data, Reader reader = Reader::Glyph) {
    std::string text;
    auto after = [&](std::string_view end) { return text.size() >= end.size() && text.ends_with(end); };
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        auto consonant = static_cast<char>(FIRST_CONSONANT + data[i] / 4 % (LAST_CONSONANT - FIRST_CONSONANT + 1));
        auto vowel = static_cast<char>(FIRST_VOWEL + data[i + 1] % (LAST_VOWEL - FIRST_VOWEL + 1));
        bool word_start = text.empty() || text.back() == ' ';
        switch (data[i] % 4) {
            case 0:
                if (consonant == 'P' && vowel == 'n' && (after("t") || after("w"))) break;
                if (reader == Reader::Unicode && ((consonant == 'T' && after("Az")) || (consonant == 'L' && vowel == 'q' && (after("Uz") || after("Sz"))))) break;
                text += {consonant, vowel};
                break;
            case 1:
                if (reader == Reader::Unicode && consonant == 'T' && after("Az")) break;
                text += {consonant, static_cast<char>(PULLI)};
                break;
            case 2:
                if (word_start) text += vowel;
                break;
            default:
                text += ' ';
        }
    }
    return text;
}

}  // namespace kaviron::fuzzing
