#pragma once
// The UTF-8 writer as it was before its fast loop was rewritten, kept whole
// so that the differential test can hold the new writer to every byte of
// the old one.
#include "writers/unicode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "core/utf8.h"

namespace kaviron::reference::unicode_writer {
namespace {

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

// The longest step: a consonant with its sign (or pulli), twelve bytes each
// at most, written through fixed-size copies of a whole Text, or one Chars.
inline constexpr std::size_t STEP = 2 * sizeof(Text::bytes) + sizeof(Chars);

inline void put(std::uint8_t*& w, const Text& t) noexcept {
    std::memcpy(w, t.bytes.data(), t.bytes.size());
    w += t.size;
}

// The consonant c with the vowel code v after it; returns whether v was used.
inline bool put_syllable(std::uint8_t*& w, LetterCode c, int v) noexcept {
    put(w, TABLES.consonant[c - FIRST_CONSONANT]);
    bool vowel = v >= FIRST_VOWEL && v <= PULLI;
    put(w, TABLES.sign[vowel ? v - FIRST_VOWEL : PULLI - FIRST_VOWEL]);
    return vowel;
}

}  // namespace

inline Progress write_unicode_before(UnicodeWriterState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::uint8_t* w = out.data();
    std::uint8_t* const end = out.data() + out.size();
    std::size_t i = 0;
    if (s.consonant != 0 && n != 0) {
        if (put_syllable(w, s.consonant, p[0])) i = 1;
        s.consonant = 0;
    }
    while (i < n && static_cast<std::size_t>(end - w) >= STEP) {
        if (!s.roman && !s.in_command && !s.after_switch) {
            // Plain text and whole syllables, as many codes as surely fit.
            const std::size_t stop = i + std::min(n - i, (static_cast<std::size_t>(end - w) - STEP) / sizeof(Text::bytes));
            while (i < stop) {
                const std::uint8_t c = p[i];
                const unsigned consonant = c - FIRST_CONSONANT;
                if (consonant < 24 && i + 1 < n && static_cast<unsigned>(p[i + 1] - FIRST_VOWEL) < 13) {
                    const Chars& syllable = TABLES.syllable[consonant][p[i + 1] - FIRST_VOWEL];
                    std::memcpy(w, &syllable, sizeof(Chars));
                    w += syllable.size;
                    i += 2;
                } else if (TABLES.simple[c]) {
                    std::memcpy(w, &TABLES.single[c], sizeof(Chars));
                    w += TABLES.single[c].size;
                    ++i;
                } else {
                    break;
                }
            }
            if (i == n || static_cast<std::size_t>(end - w) < STEP) break;
        }
        std::uint8_t c = p[i];
        if (s.after_switch) {
            s.after_switch = false;
            if (c == ' ') {
                ++i;
                continue;
            }
        }
        if (s.roman) {
            if (c < 0x80) {
                *w++ = c;
                ++i;
            } else if (c == TAMIL_ON) {
                s.roman = false;
                s.after_switch = s.command_blanks;
                ++i;
            } else if (c == ROMAN_ON || c == CMD_OLD || c == CMD_NEW) {
                ++i;
            } else {
                int len = utf8::well_formed_length(p + i, n - i, true);
                if (len < 0 && !last) break;  // the next piece may finish the character
                if (len > 0) {
                    for (int k = 0; k < len; ++k) *w++ = p[i + k] == FOREIGN_B3 ? 0xB3 : p[i + k];
                    i += static_cast<std::size_t>(len);
                } else {
                    put(w, TABLES.text[c]);
                    ++i;
                }
            }
            continue;
        }
        if (s.in_command) {
            if (c == TAMIL_ON || c == ROMAN_ON) {
                s.in_command = false;
                continue;  // handled below as a switch
            }
            if (c <= 0x20) s.in_command = false;
            if (c < 0x80) *w++ = c;
            else put(w, TABLES.text[c]);
            ++i;
            continue;
        }
        switch (TABLES.kind[c]) {
            case COPY: *w++ = c; ++i; break;
            case TEXT: put(w, TABLES.text[c]); ++i; break;
            case CONSONANT:
                if (i + 1 == n && !last) {
                    s.consonant = c;  // its vowel comes with the next piece
                    ++i;
                } else {
                    i += put_syllable(w, c, i + 1 < n ? p[i + 1] : -1) ? 2 : 1;
                }
                break;
            case COMMAND: s.in_command = true; *w++ = c; ++i; break;
            case SEPARATOR: ++i; break;
            case TO_TAMIL: s.after_switch = s.command_blanks; ++i; break;
            case TO_ROMAN: s.roman = true; s.after_switch = s.command_blanks; ++i; break;
            case NOTHING: ++i; break;
        }
    }
    return {i, static_cast<std::size_t>(w - out.data())};
}

inline std::size_t finish_write_unicode_before(UnicodeWriterState& s, MutableByteSpan out) noexcept {
    std::uint8_t* w = out.data();
    if (s.consonant != 0) put_syllable(w, s.consonant, -1);
    s = UnicodeWriterState{};
    return static_cast<std::size_t>(w - out.data());
}

inline std::size_t write_unicode_before(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(UnicodeWriterState{}, in, out,
                         [](UnicodeWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_unicode_before(s, i, o, l); },
                         [](UnicodeWriterState& s, MutableByteSpan o) { return finish_write_unicode_before(s, o); });
}

}  // namespace kaviron::reference::unicode_writer
