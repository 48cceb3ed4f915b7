#pragma once
// The charts in letter code: what each byte of TAM, TAB and Bamini gives a
// reader (BYTE_CODES).
#include <array>
#include <cstdint>
#include <iterator>

#include "core/letter_code.h"
#include "core/legacy/charts.h"
#include "core/legacy/letters.h"

namespace kaviron::legacy {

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
