#pragma once
// Glyph-font bytes to text for the Mylai font.
#include "core/converter.h"

namespace kaviron {

struct MylaiState {
    // The last two bytes written: a tti sign takes one back, a uu hook
    // (0x59) trades places with the one before it.
    HeldOutput<2> held;
};

Progress reencode_mylai(MylaiState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(MylaiState& state, MutableByteSpan out) noexcept;
std::size_t reencode_mylai(ByteSpan in, MutableByteSpan out) noexcept;

// Two bytes out per byte in at most: a u form with its mark, puu, ttuu,
// lluu and the old ligatures each take a second byte.
constexpr std::size_t reencode_mylai_max_output(std::size_t n) noexcept { return 2 * n; }

}  // namespace kaviron
