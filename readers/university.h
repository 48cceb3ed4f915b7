#pragma once
// Romanized Tamil text in the University scheme to letter code.
#include "readers/romanized.h"

namespace kaviron {

// The same flags as the other romanized reader, kept apart so that a text
// begun with one table is not carried on with the other.
struct UniversityState {
    RomanizedState reader;
};

Progress read_university(UniversityState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(UniversityState& state, MutableByteSpan out) noexcept;
std::size_t read_university(ByteSpan in, MutableByteSpan out) noexcept;

// As for the other romanized reader: same engine, same expansions.
constexpr std::size_t read_university_max_output(std::size_t n) noexcept { return read_romanized_max_output(n); }

}  // namespace kaviron
