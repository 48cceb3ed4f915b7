#pragma once
// The TSCII 1.7 bytes of the letter code: each consonant with every vowel,
// the independent vowels, digits and signs, and the characters outside the
// letter code that TSCII holds.  Shared by the TSCII writer and the
// converters that write TSCII straight from another encoding.
#include <cstdint>
#include <iterator>

#include "core/letter_code.h"

namespace kaviron::tscii_chart {

struct ConsonantBytes {
    std::uint8_t base;    // with the inherent a; 0: TSCII has no such letter
    std::uint8_t u[2];    // the u syllable (one byte, or two: consonant + sign)
    std::uint8_t uu[2];   // the uu syllable
    std::uint8_t pulli;   // with the pulli
};

// Consonant codes 'A' .. 'X'.
inline constexpr ConsonantBytes CONSONANT_BYTES[] = {
    /* A ka   */ {0xB8, {0xCC}, {0xDC}, 0xEC},
    /* B nga  */ {0xB9, {0x99}, {0x9B}, 0xED},
    /* C ca   */ {0xBA, {0xCD}, {0xDD}, 0xEE},
    /* D nya  */ {0xBB, {0x9A}, {0x9C}, 0xEF},
    /* E tta  */ {0xBC, {0xCE}, {0xDE}, 0xF0},
    /* F nna  */ {0xBD, {0xCF}, {0xDF}, 0xF1},
    /* G ta   */ {0xBE, {0xD0}, {0xE0}, 0xF2},
    /* H na   */ {0xBF, {0xD1}, {0xE1}, 0xF3},
    /* I pa   */ {0xC0, {0xD2}, {0xE2}, 0xF4},
    /* J ma   */ {0xC1, {0xD3}, {0xE3}, 0xF5},
    /* K ya   */ {0xC2, {0xD4}, {0xE4}, 0xF6},
    /* L ra   */ {0xC3, {0xD5}, {0xE5}, 0xF7},
    /* M la   */ {0xC4, {0xD6}, {0xE6}, 0xF8},
    /* N va   */ {0xC5, {0xD7}, {0xE7}, 0xF9},
    /* O zha  */ {0xC6, {0xD8}, {0xE8}, 0xFA},
    /* P lla  */ {0xC7, {0xD9}, {0xE9}, 0xFB},
    /* Q rra  */ {0xC8, {0xDA}, {0xEA}, 0xFC},
    /* R nnna */ {0xC9, {0xDB}, {0xEB}, 0xFD},
    /* S sha  */ {0x00, {0x00}, {0x00}, 0x00},
    /* T ssa  */ {0x84, {0x84, 0xA4}, {0x84, 0xA5}, 0x89},
    /* U sa   */ {0x85, {0x8A, 0xA4}, {0x8A, 0xA5}, 0x8A},
    /* V ha   */ {0x86, {0x8B, 0xA4}, {0x8B, 0xA5}, 0x8B},
    /* W ja   */ {0x83, {0x83, 0xA4}, {0x83, 0xA5}, 0x88},
    /* X ksha */ {0x87, {0x87, 0xA4}, {0x87, 0xA5}, 0x8C},
};
static_assert(std::size(CONSONANT_BYTES) == LAST_CONSONANT - FIRST_CONSONANT + 1);

// Vowel codes 'n' .. 'z': the byte standing alone, and the signs before and
// after the consonant byte (u, uu and the pulli come from CONSONANT_BYTES).
struct VowelBytes {
    std::uint8_t alone, before, after;
};
inline constexpr VowelBytes VOWEL_BYTES[] = {
    /* n a  */ {0xAB, 0, 0},       /* o aa */ {0xAC, 0, 0xA1},    /* p i  */ {0xFE, 0, 0xA2},
    /* q ii */ {0xAE, 0, 0xA3},    /* r u  */ {0xAF, 0, 0},       /* s uu */ {0xB0, 0, 0},
    /* t e  */ {0xB1, 0xA6, 0},    /* u ee */ {0xB2, 0xA7, 0},    /* v ai */ {0xB3, 0xA8, 0},
    /* w o  */ {0xB4, 0xA6, 0xA1}, /* x oo */ {0xB5, 0xA7, 0xA1}, /* y au */ {0xB6, 0xA6, 0xAA},
    /* z    */ {0xB7, 0, 0},
};
static_assert(std::size(VOWEL_BYTES) == PULLI - FIRST_VOWEL + 1);

// Digit and sign codes 0xA0 .. 0xB2: up to two bytes, or none (then "?" for the character).
struct SignBytes {
    std::uint8_t bytes[2];
    char16_t lost = 0;
};
inline constexpr SignBytes SIGN_BYTES[] = {
    /* 0xA0 */ {{0x80}}, {{0x81}}, {{0x8D}}, {{0x8E}}, {{0x8F}}, {{0x90}}, {{0x95}}, {{0x96}},
               {{0x97}}, {{0x98}},
    /* 0xAA */ {{0xAF}},  // pillaiyar suzhi, drawn as u
    /* 0xAB */ {{}, 0x0BF4}, {{}, 0x0BF5}, {{}, 0x0BF8}, {{}, 0x0BD0},
    /* 0xAF */ {{0x82}},
    /* 0xB0 */ {{0xBD, 0xA1}}, {{0xC8, 0xA1}}, {{0xC9, 0xA1}},
};
static_assert(std::size(SIGN_BYTES) == OLD_NAA - FIRST_DIGIT + 1);

// The TSCII byte of a character outside the letter code, or 0.
constexpr std::uint8_t tscii_of(char32_t c) noexcept {
    if (c >= 0x0BBE && c <= 0x0BC2) return static_cast<std::uint8_t>(0xA1 + (c - 0x0BBE));
    if (c >= 0x0BC6 && c <= 0x0BC8) return static_cast<std::uint8_t>(0xA6 + (c - 0x0BC6));
    if (c >= 0x0BF0 && c <= 0x0BF2) return static_cast<std::uint8_t>(0x9D + (c - 0x0BF0));
    switch (c) {
        case 0x0BD7: return 0xAA;
        case 0x00A0: return 0xA0;
        case 0x00A9: return 0xA9;
        case 0x00FF: return 0xFF;
        case 0x2018: return 0x91;
        case 0x2019: return 0x92;
        case 0x201C: return 0x93;
        case 0x201D: return 0x94;
        default: return 0;
    }
}

// Up to three bytes, copied as one word; size 0: TSCII has no such syllable.
struct Bytes {
    std::uint8_t bytes[3];
    std::uint8_t size;
};

// The consonant c with the vowel code v (a vowel, or z) after it.
constexpr Bytes syllable_bytes(LetterCode c, LetterCode v) noexcept {
    const ConsonantBytes& k = CONSONANT_BYTES[c - FIRST_CONSONANT];
    if (k.base == 0) return {};
    if (v == PULLI) return {{k.pulli}, 1};
    if (v == 'r' || v == 's') {
        const std::uint8_t* form = v == 'r' ? k.u : k.uu;
        return {{form[0], form[1]}, static_cast<std::uint8_t>(form[1] != 0 ? 2 : 1)};
    }
    if (c == 'E' && (v == 'p' || v == 'q')) return {{static_cast<std::uint8_t>(v == 'p' ? 0xCA : 0xCB)}, 1};  // ti, tii
    const VowelBytes& vb = VOWEL_BYTES[v - FIRST_VOWEL];
    Bytes b{};
    if (vb.before != 0) b.bytes[b.size++] = vb.before;
    b.bytes[b.size++] = k.base;
    if (vb.after != 0) b.bytes[b.size++] = vb.after;
    return b;
}

}  // namespace kaviron::tscii_chart
