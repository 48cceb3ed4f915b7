#pragma once
// Glyph-font bytes to C-DAC Tamil text.
#include "core/converter.h"

namespace kaviron {

struct CdacState {
    HeldOutput<16> held;
};

Progress reencode_cdac(CdacState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(CdacState& state, MutableByteSpan out) noexcept;
std::size_t reencode_cdac(ByteSpan in, MutableByteSpan out) noexcept;

// One byte out per byte in at most: combining signs shorten the text.
constexpr std::size_t reencode_cdac_max_output(std::size_t n) noexcept { return n; }

}  // namespace kaviron
