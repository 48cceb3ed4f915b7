// Glyph-font bytes to Mylai text, byte by byte through MYLAI_MAP.
//
// Bytes below 0x80 are plain text and keep their value, apart from the
// punctuation that Mylai uses for glyphs; 0x80 to 0xFF are the glyphs.
// A few glyphs are composed differently in Mylai and take a context rule:
// the i and ii signs after tta replace the byte before them, ngu, pu, yu and
// vu take a 0x3C mark, puu a 0x3E mark, the old nnaa and rraa, for which
// Mylai has no ligature, the aa sign 0x61, and the uu hook 0x59 goes in front of the syllable it
// lengthens: ttuu and lluu are written hook first, and the uu tail 0xEA (as
// an ASCII "Y") moves in front of the byte written before it.  The rules reach back one
// written byte; the last two written are held in the state from one piece
// of text to the next.
#include "writers/mylai.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <utility>

namespace kaviron {
namespace {

inline constexpr std::uint8_t MYLAI_MAP[] = {
    /* 0x00 */ 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    /* 0x10 */ 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    /* 0x20 */ 0x20, 0x2E, 0x20, 0x2E, 0x2E, 0x25, 0x26, 0x20, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    /* 0x30 */ 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x40, 0x2C, 0x28, 0x3D, 0x29, 0x3F,
    /* 0x40 */ 0x2E, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    /* 0x50 */ 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x28, 0x2F, 0x29, 0x2D, 0x2D,
    /* 0x60 */ 0x20, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    /* 0x70 */ 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x28, 0x7C, 0x29, 0x2D, 0x7F,
    /* 0x80 */ 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
    /* 0x90 */ 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    /* 0xA0 */ 0xA0, 0x6B, 0x67, 0x63, 0x77, 0x64, 0x5D, 0x74, 0x6E, 0x70, 0x6D, 0x79, 0x72, 0x6C, 0x76, 0x7A,
    /* 0xB0 */ 0x71, 0x62, 0x5B, 0x53, 0x78, 0x73, 0xB6, 0xB7, 0x68, 0x6A, 0x58, 0x5C, 0x65, 0x45, 0x41, 0x5E,
    /* 0xC0 */ 0xC0, 0x4B, 0x67, 0x43, 0x57, 0x44, 0x7D, 0x54, 0x4E, 0x70, 0x4D, 0x79, 0x52, 0x4C, 0x76, 0x5A,
    /* 0xD0 */ 0x51, 0x42, 0x7B, 0x69, 0x69, 0x46, 0x49, 0x49, 0x47, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x61,
    /* 0xE0 */ 0x21, 0x50, 0x3E, 0x56, 0x48, 0x44, 0x5D, 0x62, 0x24, 0x70, 0x59, 0x79, 0x72, 0x4A, 0x2E, 0x5C,
    /* 0xF0 */ 0x51, 0x2E, 0x2E, 0x60, 0x7E, 0x3B, 0x3A, 0x75, 0x55, 0x27, 0x22, 0x5F, 0x6F, 0x4F, 0x23, 0x75,
    // Mylai draws the u syllables on the capitals of their consonants'
    // letters (k ka, K ku; n na, N nu; w nya, W nyu), so nu (0xC8) is "N" and
    // nyu (0xC4) "W".  It has a ligature for the old alveolar naa, "$"
    // (0xE8); old rraa (0xE7) is rra "b" and the aa sign, as in the other
    // styles.  ASCII '"', '_' and '~' are the glyphs of ee, ai and oo, so
    // they are written as a blank, '-' and '-', as ' and ` are a blank.  The
    // pillaiyar suzhi (0xFF) is written as the vowel u, the letter it is drawn as.
};
static_assert(std::size(MYLAI_MAP) == 256);

// Mylai bytes that the rules add.
inline constexpr std::uint8_t UU_HOOK = 0x59, U_MARK = 0x3C, PUU_MARK = 0x3E, AA_SIGN = 0x61;

constexpr bool replaces_byte_before(std::uint8_t x) { return x == 0xD5 || x == 0xD8; }  // tti, ttii
constexpr bool takes_u_mark(std::uint8_t x) { return x == 0xC2 || x == 0xC9 || x == 0xCB || x == 0xCE; }
constexpr bool takes_uu_hook(std::uint8_t x) { return x == 0xE5 || x == 0xF0; }  // ttuu, lluu
constexpr bool takes_aa_sign(std::uint8_t x) { return x == 0xE6 || x == 0xE7; }  // old nnaa, rraa: no ligature
constexpr bool is_puu(std::uint8_t x) { return x == 0xE9; }

// What one glyph does to the output once a byte has been written before it:
// take `back` bytes back, write the `length` bytes of `bytes` (first byte in
// the low half).  For the uu hook the second byte is the one taken back, so
// the hook goes in front of it.
struct Step {
    std::uint16_t bytes;
    std::uint8_t back;
    std::uint8_t length;
    std::uint8_t keep_last;  // 0xFF: the uu hook, whose last byte is the one it went in front of
    std::uint8_t last;       // otherwise the last byte written
};

consteval Step step_for(std::uint8_t x) {
    const std::uint8_t v = MYLAI_MAP[x];
    auto two = [](std::uint8_t first, std::uint8_t second) {
        return Step{static_cast<std::uint16_t>(first | second << 8), 0, 2, 0, second};
    };
    if (replaces_byte_before(x)) return Step{v, 1, 1, 0, v};
    if (takes_u_mark(x)) return two(v, U_MARK);
    if (takes_uu_hook(x)) return two(UU_HOOK, v);
    if (is_puu(x)) return two(v, PUU_MARK);
    if (takes_aa_sign(x)) return two(v, AA_SIGN);
    if (v == UU_HOOK) return Step{UU_HOOK, 1, 2, 0xFF, 0};
    return Step{v, 0, 1, 0, v};
}

consteval std::array<Step, 256> all_steps() {
    std::array<Step, 256> steps{};
    for (unsigned x = 0; x < 256; ++x) steps[x] = step_for(static_cast<std::uint8_t>(x));
    return steps;
}
inline constexpr std::array<Step, 256> STEPS = all_steps();

// MYLAI_MAP again, with RULE added to the bytes that have a rule, so that
// runs of glyphs without one are mapped with one lookup a byte.
inline constexpr std::uint16_t RULE = 0x100;
consteval std::array<std::uint16_t, 256> map_with_rules() {
    std::array<std::uint16_t, 256> map{};
    for (unsigned x = 0; x < 256; ++x) {
        const Step& s = STEPS[x];
        bool plain = s.back == 0 && s.length == 1;
        map[x] = static_cast<std::uint16_t>(MYLAI_MAP[x] | (plain ? 0 : RULE));
    }
    return map;
}
inline constexpr std::array<std::uint16_t, 256> MAP_WITH_RULES = map_with_rules();

// Writes the two bytes of `bytes`, first the low half.  A glyph of one byte
// leaves a spare second byte, overwritten by the next glyph or left past the end.
inline void put_two(std::uint8_t* at, std::uint16_t bytes) noexcept {
    at[0] = static_cast<std::uint8_t>(bytes);
    at[1] = static_cast<std::uint8_t>(bytes >> 8);
}

}  // namespace

Progress reencode_mylai(MylaiState& state, ByteSpan in, MutableByteSpan out, bool) noexcept {
    // The held bytes come first; the rules reach back one byte, so holding
    // the last two settles everything before them.
    std::uint8_t* const o = out.data();
    std::memcpy(o, state.held.bytes.data(), state.held.size);
    std::size_t w = state.held.size;
    std::size_t i = 0;
    std::uint8_t last = w != 0 ? o[w - 1] : 0;  // the byte before the next glyph's
    // Once a byte is written, a glyph takes back at most the byte before it
    // and writes at most two.
    auto step = [&](std::uint8_t x) {
        const Step& s = STEPS[x];
        w -= s.back;
        const auto bytes = static_cast<std::uint16_t>(s.bytes | (last & s.keep_last) << 8);
        put_two(o + w, bytes);
        w += s.length;
        last = static_cast<std::uint8_t>((last & s.keep_last) | s.last);
    };
    while (i < in.size() && out.size() - w >= 4) {
        if (w == 0) {
            // The first glyph of the text has no byte before it to take
            // back or to go in front of.
            const Step& s = STEPS[in[i++]];
            put_two(o, s.bytes);
            w = s.keep_last ? 1 : s.length;
            last = o[w - 1];
            continue;
        }
        // A stretch that fits whatever its glyphs write.
        const std::size_t stop = i + std::min(in.size() - i, (out.size() - w - 2) / 2);
        constexpr std::size_t BLOCK = 4;
        for (; stop - i >= BLOCK; i += BLOCK) {
            // Most glyphs have no rule: map four, and redo them one by one
            // if one had a rule after all.
            std::uint16_t any = 0;
#pragma GCC unroll 4
            for (std::size_t k = 0; k < BLOCK; ++k) {
                const std::uint16_t v = MAP_WITH_RULES[in[i + k]];
                any |= v;
                o[w + k] = static_cast<std::uint8_t>(v);
            }
            if ((any & RULE) == 0) {
                w += BLOCK;
                last = o[w - 1];
            } else {
#pragma GCC unroll 4
                for (std::size_t k = 0; k < BLOCK; ++k) step(in[i + k]);
            }
        }
        for (; i < stop; ++i) step(in[i]);
    }
    const std::size_t keep = std::min<std::size_t>(w, state.held.bytes.size());
    std::memcpy(state.held.bytes.data(), o + w - keep, keep);
    state.held.size = static_cast<std::uint8_t>(keep);
    return {i, w - keep};
}

std::size_t finish(MylaiState& state, MutableByteSpan out) noexcept {
    std::memcpy(out.data(), state.held.bytes.data(), state.held.size);
    return std::exchange(state.held.size, std::uint8_t{0});
}

std::size_t reencode_mylai(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(MylaiState{}, in, out,
                         [](MylaiState& s, ByteSpan i, MutableByteSpan o, bool l) { return reencode_mylai(s, i, o, l); },
                         [](MylaiState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
