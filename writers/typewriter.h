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

// Two bytes out per byte in at most: puu and the old ligatures take a second byte.
constexpr std::size_t reencode_typewriter_max_output(std::size_t n) noexcept { return 2 * n; }

}  // namespace kaviron
