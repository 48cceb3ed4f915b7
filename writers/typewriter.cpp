// Glyph-font bytes to Tamil typewriter text, byte by byte through TYPEWRITER_MAP.
//
// Bytes below 0x80 are plain text and keep their value, apart from the
// punctuation that the typewriter font uses for glyphs; 0x80 to 0xFF are the
// glyphs.  A few glyphs take a context rule: the i and ii signs after tta
// replace the byte before them, the uu tail 0xEA merges into the mu, ru or
// zhu before it (from the third byte of the text on), puu is written «g+»
// and the old ligatures nnaa, rraa and naa take the aa sign 0x68.  The font
// lacks ngu, nyu and ksha: ngu and nyu are the consonant and the u sign «{»
// (a uu tail after it makes it the uu sign «_»), ksha is ka, the pulli and
// ssa «f;\» with any sign drawn before it moved in front of the ssa.  The rules
// reach back one written byte; the last two written are held in the state
// from one piece of text to the next, so the tail also knows whether two
// bytes came before it.
#include "writers/typewriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <utility>

namespace kaviron {
namespace {

inline constexpr std::uint8_t TYPEWRITER_MAP[] = {
    /* 0x00 */ 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    /* 0x10 */ 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    /* 0x20 */ 0x20, 0x21, 0x22, 0x2E, 0x2E, 0x2E, 0x2E, 0x7C, 0x28, 0x29, 0x2E, 0x2E, 0x3E, 0x2D, 0x2E, 0x2E,
    /* 0x30 */ 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3E, 0x28, 0x2D, 0x29, 0x3F,
    /* 0x40 */ 0x2E, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    /* 0x50 */ 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x28, 0x2E, 0x29, 0x2D, 0x2D,
    /* 0x60 */ 0x7E, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    /* 0x70 */ 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x28, 0x7C, 0x29, 0x7E, 0x7F,
    /* 0x80 */ 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
    /* 0x90 */ 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    /* 0xA0 */ 0xA0, 0x66, 0x71, 0x72, 0x51, 0x6C, 0x7A, 0x6A, 0x65, 0x67, 0x6B, 0x61, 0x75, 0x79, 0x74, 0x6F,
    /* 0xB0 */ 0x73, 0x77, 0x64, 0x5D, 0x5C, 0x5D, 0xB6, 0xB7, 0x60, 0x5B, 0x5C, 0x7D, 0x6E, 0x4E, 0x69, 0x69,
    /* 0xC0 */ 0x58, 0x46, 0x71, 0x52, 0x51, 0x4C, 0x5A, 0x4A, 0x45, 0x47, 0x4B, 0x41, 0x55, 0x59, 0x54, 0x4F,
    /* 0xD0 */ 0x53, 0x57, 0x44, 0x70, 0x70, 0x62, 0x50, 0x50, 0x42, 0x3B, 0x3B, 0x3B, 0x3B, 0x3B, 0x3B, 0x68,
    /* 0xE0 */ 0x3D, 0x24, 0x2B, 0x23, 0x7B, 0x5E, 0x7A, 0x77, 0x64, 0x2B, 0x7D, 0x61, 0x75, 0x5F, 0x2E, 0x7D,
    /* 0xF0 */ 0x40, 0x2E, 0x2E, 0x6D, 0x4D, 0x2C, 0x3C, 0x63, 0x43, 0x76, 0x56, 0x49, 0x78, 0x58, 0x2F, 0x63,
    // 0xFB, the vowel ai, is "I" and 0xFC, the vowel o, is "x" in the typewriter font (beside "X", oo);
    // written the other way round, every independent ai would read back as o and o as ai.
    // ngu and nyu (0xC2, 0xC4) are nga "q" and nya "Q" here, and the u sign after them (takes_u_sign).
    // The font's apostrophe is "|" and its grave accent "~"; it has no semicolon (";" is the pulli, ","
    // the vowel i), which becomes its comma ">", and no backslash or underscore ("\\" is ssa, "_" the uu
    // sign), which become "." and "-".  The pillaiyar suzhi (0xFF) is the vowel u, the letter it is drawn as.
};
static_assert(std::size(TYPEWRITER_MAP) == 256);

// Typewriter bytes that the rules write.
inline constexpr std::uint8_t PA = 0x67, PUU_TAIL = 0x2B, AA_SIGN = 0x68;
inline constexpr std::uint8_t KA = 0x66, PULLI_SIGN = 0x3B, SSA = 0x5C;
inline constexpr std::uint8_t U_SIGN = 0x7B, UU_SIGN = 0x5F;  // drawn after a consonant glyph

constexpr bool replaces_byte_before(std::uint8_t x) { return x == 0xD5 || x == 0xD8; }  // tti, ttii
constexpr bool is_uu_tail(std::uint8_t x) { return x == 0xEA; }                          // after mu, ru, zhu
constexpr bool is_puu(std::uint8_t x) { return x == 0xE9; }
constexpr bool takes_aa_sign(std::uint8_t x) { return x == 0xE6 || x == 0xE7 || x == 0xE8; }  // old nnaa, rraa, naa
// The font has no u syllable of nga and nya: their consonant and the u sign,
// as for the Grantha consonants.
constexpr bool takes_u_sign(std::uint8_t x) { return x == 0xC2 || x == 0xC4; }           // ngu, nyu
// The tails that make the u sign before them the uu sign (nyuu).
constexpr bool lengthens_u_sign(std::uint8_t x) { return x == 0xE2 || x == 0xEF; }
// Nor has it ksha: ka, the pulli and ssa, with a sign drawn before the
// consonant before ssa, where a typist puts it.
inline constexpr std::uint8_t KSHA = 0xBA;
constexpr bool is_sign_before(std::uint8_t b) { return b == 0x6E || b == 0x4E || b == 0x69; }  // e, ee, ai

// The u form with the uu tail merged in: mu, ru and zhu have muu, ruu and
// zhuu of their own, and the u sign becomes the uu sign; any other byte
// stays as it is and the tail is dropped.
constexpr std::uint8_t with_uu_tail(std::uint8_t u_form) {
    switch (u_form) {
        case 0x4B: return 0x25;  // mu -> muu
        case 0x55: return 0x26;  // ru -> ruu
        case 0x4F: return 0x2A;  // zhu -> zhuu
        case U_SIGN: return UU_SIGN;
        default: return u_form;
    }
}

// What one glyph does to the output: take `back` bytes back (when there is
// one), then write the `length` bytes of `bytes`, first byte in the low half.
// The uu tail is written like this only within the first two bytes of the
// text; after them it merges into the byte before instead.
struct Step {
    std::uint32_t bytes;
    std::uint8_t back;
    std::uint8_t length;
};

consteval Step step_for(std::uint8_t x) {
    const std::uint8_t v = TYPEWRITER_MAP[x];
    if (replaces_byte_before(x)) return Step{v, 1, 1};
    if (is_puu(x)) return Step{PA | PUU_TAIL << 8, 0, 2};
    if (takes_aa_sign(x)) return Step{static_cast<std::uint32_t>(v | AA_SIGN << 8), 0, 2};
    if (takes_u_sign(x)) return Step{static_cast<std::uint32_t>(v | U_SIGN << 8), 0, 2};
    if (x == KSHA) return Step{static_cast<std::uint32_t>(KA | PULLI_SIGN << 8 | SSA << 16), 0, 3};
    return Step{v, 0, 1};
}

consteval std::array<Step, 256> all_steps() {
    std::array<Step, 256> steps{};
    for (unsigned x = 0; x < 256; ++x) steps[x] = step_for(static_cast<std::uint8_t>(x));
    return steps;
}
inline constexpr std::array<Step, 256> STEPS = all_steps();

// TYPEWRITER_MAP again, with RULE added to the bytes that have a rule, so
// that runs of glyphs without one are mapped with one lookup a byte.
inline constexpr std::uint16_t RULE = 0x100;
consteval std::array<std::uint16_t, 256> map_with_rules() {
    std::array<std::uint16_t, 256> map{};
    for (unsigned x = 0; x < 256; ++x) {
        const auto b = static_cast<std::uint8_t>(x);
        bool plain = STEPS[x].back == 0 && STEPS[x].length == 1 && !is_uu_tail(b) && !lengthens_u_sign(b);
        map[x] = static_cast<std::uint16_t>(TYPEWRITER_MAP[x] | (plain ? 0 : RULE));
    }
    return map;
}
inline constexpr std::array<std::uint16_t, 256> MAP_WITH_RULES = map_with_rules();

// Writes the four bytes of `bytes`, first the low byte.  A glyph of fewer
// leaves spare bytes, overwritten by the next glyph or left past the end.
inline void put_four(std::uint8_t* at, std::uint32_t bytes) noexcept {
    for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(bytes >> 8 * k);
}

}  // namespace

Progress reencode_typewriter(TypewriterState& state, ByteSpan in, MutableByteSpan out, bool) noexcept {
    // The held bytes come first; the rules reach back one byte, and the uu
    // tail asks whether two were written, so holding the last two settles
    // everything before them.
    std::uint8_t* const o = out.data();
    std::memcpy(o, state.held.bytes.data(), state.held.size);
    std::size_t w = state.held.size;
    std::size_t i = 0;
    // A glyph takes back at most the byte before it and writes at most
    // three more than it takes back, four bytes at most.
    auto step = [&](std::uint8_t x) {
        if (is_uu_tail(x) && w >= 2) {
            o[w - 1] = with_uu_tail(o[w - 1]);
            return;
        }
        if (lengthens_u_sign(x) && w >= 1 && o[w - 1] == U_SIGN) {
            o[w - 1] = UU_SIGN;
            return;
        }
        const Step& s = STEPS[x];
        if (x == KSHA && w >= 1 && is_sign_before(o[w - 1])) {
            const std::uint8_t sign = o[--w];
            put_four(o + w, KA | PULLI_SIGN << 8 | std::uint32_t{sign} << 16 | std::uint32_t{SSA} << 24);
            w += 4;
            return;
        }
        w -= std::min<std::size_t>(s.back, w);
        put_four(o + w, s.bytes);
        w += s.length;
    };
    while (i < in.size() && out.size() - w >= 7) {
        // A stretch that fits whatever its glyphs write.
        const std::size_t stop = i + std::min(in.size() - i, (out.size() - w - 4) / 3);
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

std::size_t finish(TypewriterState& state, MutableByteSpan out) noexcept {
    std::memcpy(out.data(), state.held.bytes.data(), state.held.size);
    return std::exchange(state.held.size, std::uint8_t{0});
}

std::size_t reencode_typewriter(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(
        TypewriterState{}, in, out,
        [](TypewriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return reencode_typewriter(s, i, o, l); },
        [](TypewriterState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
