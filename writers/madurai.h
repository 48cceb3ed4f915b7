#pragma once
// Letter code to romanized Tamil in the Madurai scheme.
#include "core/converter.h"
#include "writers/romanized_writer.h"

namespace kaviron {

struct MaduraiState : RomanizedWriterState {};

Progress write_madurai(MaduraiState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(MaduraiState& state, MutableByteSpan out) noexcept;
std::size_t write_madurai(ByteSpan in, MutableByteSpan out) noexcept;

constexpr std::size_t write_madurai_max_output(std::size_t n) noexcept { return romanized_max_output(n); }

}  // namespace kaviron
