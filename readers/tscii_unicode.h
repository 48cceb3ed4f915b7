#pragma once
// TSCII 1.7 text straight to UTF-8 text, for a Unicode target: the same text
// as read_tscii followed by write_unicode, in one pass.
#include "core/converter.h"

namespace kaviron {

struct TsciiUnicodeState {
    bool free_consonant = false;   // the last byte read was a consonant that a sign may still join
};

Progress convert_tscii_to_unicode(TsciiUnicodeState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(TsciiUnicodeState& state, MutableByteSpan out) noexcept;
std::size_t convert_tscii_to_unicode(ByteSpan in, MutableByteSpan out) noexcept;

// A syllable byte writes two characters, six bytes; sri four, twelve bytes.
constexpr std::size_t convert_tscii_to_unicode_max_output(std::size_t n) noexcept { return 12 * n; }

}  // namespace kaviron
