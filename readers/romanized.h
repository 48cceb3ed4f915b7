#pragma once
// Romanized Tamil text (the Nelvi and Madurai schemes) to letter code.
#include "core/converter.h"

namespace kaviron {

// What reading carries from one piece of text to the next.
struct RomanizedState {
    static constexpr std::size_t HELD = 8;
    HeldOutput<HELD> held;      // the last codes, which the cluster cap may take back
    bool tamil_mode = true;     // off while a roman passage is copied
    bool in_command = false;    // an unrecognised backslash command is being copied
    bool pending_pulli = false; // the last code written is a consonant that still needs its pulli
    bool after_letter = false;  // the last code handled was a letter, so no word begins here
};

Progress read_romanized(RomanizedState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(RomanizedState& state, MutableByteSpan out) noexcept;
std::size_t read_romanized(ByteSpan in, MutableByteSpan out) noexcept;

// Three codes per byte at most: a two-byte token such as "rk" gives five
// codes and the pulli due before it.  Two more at the end: the closing
// pulli, and a roman escape with nothing left to escape.
constexpr std::size_t read_romanized_max_output(std::size_t n) noexcept { return 3 * n + 2; }

}  // namespace kaviron
