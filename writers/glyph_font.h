#pragma once
// Letter code to glyph-font text (KAVIRON.TTF), in the modern, old or
// proposed spelling style.
#include "core/converter.h"
#include "core/formats.h"

namespace kaviron {

struct GlyphFontState {
    StyleOption style = STYLE_MODERN;  // 1 old, 2 proposed, anything else modern
    bool tamil_mode = true;
    bool in_command = false;
};

Progress write_glyph_font(GlyphFontState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(GlyphFontState& state, MutableByteSpan out) noexcept;
std::size_t write_glyph_font(ByteSpan in, MutableByteSpan out, StyleOption style) noexcept;

// Two bytes per code at most: a consonant alone gets its pulli, a syllable of
// two codes takes three bytes at most, the independent au two.
constexpr std::size_t write_glyph_font_max_output(std::size_t n) noexcept { return 2 * n; }

}  // namespace kaviron
