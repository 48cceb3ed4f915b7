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

// One byte out per byte in, less one for each combining sign, but for the
// old ligatures nnaa, rraa and alveolar naa, which C-DAC has no byte for:
// two bytes each, the consonant and the aa sign.  (The alveolar nuu, na and
// the uu sign, takes two bytes for the two of its glyphs.)
constexpr std::size_t reencode_cdac_max_output(std::size_t n) noexcept { return 2 * n; }

}  // namespace kaviron
