#pragma once
// Letter code to TSCII 1.7 text.
#include <cstdint>

#include "core/converter.h"
#include "core/letter_code.h"
#include "writers/character_losses.h"

namespace kaviron {

struct TsciiWriterState {
    bool roman = false;           // after 0xB4, until 0xB3
    bool in_command = false;      // copying a backslash command in Tamil mode
    // Set for letter code read from romanized text, where the switches come
    // from the commands "\roman " and "\tamil ": the one blank right after
    // 0xB3, or after 0xB4 in Tamil mode, belongs to the command and is dropped.
    bool command_blanks = false;
    bool after_switch = false;    // a switch code was the last code, with command_blanks
    LetterCode consonant = 0;     // a consonant at the end of a piece, waiting for its vowel
    CharacterLosses losses;       // characters TSCII cannot hold, written as "?" or an ASCII look-alike, or dropped
};

inline void collect_diagnostics(const TsciiWriterState& s, Diagnostics& d) noexcept { collect_losses(s.losses, d); }

Progress write_tscii(TsciiWriterState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(TsciiWriterState& state, MutableByteSpan out) noexcept;
std::size_t write_tscii(ByteSpan in, MutableByteSpan out) noexcept;

// A syllable writes at most three bytes for its two codes (o: A6 base A1);
// an old ligature two for its one code.
constexpr std::size_t write_tscii_max_output(std::size_t n) noexcept { return 2 * n; }

}  // namespace kaviron
