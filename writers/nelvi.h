#pragma once
// Letter code to romanized Tamil in the Nelvi scheme («vaNakkam»).
#include "core/converter.h"
#include "writers/romanized_writer.h"

namespace kaviron {

struct NelviState : RomanizedWriterState {};

Progress write_nelvi(NelviState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(NelviState& state, MutableByteSpan out) noexcept;
std::size_t write_nelvi(ByteSpan in, MutableByteSpan out) noexcept;

constexpr std::size_t write_nelvi_max_output(std::size_t n) noexcept { return romanized_max_output(n); }

}  // namespace kaviron
