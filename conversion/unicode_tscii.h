#pragma once
// UTF-8 text straight to TSCII 1.7, for a TSCII target: the same text as
// read_unicode followed by write_tscii, in one pass.
#include <array>
#include <cstdint>

#include "core/converter.h"
#include "readers/unicode.h"
#include "writers/tscii.h"

namespace kaviron {

using UnicodeTsciiBlocks = UnicodeBlocks;

struct UnicodeTsciiState {
    // Whatever the fast steps leave (the start of the text, ill-formed UTF-8,
    // characters TSCII lacks, the rules that join characters) goes through
    // the reader and the writer themselves, with these states.
    UnicodeReaderState reader;
    TsciiWriterState writer;
    // Letter code the reader wrote and the writer has not read yet: at most
    // the start of a foreign character between two calls.
    std::array<std::uint8_t, 160> letters{};
    std::uint8_t letters_size = 0;
    // The widest blocks the fast steps may take, where the processor has
    // them; the tests hold each to the reader and the writer.
    UnicodeTsciiBlocks blocks = UnicodeTsciiBlocks::AVX2;
};

inline void collect_diagnostics(const UnicodeTsciiState& s, Diagnostics& d) noexcept {
    collect_diagnostics(s.reader, d);
    collect_diagnostics(s.writer, d);
}

Progress convert_unicode_to_tscii(UnicodeTsciiState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(UnicodeTsciiState& state, MutableByteSpan out) noexcept;
std::size_t convert_unicode_to_tscii(ByteSpan in, MutableByteSpan out) noexcept;

// No character is longer in TSCII than in UTF-8: a Tamil character is three
// bytes and writes at most one byte of its own (a syllable of two characters
// at most three), anything else "?", its TSCII byte or a look-alike no
// longer than itself.
constexpr std::size_t convert_unicode_to_tscii_max_output(std::size_t n) noexcept { return n; }

}  // namespace kaviron
