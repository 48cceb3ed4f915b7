#pragma once
// The foreign-character mask as it was before its block loop was written,
// kept whole so that the differential test can hold the new one to every
// byte of the old one, counts and lines included.
#include "writers/foreign_mask.h"

#include "core/letter_code.h"
#include "core/utf8.h"

namespace kaviron::reference::foreign_mask {
namespace {

// The character a missing letter code stands for.
constexpr char32_t character_of(LetterCode c) noexcept {
    if (c >= FIRST_DIGIT && c < FIRST_DIGIT + 10) return 0x0BE6 + (c - FIRST_DIGIT);
    switch (c) {
        case MONTH_SIGN: return 0x0BF4;
        case YEAR_SIGN: return 0x0BF5;
        case AS_ABOVE_SIGN: return 0x0BF8;
        case OM_SIGN: return 0x0BD0;
        case 'S': return 0x0BB6;
        default: return utf8::REPLACEMENT;  // a glyph piece
    }
}

bool is_missing(const ForeignMaskState& s, std::uint8_t c) noexcept { return (s.missing[c >> 6] >> (c & 63)) & 1; }

}  // namespace

inline Progress mask_foreign_before(ForeignMaskState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::size_t i = 0;
    std::size_t w = 0;
    while (i < n && w < out.size()) {
        std::uint8_t c = p[i];
        if (s.drop_vowel) {
            s.drop_vowel = false;
            if (is_vowel(c) || c == PULLI) {
                ++i;
                continue;
            }
        }
        if (c == '\n') ++s.losses.line;
        if (c == TAMIL_ON || c == ROMAN_ON) s.in_command = false;
        if (c == TAMIL_ON) s.roman = false;
        else if (c == ROMAN_ON) s.roman = true;
        else if (s.roman && c >= 0xC2) {
            int len = utf8::well_formed_length(p + i, n - i, true);
            if (len < 0 && !last) break;
            if (len > 0) {
                const char32_t ch = utf8::decode(p + i, len);
                const std::string_view like = ascii_look_alike(ch);
                if (like.empty()) {
                    s.losses.lose(ch);
                    if (!s.losses.drop) out[w++] = '?';
                } else if (out.size() - w < like.size()) {
                    break;  // the look-alike goes whole into the next room
                } else {
                    s.losses.approximate(ch);
                    if (!s.losses.drop) {
                        for (char b : like) out[w++] = static_cast<std::uint8_t>(b);
                    }
                }
                i += static_cast<std::size_t>(len);
                continue;
            }
        } else if (!s.roman) {
            if (c == BACKSLASH) s.in_command = true;
            if (c <= 0x20) s.in_command = false;
            if (!s.in_command && is_missing(s, c)) {
                s.drop_vowel = is_consonant(c);
                s.losses.lose(character_of(c));
                if (!s.losses.drop) out[w++] = '?';
                ++i;
                continue;
            }
        }
        out[w++] = c;
        ++i;
    }
    return {i, w};
}

inline std::size_t finish_mask_foreign_before(ForeignMaskState& s, MutableByteSpan) noexcept {
    s.drop_vowel = false;
    return 0;
}

}  // namespace kaviron::reference::foreign_mask
