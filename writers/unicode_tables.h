#pragma once
// What letter code writes as UTF-8: the characters of each code, standing
// alone and as a syllable, in the tables the Unicode writer goes by; shared
// with the conversions that write Unicode straight from another source.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/letter_code.h"
#include "core/utf8.h"

namespace kaviron::unicode_text {

using utf8::Text;
using utf8::text_of;

// Consonant codes 'A' .. 'X'.
inline constexpr char32_t CONSONANT_CHARS[][3] = {
    /* A */ {0x0B95}, /* B */ {0x0B99}, /* C */ {0x0B9A}, /* D */ {0x0B9E}, /* E */ {0x0B9F}, /* F */ {0x0BA3},
    /* G */ {0x0BA4}, /* H */ {0x0BA8}, /* I */ {0x0BAA}, /* J */ {0x0BAE}, /* K */ {0x0BAF}, /* L */ {0x0BB0},
    /* M */ {0x0BB2}, /* N */ {0x0BB5}, /* O */ {0x0BB4}, /* P */ {0x0BB3}, /* Q */ {0x0BB1}, /* R */ {0x0BA9},
    /* S */ {0x0BB6}, /* T */ {0x0BB7}, /* U */ {0x0BB8}, /* V */ {0x0BB9}, /* W */ {0x0B9C},
    /* X */ {0x0B95, 0x0BCD, 0x0BB7},
};
static_assert(std::size(CONSONANT_CHARS) == LAST_CONSONANT - FIRST_CONSONANT + 1);

// Vowel codes 'n' .. 'y' and 'z': standing alone, and after a consonant.
inline constexpr char32_t VOWEL_CHARS[][2] = {
    /* n */ {0x0B85, 0},      /* o */ {0x0B86, 0x0BBE}, /* p */ {0x0B87, 0x0BBF}, /* q */ {0x0B88, 0x0BC0},
    /* r */ {0x0B89, 0x0BC1}, /* s */ {0x0B8A, 0x0BC2}, /* t */ {0x0B8E, 0x0BC6}, /* u */ {0x0B8F, 0x0BC7},
    /* v */ {0x0B90, 0x0BC8}, /* w */ {0x0B92, 0x0BCA}, /* x */ {0x0B93, 0x0BCB}, /* y */ {0x0B94, 0x0BCC},
    /* z */ {0x0B83, 0x0BCD},
};
static_assert(std::size(VOWEL_CHARS) == PULLI - FIRST_VOWEL + 1);

// Digit and sign codes 0xA0 .. 0xB2.
inline constexpr char32_t SIGN_CHARS[][4] = {
    /* 0xA0 */ {0x0BE6}, {0x0BE7}, {0x0BE8}, {0x0BE9}, {0x0BEA}, {0x0BEB}, {0x0BEC}, {0x0BED},
               {0x0BEE}, {0x0BEF},
    /* 0xAA */ {0x0B89},  // pillaiyar suzhi: no character of its own, drawn as u
    /* 0xAB */ {0x0BF4}, {0x0BF5}, {0x0BF8}, {0x0BD0},
    /* 0xAF */ {0x0BB8, 0x0BCD, 0x0BB0, 0x0BC0},
    /* 0xB0 */ {0x0BA3, 0x0BBE}, {0x0BB1, 0x0BBE}, {0x0BA9, 0x0BBE},
};
static_assert(std::size(SIGN_CHARS) == OLD_NAA - FIRST_DIGIT + 1);

// What each code does in Tamil mode.
enum Kind : std::uint8_t { COPY, TEXT, CONSONANT, COMMAND, SEPARATOR, TO_TAMIL, TO_ROMAN, NOTHING };

// An entry copied whole; `size` bytes of it count.
struct alignas(16) Chars {
    std::uint8_t bytes[15];
    std::uint8_t size;
};

constexpr Chars chars_of(const Text& a, const Text& b = {}) {
    Chars c{};
    for (std::size_t k = 0; k < a.size; ++k) c.bytes[c.size++] = a.bytes[k];
    for (std::size_t k = 0; k < b.size; ++k) c.bytes[c.size++] = b.bytes[k];
    return c;
}

struct TamilModeTables {
    std::array<Kind, 256> kind{};
    std::array<Text, 256> text{};       // for TEXT
    std::array<Text, 24> consonant{};
    std::array<Text, 13> sign{};        // after a consonant; 'n' writes nothing
    // For the run of plain text and syllables that make most of a text: each
    // code that is COPY or TEXT, and each consonant with each vowel code.
    std::array<bool, 256> simple{};
    std::array<Chars, 256> single{};
    std::array<std::array<Chars, 13>, 24> syllable{};
};

consteval TamilModeTables make_tables() {
    TamilModeTables t;
    for (int b = 0; b < 256; ++b) {
        auto c = static_cast<std::uint8_t>(b);
        t.text[c] = text_of(utf8::windows_1252(c));
        if (c >= 0x80) t.kind[c] = TEXT;
    }
    for (int c = FIRST_CONSONANT; c <= LAST_CONSONANT; ++c) {
        const char32_t* ch = CONSONANT_CHARS[c - FIRST_CONSONANT];
        t.kind[c] = CONSONANT;
        t.consonant[c - FIRST_CONSONANT] = text_of(ch[0], ch[1], ch[2]);
    }
    for (int c : {'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'}) {
        t.kind[c] = TEXT;
        t.text[c] = text_of(utf8::REPLACEMENT);
    }
    for (int c = FIRST_VOWEL; c <= PULLI; ++c) {
        t.kind[c] = TEXT;
        t.text[c] = text_of(VOWEL_CHARS[c - FIRST_VOWEL][0]);
        t.sign[c - FIRST_VOWEL] = text_of(VOWEL_CHARS[c - FIRST_VOWEL][1]);
    }
    for (int c = FIRST_DIGIT; c <= OLD_NAA; ++c) {
        const char32_t* ch = SIGN_CHARS[c - FIRST_DIGIT];
        t.text[c] = text_of(ch[0], ch[1], ch[2], ch[3]);
    }
    t.kind[BACKSLASH] = COMMAND;
    t.kind[UNDERSCORE] = SEPARATOR;
    t.kind[TAMIL_ON] = TO_TAMIL;
    t.kind[ROMAN_ON] = TO_ROMAN;
    for (int c = CMD_RM; c <= CMD_GRANTHAM; ++c) t.kind[c] = NOTHING;
    for (int c = 0; c < 256; ++c) {
        t.simple[c] = t.kind[c] == COPY || t.kind[c] == TEXT;
        t.single[c] = t.kind[c] == COPY ? Chars{{static_cast<std::uint8_t>(c)}, 1} : chars_of(t.text[c]);
    }
    for (std::size_t c = 0; c < 24; ++c) {
        for (std::size_t v = 0; v < 13; ++v) t.syllable[c][v] = chars_of(t.consonant[c], t.sign[v]);
    }
    return t;
}

inline constexpr TamilModeTables TABLES = make_tables();

}  // namespace kaviron::unicode_text
