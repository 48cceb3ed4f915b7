#pragma once
// Letter code to TAM, TAB and Bamini text.
#include <cstdint>

#include "core/converter.h"
#include "core/formats.h"
#include "core/letter_code.h"
#include "writers/character_losses.h"

namespace kaviron {

struct LegacyWriterState {
    FormatCode format = FMT_TAM;  // FMT_TAM, FMT_TAB or FMT_BAMINI
    bool roman = false;           // after 0xB4, until 0xB3
    bool in_command = false;      // copying a backslash command in Tamil mode
    // Set for letter code read from romanized text, where the switches come
    // from the commands "\roman " and "\tamil ": the one blank right after
    // 0xB3, or after 0xB4 in Tamil mode, belongs to the command and is dropped.
    bool command_blanks = false;
    bool after_switch = false;    // a switch code was the last code, with command_blanks
    LetterCode consonant = 0;     // a consonant at the end of a piece, waiting for its vowel
    CharacterLosses losses;       // characters the encoding cannot hold, written as "?" or an ASCII look-alike (or nothing, with drop)
};

inline void collect_diagnostics(const LegacyWriterState& s, Diagnostics& d) noexcept { collect_losses(s.losses, d); }

Progress write_legacy(LegacyWriterState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(LegacyWriterState& state, MutableByteSpan out) noexcept;
std::size_t write_legacy(ByteSpan in, MutableByteSpan out, FormatCode format) noexcept;

// A syllable writes at most five bytes for its two codes (Bamini's ksha
// with o: ka, pulli, the e sign, ssa, the aa sign); sri composed of its
// parts four bytes for its one code.
constexpr std::size_t write_legacy_max_output(std::size_t n) noexcept { return 4 * n; }

}  // namespace kaviron
