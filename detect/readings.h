#pragma once
// The sample as each candidate sees it, turned into model symbols.
#include <string>
#include <vector>

#include "core/converter.h"
#include "core/formats.h"
#include "detect/symbols.h"

namespace kaviron::detection {

// The sample read with `format`'s reader and written as Unicode (UTF-8);
// empty when the format has no reader.
std::string unicode_reading(FormatCode format, ByteSpan sample);

// Reading symbols of UTF-8 text (well-formed, as the Unicode writer makes it;
// a stray byte counts as REPLACEMENT).
std::vector<Symbol> reading_symbols(ByteSpan utf8);

// The sample as text that is not Tamil: its ASCII as reading symbols, and
// for each line a count of the rest, which the models do not score: text
// that is not Tamil may be in any script or encoding, or not text at all.
// A line ends with a line feed; bytes after the last one are a line too.
struct PlainLine {
    std::size_t controls = 0;    // control bytes
    std::size_t foreign = 0;     // UTF-8 characters outside ASCII and Tamil
    std::size_t stray = 0;       // bytes that are not UTF-8 (text in an 8-bit encoding)...
    std::size_t stray_runs = 0;  // ...and the runs they come in
    std::size_t tamil = 0;       // Tamil characters
};
struct PlainText {
    std::vector<Symbol> ascii;  // control bytes left out
    std::vector<PlainLine> lines;
};
PlainText plain_text(ByteSpan sample);

// The sample's bytes as spelling symbols; each character outside ASCII
// (a UTF-8 sequence, or a stray byte) is one OTHER.
std::vector<Symbol> spelling_symbols(ByteSpan sample);

}  // namespace kaviron::detection
