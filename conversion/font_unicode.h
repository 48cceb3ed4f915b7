#pragma once
// Mylai, glyph-font, typewriter and C-DAC text straight to UTF-8 text, for a
// Unicode target: the same text as read_font_encoding followed by
// write_unicode, most of it in one pass.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/converter.h"
#include "core/formats.h"
#include "readers/font_encoding.h"
#include "writers/unicode.h"

namespace kaviron {

struct FontUnicodeState {
    FormatCode format = FMT_GLYPH;  // FMT_MYLAI, FMT_GLYPH, FMT_TYPEWRITER or FMT_CDAC
    // Nothing read so far can be joined to or changed by what comes next:
    // the one pass may go on.  Otherwise the reader and the Unicode writer
    // below carry the text, until it starts afresh again.
    bool afresh = true;
    FontEncodingState reader;
    UnicodeWriterState writer;
    // Letter code read and not yet written: it waits for room, or for the
    // rest of a UTF-8 sequence in a roman passage.
    std::array<std::uint8_t, 320> codes{};
    std::uint16_t codes_size = 0;
    // The first byte of the next piece was read already.  While letter code
    // waits for room the last byte read is reported unread, so that the
    // text cannot end before that code is written.
    bool read_ahead = false;
};

Progress convert_font_to_unicode(FontUnicodeState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(FontUnicodeState& state, MutableByteSpan out) noexcept;
std::size_t convert_font_to_unicode(ByteSpan in, MutableByteSpan out, FormatCode format) noexcept;

// Twelve bytes a byte at most: sri, or ksha with a sign.
constexpr std::size_t convert_font_to_unicode_max_output(std::size_t n) noexcept { return 12 * n; }

}  // namespace kaviron
