#pragma once
// The Unicode characters of each letter code, as the TAM, TAB and Bamini
// charts spell them: the reader finds letter codes for the charts' cells
// through these, and the writer looks its bytes up in the same charts.
#include <cstddef>
#include <iterator>

#include "core/letter_code.h"

namespace kaviron::legacy {

// Consonant codes 'A' .. 'W' (ksha, 'X', is ka, pulli, ssa).
inline constexpr char32_t CONSONANT_CHARS[] = {
    /* A */ 0x0B95, 0x0B99, 0x0B9A, 0x0B9E, 0x0B9F, 0x0BA3, 0x0BA4, 0x0BA8, 0x0BAA, 0x0BAE, 0x0BAF, 0x0BB0,
    /* M */ 0x0BB2, 0x0BB5, 0x0BB4, 0x0BB3, 0x0BB1, 0x0BA9, 0x0BB6, 0x0BB7, 0x0BB8, 0x0BB9, 0x0B9C,
};
static_assert(std::size(CONSONANT_CHARS) == 'W' - FIRST_CONSONANT + 1);

// Vowel codes 'n' .. 'y' and 'z': standing alone, and as the sign after a
// consonant (none for the inherent a).
inline constexpr char32_t VOWEL_CHARS[][2] = {
    /* n */ {0x0B85, 0},      /* o */ {0x0B86, 0x0BBE}, /* p */ {0x0B87, 0x0BBF}, /* q */ {0x0B88, 0x0BC0},
    /* r */ {0x0B89, 0x0BC1}, /* s */ {0x0B8A, 0x0BC2}, /* t */ {0x0B8E, 0x0BC6}, /* u */ {0x0B8F, 0x0BC7},
    /* v */ {0x0B90, 0x0BC8}, /* w */ {0x0B92, 0x0BCA}, /* x */ {0x0B93, 0x0BCB}, /* y */ {0x0B94, 0x0BCC},
    /* z */ {0x0B83, 0x0BCD},
};
static_assert(std::size(VOWEL_CHARS) == PULLI - FIRST_VOWEL + 1);

inline constexpr char32_t PULLI_CHAR = 0x0BCD;

// Sign codes with a character of their own; the digits are U+0BE6 on.
inline constexpr struct {
    LetterCode code;
    char32_t ch;
} SIGN_CODE_CHARS[] = {{MONTH_SIGN, 0x0BF4}, {YEAR_SIGN, 0x0BF5}, {AS_ABOVE_SIGN, 0x0BF8}, {OM_SIGN, 0x0BD0}};

constexpr LetterCode consonant_code(char32_t c) {
    for (std::size_t k = 0; k < std::size(CONSONANT_CHARS); ++k)
        if (CONSONANT_CHARS[k] == c) return static_cast<LetterCode>(FIRST_CONSONANT + k);
    return 0;
}

// The vowel code of an independent vowel (or the aytham), column 0, or of a
// sign, column 1.
constexpr LetterCode vowel_code(char32_t c, int column) {
    for (std::size_t k = 0; k < std::size(VOWEL_CHARS); ++k)
        if (VOWEL_CHARS[k][column] == c && c != 0) return static_cast<LetterCode>(FIRST_VOWEL + k);
    return 0;
}

}  // namespace kaviron::legacy
