#pragma once
// TSCII 1.7 text to letter code.
#include <cstdint>

#include "core/converter.h"
#include "readers/letter_builder.h"

namespace kaviron {

struct TsciiReaderState {
    LetterBuilderState build;
    LetterCode prebase = 0;         // an e, ee or ai sign read, waiting to see what follows it
    bool grantha_pulli = false;     // the last byte was sa or ha with pulli, which u and uu signs replace
};

Progress read_tscii(TsciiReaderState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(TsciiReaderState& state, MutableByteSpan out) noexcept;
std::size_t read_tscii(ByteSpan in, MutableByteSpan out) noexcept;

// A byte read as a foreign character writes the switch code and up to
// three UTF-8 bytes; nothing else writes more than three codes.
constexpr std::size_t read_tscii_max_output(std::size_t n) noexcept { return 4 * n; }

}  // namespace kaviron
