#pragma once
// Letter code to letter code for targets that cannot hold foreign
// characters: each one becomes an ASCII look-alike or "?", counted; and for
// the targets re-encoded from glyph-font text, so do the letters and signs
// that their fonts have no glyph for.
#include <array>
#include <cstdint>

#include "core/converter.h"
#include "core/formats.h"
#include "writers/character_losses.h"

namespace kaviron {

struct ForeignMaskState {
    bool roman = false;
    bool in_command = false;  // a backslash command in Tamil mode: its letters are no letter codes
    bool drop_vowel = false;  // the vowel code of a syllable already written as "?"
    // Letter codes the target has no glyph for, one bit each.
    std::array<std::uint64_t, 4> missing{};
    CharacterLosses losses;
};

inline void collect_diagnostics(const ForeignMaskState& s, Diagnostics& d) noexcept { collect_losses(s.losses, d); }

// The mask in front of the glyph-font writer for `target` (FMT_GLYPH,
// FMT_MYLAI, FMT_TYPEWRITER or FMT_CDAC).
ForeignMaskState foreign_mask_for(FormatCode target) noexcept;

Progress mask_foreign(ForeignMaskState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(ForeignMaskState& state, MutableByteSpan out) noexcept;
std::size_t mask_foreign(ByteSpan in, MutableByteSpan out) noexcept;
std::size_t mask_foreign(ByteSpan in, MutableByteSpan out, FormatCode target) noexcept;

// Never longer than its input.
constexpr std::size_t mask_foreign_max_output(std::size_t n) noexcept { return n; }

}  // namespace kaviron
