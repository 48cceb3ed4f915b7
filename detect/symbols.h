#pragma once
// The alphabets the detection models read, each below 128 symbols so that
// four of them and an order fit one 32-bit n-gram key.
//
// Readings (the text as a reader turns it into Unicode) are scored by
// character: every Tamil letter, vowel sign and the pulli its own symbol;
// ASCII letters folded to lower case, every ASCII punctuation mark its own
// symbol, digits as one, blanks as one.  Spellings (romanized text, scored
// as the bytes the user typed, case and all) keep printable ASCII as itself.
// Line feeds are NEWLINE and carriage returns are skipped, so CR LF text
// scores as LF text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace kaviron::detection {

using Symbol = std::uint8_t;

inline constexpr Symbol NO_SYMBOL = 0;    // nothing to score (a carriage return)
inline constexpr Symbol CONTROL = 1;      // a control byte other than tab, LF, CR, FF
inline constexpr Symbol REPLACEMENT = 2;  // U+FFFD: a byte the reader had no letter for
inline constexpr Symbol OTHER = 3;        // any other character, or a byte >= 0x80 in a spelling
inline constexpr Symbol TAMIL_SIGN = 4;   // Tamil digits, numerals and signs
inline constexpr Symbol DIGIT = 5;        // ASCII 0-9
inline constexpr Symbol NEWLINE = 6;
inline constexpr Symbol BLANK = 7;              // space, tab, form feed
inline constexpr Symbol FIRST_PUNCTUATION = 8;  // ! " # ... ~ in ASCII order, digits and letters left out
inline constexpr Symbol FIRST_LATIN = 40;       // a .. z
inline constexpr Symbol FIRST_TAMIL = 66;       // the letters of TAMIL_LETTERS, in order
inline constexpr unsigned SYMBOL_COUNT = 128;

// Tamil code points that are letters, vowel signs or the pulli.
inline constexpr char32_t TAMIL_LETTERS[] = {
    0x0B83,                                                          // aytham
    0x0B85, 0x0B86, 0x0B87, 0x0B88, 0x0B89, 0x0B8A, 0x0B8E, 0x0B8F,  // a .. ee
    0x0B90, 0x0B92, 0x0B93, 0x0B94,                                  // ai .. au
    0x0B95, 0x0B99, 0x0B9A, 0x0B9C, 0x0B9E, 0x0B9F, 0x0BA3, 0x0BA4,  // ka .. ta
    0x0BA8, 0x0BA9, 0x0BAA, 0x0BAE, 0x0BAF, 0x0BB0, 0x0BB1, 0x0BB2,  // na .. la
    0x0BB3, 0x0BB4, 0x0BB5, 0x0BB6, 0x0BB7, 0x0BB8, 0x0BB9,          // lla .. ha
    0x0BBE, 0x0BBF, 0x0BC0, 0x0BC1, 0x0BC2, 0x0BC6, 0x0BC7, 0x0BC8,  // signs aa .. ai
    0x0BCA, 0x0BCB, 0x0BCC, 0x0BCD, 0x0BD7,                          // o .. au, pulli, au length mark
};
static_assert(FIRST_TAMIL + std::size(TAMIL_LETTERS) <= SYMBOL_COUNT);

constexpr bool is_tamil_letter_symbol(Symbol s) noexcept { return s >= FIRST_TAMIL; }

// Symbols of ASCII, for readings (letters folded) and spellings (bytes kept).
constexpr std::array<Symbol, 128> ascii_symbols(bool fold_letters) {
    std::array<Symbol, 128> t{};
    Symbol punctuation = FIRST_PUNCTUATION;
    auto symbol_of = [&](unsigned c) -> Symbol {
        if (c == '\n') return NEWLINE;
        if (c == '\r') return NO_SYMBOL;
        if (c == ' ' || c == '\t' || c == '\f') return BLANK;
        if (c < 0x20 || c == 0x7F) return CONTROL;
        if (c >= '0' && c <= '9') return DIGIT;
        if (!fold_letters) return static_cast<Symbol>(c);
        if (c >= 'a' && c <= 'z') return static_cast<Symbol>(FIRST_LATIN + c - 'a');
        if (c >= 'A' && c <= 'Z') return static_cast<Symbol>(FIRST_LATIN + c - 'A');
        return punctuation++;
    };
    for (unsigned c = 0; c < 128; ++c) t[c] = symbol_of(c);
    return t;
}
inline constexpr std::array<Symbol, 128> READING_ASCII = ascii_symbols(true);
inline constexpr std::array<Symbol, 128> SPELLING_ASCII = ascii_symbols(false);
static_assert(READING_ASCII['~'] == FIRST_LATIN - 1, "32 punctuation marks fill the gap before the letters");
static_assert(SPELLING_ASCII['!'] > BLANK, "printable ASCII keeps clear of the class symbols");

constexpr std::array<Symbol, 128> tamil_block_symbols() {
    std::array<Symbol, 128> t{};
    t.fill(TAMIL_SIGN);
    for (std::size_t i = 0; i < std::size(TAMIL_LETTERS); ++i)
        t[TAMIL_LETTERS[i] - 0x0B80] = static_cast<Symbol>(FIRST_TAMIL + i);
    return t;
}
inline constexpr std::array<Symbol, 128> TAMIL_BLOCK = tamil_block_symbols();

constexpr Symbol reading_symbol(char32_t c) noexcept {
    if (c < 0x80) return READING_ASCII[c];
    if (c >= 0x0B80 && c <= 0x0BFF) return TAMIL_BLOCK[c - 0x0B80];
    return c == 0xFFFD ? REPLACEMENT : OTHER;
}

constexpr Symbol spelling_symbol(std::uint8_t b) noexcept { return b < 0x80 ? SPELLING_ASCII[b] : OTHER; }

}  // namespace kaviron::detection
