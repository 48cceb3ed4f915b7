#pragma once
// Letter code to letter code for targets that cannot hold foreign
// characters: each one becomes "?", counted.
#include <cstdint>

#include "core/converter.h"

namespace kaviron {

// Characters a writer could not put into its target, for one warning (or,
// when strict, an error) after the run.
struct LostCharacters {
    std::uint64_t count = 0;
    char32_t first = 0;              // the first of them
    std::uint64_t first_line = 0;    // its line, counted from 1
    std::uint64_t line = 1;          // the line being written
    bool drop = false;               // write nothing in its place instead of "?"

    void lose(char32_t c) noexcept {
        if (count++ == 0) {
            first = c;
            first_line = line;
        }
    }
};

inline void collect_lost(const LostCharacters& lost, Diagnostics& d) noexcept {
    if (lost.count != 0 && d.lost == 0) {
        d.first_lost = lost.first;
        d.first_lost_line = lost.first_line;
    }
    d.lost += lost.count;
}

struct ForeignMaskState {
    bool roman = false;
    LostCharacters lost;
};

inline void collect_diagnostics(const ForeignMaskState& s, Diagnostics& d) noexcept { collect_lost(s.lost, d); }

Progress mask_foreign(ForeignMaskState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(ForeignMaskState& state, MutableByteSpan out) noexcept;
std::size_t mask_foreign(ByteSpan in, MutableByteSpan out) noexcept;

// Never longer than its input.
constexpr std::size_t mask_foreign_max_output(std::size_t n) noexcept { return n; }

}  // namespace kaviron
