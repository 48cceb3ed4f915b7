#pragma once
// Benchmark inputs made at run time: the corpus lines repeated and shuffled
// with a fixed seed, then written in each format by the program's own
// converters.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/format_table.h"

namespace kaviron::bench {

struct FormatName {
    FormatCode code;
    const char* name;  // as the command line spells it
};

// Every format the command line knows, in format-code order.
const std::vector<FormatName>& all_formats();

// The corpus lines, shuffled with a fixed seed, repeated until the text
// reaches `size` bytes; it ends at a line end.  UTF-8.
std::string unicode_text(std::size_t size);

// Runs `text` through `stages` with the pipeline's own Chain.
std::string run_stages(Stages stages, std::string_view text);

// The letter code of a Unicode text, through the Unicode reader.
std::string letter_code_of(std::string_view unicode);

// `letter_code` written in `format`, or nullopt when nothing writes it.  The
// Unicode text itself is the corpus, and the University scheme, which no
// writer produces, is stood in for by Madurai text.
std::optional<std::string> format_text(FormatCode format, std::string_view letter_code, std::string_view unicode);

}  // namespace kaviron::bench
