#pragma once
// Mylai, glyph-font, typewriter and C-DAC text to letter code.
#include "core/converter.h"
#include "core/formats.h"

namespace kaviron {

struct FontEncodingState {
    FormatCode format = FMT_GLYPH;  // FMT_MYLAI, FMT_GLYPH, FMT_TYPEWRITER or FMT_CDAC
    std::uint8_t pending_vowel = 0;  // 't', 'u' or 'v': a sign drawn before a consonant not yet read
    std::uint8_t previous_byte = 0;  // Mylai: 0x59 lengthens the u syllable after it
    bool in_latin = false;           // glyph font: inside a roman passage of ASCII letters
    HeldOutput<4> held;
};

Progress read_font_encoding(FontEncodingState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(FontEncodingState& state, MutableByteSpan out) noexcept;
std::size_t read_font_encoding(ByteSpan in, MutableByteSpan out, FormatCode format) noexcept;

// Two codes per byte at most, and in glyph-font text one more for each run
// of ASCII letters, which is marked off as a roman passage: 0xB4 before the
// first letter and 0xB3 after the run.
constexpr std::size_t read_font_encoding_max_output(std::size_t n) noexcept { return 2 * n + n / 2; }

}  // namespace kaviron
