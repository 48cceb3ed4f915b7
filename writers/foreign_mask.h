#pragma once
// Letter code to letter code for targets that cannot hold foreign
// characters: each one becomes an ASCII look-alike or "?", counted.
#include <cstdint>

#include "core/converter.h"
#include "writers/character_losses.h"

namespace kaviron {

struct ForeignMaskState {
    bool roman = false;
    CharacterLosses losses;
};

inline void collect_diagnostics(const ForeignMaskState& s, Diagnostics& d) noexcept { collect_losses(s.losses, d); }

Progress mask_foreign(ForeignMaskState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(ForeignMaskState& state, MutableByteSpan out) noexcept;
std::size_t mask_foreign(ByteSpan in, MutableByteSpan out) noexcept;

// Never longer than its input.
constexpr std::size_t mask_foreign_max_output(std::size_t n) noexcept { return n; }

}  // namespace kaviron
