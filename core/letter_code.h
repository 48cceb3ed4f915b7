#pragma once
// The letter code: one byte per Tamil letter sign; blanks, digits and other
// plain bytes stand for themselves, so ordinary text can sit beside Tamil.
#include <cstdint>

namespace kaviron {

using LetterCode = std::uint8_t;

// Consonants ka .. ksha are 'A' .. 'X'; vowels a .. au are 'n' .. 'y'.
inline constexpr LetterCode FIRST_CONSONANT = 'A';
inline constexpr LetterCode LAST_CONSONANT = 'X';
inline constexpr LetterCode FIRST_VOWEL = 'n';   // a, the inherent vowel
inline constexpr LetterCode LAST_VOWEL = 'y';    // au
inline constexpr LetterCode PULLI = 'z';         // aytham when it follows no consonant

inline constexpr LetterCode FIRST_DIGIT = 0xA0;  // Tamil digits 0xA0 .. 0xA9
inline constexpr LetterCode PILLAIYAR_SUZHI = 0xAA;
inline constexpr LetterCode MONTH_SIGN = 0xAB;
inline constexpr LetterCode YEAR_SIGN = 0xAC;
inline constexpr LetterCode AS_ABOVE_SIGN = 0xAD;
inline constexpr LetterCode OM_SIGN = 0xAE;
inline constexpr LetterCode SRI = 0xAF;
inline constexpr LetterCode OLD_NNAA = 0xB0;
inline constexpr LetterCode OLD_RRAA = 0xB1;
inline constexpr LetterCode OLD_NAA = 0xB2;

inline constexpr LetterCode TAMIL_ON = 0xB3;
inline constexpr LetterCode ROMAN_ON = 0xB4;
inline constexpr LetterCode CMD_RM = 0xB5;
inline constexpr LetterCode CMD_OLD = 0xB6;
inline constexpr LetterCode CMD_NEW = 0xB7;
inline constexpr LetterCode CMD_GRANTHAM = 0xB8;

// Characters that are neither Tamil nor ASCII (é, —, emoji, other scripts)
// cross the letter code as their UTF-8 bytes inside a roman passage
// (0xB4 ... 0xB3), where every converter copies bytes unchanged.  Only the
// byte 0xB3 would end the passage early, so a continuation byte 0xB3 is
// written as FOREIGN_B3 instead: 0xC0 never occurs in UTF-8, so the swap is
// unambiguous and keeps the length.  ó (C3 B3) is 0xB4 C3 C0 ... 0xB3.
// Writers to Unicode turn the bytes back into the character; writers to an
// 8-bit encoding that cannot hold it write "?" and count it.
inline constexpr std::uint8_t FOREIGN_B3 = 0xC0;

inline constexpr std::uint8_t BACKSLASH = 0x5C;
inline constexpr std::uint8_t UNDERSCORE = 0x5F;

// The letter test: 'A'..'Z' and 'a'..'z', nothing else, whatever the locale.
constexpr std::uint8_t is_letter(std::uint8_t b) noexcept {
    return static_cast<std::uint8_t>((b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A));
}

constexpr bool is_consonant(LetterCode c) noexcept { return c >= FIRST_CONSONANT && c <= LAST_CONSONANT; }
constexpr bool is_vowel(LetterCode c) noexcept { return c >= FIRST_VOWEL && c <= LAST_VOWEL; }
// Digit and sign codes 0xA0..0xB2, mode and command codes 0xB3..0xB8.
constexpr bool is_sign_code(LetterCode c) noexcept { return c >= 0xA0 && c <= 0xB8; }

}  // namespace kaviron
