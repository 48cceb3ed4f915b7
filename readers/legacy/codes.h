#pragma once
// The charts in letter code: what each byte of TAM, TAB and Bamini gives a
// reader (BYTE_CODES), and the Unicode characters of each letter code, from
// which the writer looks its bytes up in the same charts.
#include <array>
#include <cstdint>
#include <iterator>

#include "core/letter_code.h"
#include "readers/legacy/charts.h"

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

// What a byte does, in the reader's terms.
enum class Act : std::uint8_t {
    Plain,       // an ASCII character, `code`
    Consonant,   // `code` with its inherent a, or with the sign waiting before it
    Syllable,    // `code` with the vowel `vowel` ('z': the pulli)
    Sign,        // the sign `vowel` after a consonant
    Prebase,     // the sign `vowel` ('t', 'u', 'v') before the next consonant
    Letter,      // the code `code`: an independent vowel, the aytham, sri, a sign code
    Foreign,     // a character without a letter code, `ch`
    Untrusted,   // nothing the text can be trusted for: U+FFFD, counted
    LengthMark,  // lla, or au's length mark after e + consonant or the vowel o
    Completion,  // lengthens a u syllable just before it to uu
    AaOrRa,      // the aa sign, or ra before the i, ii and pulli signs
};

struct ByteCode {
    Act act = Act::Untrusted;
    LetterCode code = 0;
    LetterCode vowel = 0;
    char32_t ch = 0;
};

consteval ByteCode byte_code(const Glyph& g) {
    if (!g.trusted) return {Act::Untrusted, 0, 0, 0xFFFD};
    if (g.role == Role::LengthMark) return {Act::LengthMark, 'P', 'n', 0};
    if (g.role == Role::Completion) return {Act::Completion, 0, 's', g.chars[0]};
    if (g.role == Role::AaOrRa) return {Act::AaOrRa, 'L', 'o', 0};
    const char32_t* c = g.chars;
    if (g.size == 1 && c[0] < 0x80) return {Act::Plain, static_cast<LetterCode>(c[0]), 0, 0};
    if (g.kind == Kind::Prebase) return {Act::Prebase, 0, vowel_code(c[0], 1), 0};
    if (g.kind == Kind::Sign) return {Act::Sign, 0, vowel_code(c[0], 1), 0};
    for (const auto& s : SIGN_CODE_CHARS)
        if (g.size == 1 && c[0] == s.ch) return {Act::Letter, s.code, 0, 0};
    if (g.size == 4 && c[0] == 0x0BB8 && c[1] == PULLI_CHAR && c[2] == 0x0BB0 && c[3] == 0x0BC0) return {Act::Letter, SRI, 0, 0};
    if (g.size == 1 && vowel_code(c[0], 0) != 0) return {Act::Letter, vowel_code(c[0], 0), 0, 0};
    // A consonant, maybe ksha, and maybe a sign.
    std::size_t at = 0;
    LetterCode consonant = consonant_code(c[0]);
    if (consonant == 'A' && g.size >= 3 && c[1] == PULLI_CHAR && c[2] == CONSONANT_CHARS['T' - 'A']) {
        consonant = 'X';
        at = 2;
    }
    if (consonant != 0 && at + 1 == g.size) return {Act::Consonant, consonant, 'n', 0};
    if (consonant != 0 && at + 2 == g.size && vowel_code(c[at + 1], 1) != 0)
        return {Act::Syllable, consonant, vowel_code(c[at + 1], 1), 0};
    if (g.size == 1) return {Act::Foreign, 0, 0, c[0]};
    throw "a chart cell that is no letter, syllable, sign or single character";
}

consteval std::array<ByteCode, 256> make_byte_codes(Encoding e) {
    std::array<ByteCode, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = byte_code(glyph_at(e, static_cast<std::uint8_t>(b)));
    return t;
}

inline constexpr std::array<ByteCode, 256> BYTE_CODES[ENCODINGS] = {
    make_byte_codes(Encoding::Tam), make_byte_codes(Encoding::Tab), make_byte_codes(Encoding::Bamini)};

}  // namespace kaviron::legacy
