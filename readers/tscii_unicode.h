#pragma once
// TSCII 1.7 text straight to UTF-8 text, for a Unicode target: the same text
// as read_tscii followed by write_unicode, in one pass.
#include <cstdint>

#include "core/converter.h"

namespace kaviron {

// Blocks of 64 bytes (AVX-512 with VBMI2) ahead of blocks of 16 (SSE2), or
// none: byte by byte.  A state names the widest its converter may take, where
// the processor has them; the tests hold each width to the byte-by-byte steps.
enum class TsciiUnicodeBlocks : std::uint8_t { NONE, SSE2, AVX512 };

struct TsciiUnicodeState {
    bool free_consonant = false;   // the last byte read was a consonant that a sign may still join
    TsciiUnicodeBlocks blocks = TsciiUnicodeBlocks::AVX512;  // the widest blocks it may take
};

Progress convert_tscii_to_unicode(TsciiUnicodeState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(TsciiUnicodeState& state, MutableByteSpan out) noexcept;
std::size_t convert_tscii_to_unicode(ByteSpan in, MutableByteSpan out) noexcept;

// A syllable byte writes two characters, six bytes; sri four, twelve bytes.
constexpr std::size_t convert_tscii_to_unicode_max_output(std::size_t n) noexcept { return 12 * n; }

}  // namespace kaviron
