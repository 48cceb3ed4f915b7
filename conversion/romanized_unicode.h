#pragma once
// Romanized text (the Nelvi, Madurai and University schemes) straight to
// UTF-8 text: the same text as the romanized reader followed by the Unicode
// writer (as a romanized source sets it up), most of it in one pass.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/converter.h"
#include "core/formats.h"
#include "readers/romanized.h"
#include "writers/unicode.h"

namespace kaviron {

struct RomanizedUnicodeState {
    FormatCode format = FMT_NELVI;  // FMT_NELVI, FMT_MADURAI or FMT_UNIVERSITY
    // Tamil text between tokens, with nothing held that the one pass cannot
    // carry itself: the one pass goes on.  Otherwise the reader and the
    // Unicode writer below carry the text, until it is at rest again.
    bool afresh = true;
    // In the one pass: what the last token left behind (LETTER | PENDING)
    // and the last four letter codes, the last lowest, which the cluster
    // cap looks back at.  With a pulli pending between calls the letter of
    // that consonant is not written yet.
    std::uint8_t carry = 0;
    std::uint32_t tail = 0;
    RomanizedState reader;
    UnicodeWriterState writer;
    // Letter code read and not yet written: it waits for room.
    std::array<std::uint8_t, 320> codes{};
    std::uint16_t codes_size = 0;
    // The reader's first codes that the one pass wrote already (handed to
    // the reader only so that it looks back at them).
    std::uint8_t skip = 0;
    // The first byte of the next piece was read already.  While letter code
    // waits for room the last byte read is reported unread, so that the
    // text cannot end before that code is written.
    bool read_ahead = false;
};

Progress convert_romanized_to_unicode(RomanizedUnicodeState& state, ByteSpan in, MutableByteSpan out,
                                      bool last) noexcept;
std::size_t finish(RomanizedUnicodeState& state, MutableByteSpan out) noexcept;
std::size_t convert_romanized_to_unicode(ByteSpan in, MutableByteSpan out, FormatCode format) noexcept;

// As the reader (three codes a byte, two more at the end) and the writer
// (twelve bytes a code) allow.
constexpr std::size_t convert_romanized_to_unicode_max_output(std::size_t n) noexcept {
    return write_unicode_max_output(read_romanized_max_output(n));
}

}  // namespace kaviron
