#pragma once
// The Tamil block U+0B80..U+0BFF as the letter code reads it: consonants,
// vowel signs (precomposed, or e/ee + aa and e + length mark in two parts),
// the pulli, independent vowels, the aytham, digits and signs.  FOREIGN marks
// the characters without a letter code (the numbers ten to thousand, the
// rupee sign, unassigned code points, ...), which cross the letter code as
// foreign characters.  Shared by the Unicode reader and the converters that
// read UTF-8 straight into another encoding.
#include <cstdint>
#include <iterator>

#include "core/letter_code.h"

namespace kaviron::unicode_chart {

enum Kind : std::uint8_t { FOREIGN, CONSONANT, SIGN, PULLI_SIGN, LENGTH_MARK, LETTER };

struct TamilChar {
    Kind kind;
    LetterCode code;
};

constexpr TamilChar F{FOREIGN, 0};
constexpr TamilChar P{PULLI_SIGN, 'z'};
constexpr TamilChar M{LENGTH_MARK, 'y'};
constexpr TamilChar C(char c) { return {CONSONANT, static_cast<LetterCode>(c)}; }
constexpr TamilChar S(char v) { return {SIGN, static_cast<LetterCode>(v)}; }
constexpr TamilChar L(int c) { return {LETTER, static_cast<LetterCode>(c)}; }

// U+0B80 .. U+0BFF.
inline constexpr TamilChar TAMIL_CHARS[] = {
    /* U+0B80 */ F, F, F, L('z'), F, L('n'), L('o'), L('p'), L('q'), L('r'), L('s'), F, F, F, L('t'), L('u'),
    /* U+0B90 */ L('v'), F, L('w'), L('x'), L('y'), C('A'), F, F, F, C('B'), C('C'), F, C('W'), F, C('D'), C('E'),
    /* U+0BA0 */ F, F, F, C('F'), C('G'), F, F, F, C('H'), C('R'), C('I'), F, F, F, C('J'), C('K'),
    /* U+0BB0 */ C('L'), C('Q'), C('M'), C('P'), C('O'), C('N'), C('S'), C('T'), C('U'), C('V'), F, F, F, F, S('o'), S('p'),
    /* U+0BC0 */ S('q'), S('r'), S('s'), F, F, F, S('t'), S('u'), S('v'), F, S('w'), S('x'), S('y'), P, F, F,
    /* U+0BD0 */ L(OM_SIGN), F, F, F, F, F, F, M, F, F, F, F, F, F, F, F,
    /* U+0BE0 */ F, F, F, F, F, F, L(0xA0), L(0xA1), L(0xA2), L(0xA3), L(0xA4), L(0xA5), L(0xA6), L(0xA7), L(0xA8), L(0xA9),
    /* U+0BF0 */ F, F, F, F, L(MONTH_SIGN), L(YEAR_SIGN), F, F, L(AS_ABOVE_SIGN), F, F, F, F, F, F, F,
};
static_assert(std::size(TAMIL_CHARS) == 128);

// Places in the block that the fast paths name: the signs that follow a
// consonant run from the aa sign to the pulli, the consonants from ka to ha
// (both with gaps), and the characters of the rules that join characters.
inline constexpr unsigned FIRST_SIGN = 0x3E, LAST_SIGN = 0x4D;
inline constexpr unsigned FIRST_CONSONANT_PLACE = 0x15, LAST_CONSONANT_PLACE = 0x39;
inline constexpr unsigned PLACE_KA = 0x15, PLACE_RA = 0x30, PLACE_SHA = 0x36, PLACE_SSA = 0x37, PLACE_SA = 0x38,
                          PLACE_AA = 0x3E, PLACE_LENGTH_MARK = 0x57;
static_assert(TAMIL_CHARS[FIRST_SIGN].kind == SIGN && TAMIL_CHARS[LAST_SIGN].kind == PULLI_SIGN);
static_assert(TAMIL_CHARS[FIRST_CONSONANT_PLACE].kind == CONSONANT && TAMIL_CHARS[LAST_CONSONANT_PLACE].kind == CONSONANT);
static_assert(TAMIL_CHARS[PLACE_KA].code == 'A' && TAMIL_CHARS[PLACE_RA].code == 'L' && TAMIL_CHARS[PLACE_SHA].code == 'S' &&
              TAMIL_CHARS[PLACE_SSA].code == 'T' && TAMIL_CHARS[PLACE_SA].code == 'U' && TAMIL_CHARS[PLACE_AA].code == 'o' &&
              TAMIL_CHARS[PLACE_LENGTH_MARK].kind == LENGTH_MARK);

}  // namespace kaviron::unicode_chart
