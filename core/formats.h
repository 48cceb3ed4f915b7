#pragma once
// Format codes and style options shared by the dialog, the command line and
// the pipeline.
#include <cstdint>

namespace kaviron {

using FormatCode = std::int16_t;
using StyleOption = std::int16_t;

inline constexpr FormatCode FMT_MYLAI = 1;
inline constexpr FormatCode FMT_GLYPH = 2;
inline constexpr FormatCode FMT_TYPEWRITER = 3;
inline constexpr FormatCode FMT_CDAC = 4;
inline constexpr FormatCode FMT_UNICODE = 5;  // UTF-8
inline constexpr FormatCode FMT_TSCII = 6;    // TSCII 1.7
inline constexpr FormatCode FMT_UNIVERSITY = 7;
inline constexpr FormatCode FMT_NELVI = 8;
inline constexpr FormatCode FMT_MADURAI = 9;
inline constexpr FormatCode FMT_TAM = 10;     // Tamil Nadu's monolingual glyph encoding
inline constexpr FormatCode FMT_TAB = 11;     // its bilingual form: ASCII below 0x80
inline constexpr FormatCode FMT_BAMINI = 12;  // the Bamini font's 7-bit glyph layout

inline constexpr StyleOption STYLE_MODERN = 0;
inline constexpr StyleOption STYLE_OLD = 1;
inline constexpr StyleOption STYLE_PROPOSED = 2;

}  // namespace kaviron
