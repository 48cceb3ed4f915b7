#pragma once
// UTF-8 pieces shared by the Unicode and TSCII converters: which bytes may
// follow a lead byte, encoding a code point, reading a foreign character
// back out of letter code, and the Windows-1252 reading of a single byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/letter_code.h"

namespace kaviron::utf8 {

inline constexpr char32_t REPLACEMENT = 0xFFFD;

// Length of the sequence that a lead byte opens; 0 for continuation bytes
// and for C0, C1, F5..FF, which open none.
constexpr std::size_t sequence_length(std::uint8_t lead) noexcept {
    if (lead < 0x80) return 1;
    if (lead < 0xC2) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF5) return 4;
    return 0;
}

// The second byte is narrower after E0, ED, F0 and F4, which refuses
// overlong forms, surrogates and values above U+10FFFF.
constexpr bool second_byte_fits(std::uint8_t lead, std::uint8_t b) noexcept {
    switch (lead) {
        case 0xE0: return b >= 0xA0 && b <= 0xBF;
        case 0xED: return b >= 0x80 && b <= 0x9F;
        case 0xF0: return b >= 0x90 && b <= 0xBF;
        case 0xF4: return b >= 0x80 && b <= 0x8F;
        default: return b >= 0x80 && b <= 0xBF;
    }
}

constexpr bool is_continuation(std::uint8_t b) noexcept { return (b & 0xC0) == 0x80; }

// How many bytes of `p` (n available) form a well-formed sequence:
//   > 0  the length of a whole, well-formed sequence;
//   0    not well-formed: the first byte opens no sequence or a later byte breaks it;
//   < 0  the n bytes are a well-formed beginning that more bytes may finish.
// With `foreign` set the bytes are letter code, where FOREIGN_B3 stands for
// the continuation byte 0xB3.
constexpr int well_formed_length(const std::uint8_t* p, std::size_t n, bool foreign = false) noexcept {
    std::size_t len = sequence_length(p[0]);
    if (len == 0) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if (k == n) return -1;
        std::uint8_t b = p[k];
        if (foreign && b == FOREIGN_B3) b = 0xB3;
        if (k == 1 ? !second_byte_fits(p[0], b) : !is_continuation(b)) return 0;
    }
    return static_cast<int>(len);
}

// The code point of a well-formed sequence of `len` bytes (FOREIGN_B3 read as 0xB3).
constexpr char32_t decode(const std::uint8_t* p, int len) noexcept {
    if (len == 1) return p[0];
    char32_t c = p[0] & (0x7F >> len);
    for (int k = 1; k < len; ++k) c = (c << 6) | ((p[k] == FOREIGN_B3 ? 0xB3 : p[k]) & 0x3F);
    return c;
}

// Writes c as UTF-8 to out (room for 4) and returns the length.
constexpr std::size_t encode(char32_t c, std::uint8_t* out) noexcept {
    if (c < 0x80) {
        out[0] = static_cast<std::uint8_t>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
        out[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
        out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<std::uint8_t>(0xF0 | (c >> 18));
    out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 4;
}

// Windows-1252 for 0x80..0x9F; 0xA0..0xFF are U+00A0..U+00FF.  The five
// bytes Windows leaves undefined read as the C1 control of the same value,
// as Windows itself converts them.
inline constexpr char16_t WINDOWS_1252_80[] = {
    /* 0x80 */ 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    /* 0x90 */ 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
static_assert(std::size(WINDOWS_1252_80) == 32);

constexpr char32_t windows_1252(std::uint8_t b) noexcept {
    return b >= 0x80 && b < 0xA0 ? WINDOWS_1252_80[b - 0x80] : char32_t{b};
}

// A short UTF-8 text built at compile time, for tables that list code points.
struct Text {
    std::array<std::uint8_t, 12> bytes{};
    std::uint8_t size = 0;
};

constexpr Text text_of(char32_t a, char32_t b = 0, char32_t c = 0, char32_t d = 0) noexcept {
    Text t;
    for (char32_t cp : {a, b, c, d}) {
        if (cp == 0) break;
        t.size = static_cast<std::uint8_t>(t.size + encode(cp, t.bytes.data() + t.size));
    }
    return t;
}

}  // namespace kaviron::utf8
