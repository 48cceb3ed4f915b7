#pragma once
// Glyph-font bytes to text for the Tamil typewriter font.
#include "core/converter.h"

namespace kaviron {

struct TypewriterState {
    // The last two bytes written: a tti sign takes one back, a uu tail
    // merges into the u form before it, and only from the third byte on.
    HeldOutput<2> held;
};

Progress reencode_typewriter(TypewriterState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(TypewriterState& state, MutableByteSpan out) noexcept;
std::size_t reencode_typewriter(ByteSpan in, MutableByteSpan out) noexcept;

// Three bytes out per byte in at most: puu, ngu, nyu and the old ligatures
// take two, ksha three (ka, pulli, ssa; with a sign before it the sign is
// taken back and written again between them).
constexpr std::size_t reencode_typewriter_max_output(std::size_t n) noexcept { return 3 * n; }

}  // namespace kaviron
