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

// The sample as text that is not Tamil: ASCII as in a reading, and every
// other character (UTF-8 sequence) or stray byte one OTHER.
std::vector<Symbol> plain_symbols(ByteSpan sample);

// The sample's bytes as spelling symbols.
std::vector<Symbol> spelling_symbols(ByteSpan sample);

}  // namespace kaviron::detection
