/*
 * Checks the letter-code byte classifiers: is_letter against all 256 byte values and at the edges
 * of both ASCII letter ranges, and the consonant, vowel and sign-code predicates on codes just
 * inside and outside their ranges.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "core/letter_code.h"

namespace kaviron {
namespace {

TEST(IsLetter, OnlyTheAsciiLettersWhateverTheLocale) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const bool ascii_letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        // The expected value is exactly 1 or 0, so is_letter must return those two values and not
        // just any nonzero truth.
        EXPECT_EQ(is_letter(static_cast<std::uint8_t>(b)), ascii_letter ? 1 : 0);
    }
    // The neighbours of the two ranges, and bytes above 0x7F.
    for (std::uint8_t b : {0x40, 0x5B, 0x60, 0x7B, 0x20, 0x30, 0x39, 0x80, 0xC1, 0xFF}) {
        EXPECT_EQ(is_letter(b), 0) << int{b};
    }
    for (std::uint8_t b : {'A', 'Z', 'a', 'z'}) EXPECT_EQ(is_letter(b), 1) << int{b};
}

TEST(LetterCode, ClassesMatchTheirCodes) {
    EXPECT_TRUE(is_consonant('A') && is_consonant('X'));
    EXPECT_FALSE(is_consonant('Y') || is_consonant('Z') || is_consonant('@'));
    EXPECT_TRUE(is_vowel('n') && is_vowel('y'));
    EXPECT_FALSE(is_vowel('m') || is_vowel(PULLI));
    EXPECT_TRUE(is_sign_code(FIRST_DIGIT) && is_sign_code(CMD_GRANTHAM));
    EXPECT_FALSE(is_sign_code(0x9F) || is_sign_code(0xB9));
}

}  // namespace
}  // namespace kaviron
