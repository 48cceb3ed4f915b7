#pragma once
// Letter code to UTF-8 text (NFC).
#include <cstdint>

#include "core/converter.h"
#include "core/letter_code.h"

namespace kaviron {

struct UnicodeWriterState {
    bool roman = false;           // after 0xB4, until 0xB3
    bool in_command = false;      // copying a backslash command in Tamil mode
    // Set for letter code read from romanized text, where the switches come
    // from the commands "\roman " and "\tamil ": the one blank right after
    // 0xB3, or after 0xB4 in Tamil mode, belongs to the command and is dropped.
    bool command_blanks = false;
    bool after_switch = false;    // a switch code was the last code, with command_blanks
    LetterCode consonant = 0;     // a consonant at the end of a piece, waiting for its vowel
};

Progress write_unicode(UnicodeWriterState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(UnicodeWriterState& state, MutableByteSpan out) noexcept;
std::size_t write_unicode(ByteSpan in, MutableByteSpan out) noexcept;

// The sri code writes four characters, twelve bytes; nothing writes more per code.
constexpr std::size_t write_unicode_max_output(std::size_t n) noexcept { return 12 * n; }

}  // namespace kaviron
