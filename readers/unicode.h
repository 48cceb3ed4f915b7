#pragma once
// UTF-8 text to letter code.
#include <cstdint>

#include "core/converter.h"
#include "readers/letter_builder.h"

namespace kaviron {

// Blocks of 16 bytes (SSE2) or 32 (AVX2), or none: byte by byte.  A state
// names the widest its converter may take, where the processor has them; the
// tests hold each width to the byte-by-byte steps.
enum class UnicodeBlocks : std::uint8_t { NONE, SSE2, AVX2 };

struct UnicodeReaderState {
    LetterBuilderState build;
    std::uint64_t offset = 0;          // input bytes read by earlier calls
    std::uint64_t invalid = 0;         // ill-formed sequences, each read as U+FFFD
    std::uint64_t first_invalid = 0;   // byte offset of the first of them (when invalid != 0)
    bool started = false;              // a byte-order mark at the start has been looked for
    UnicodeBlocks blocks = UnicodeBlocks::AVX2;  // the widest blocks the fast loop may take
};

inline void collect_diagnostics(const UnicodeReaderState& s, Diagnostics& d) noexcept {
    if (s.invalid != 0 && d.invalid_input == 0) d.first_invalid_offset = s.first_invalid;
    d.invalid_input += s.invalid;
}

Progress read_unicode(UnicodeReaderState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(UnicodeReaderState& state, MutableByteSpan out) noexcept;
std::size_t read_unicode(ByteSpan in, MutableByteSpan out) noexcept;

// An ill-formed byte becomes U+FFFD in a roman passage: four bytes.  Every
// other input byte writes at most two codes (a Tamil letter: three bytes in,
// the mode switch and two codes out).
constexpr std::size_t read_unicode_max_output(std::size_t n) noexcept { return 4 * n; }

}  // namespace kaviron
