#pragma once
// Helpers for tests that run whole conversions in-process: the corpus of
// real Tamil lines, and a text through the program's own chain.
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/format_table.h"
#include "converter_testing.h"
#include "core/stream.h"

namespace kaviron::testing {

// The lines of the corpus, without their line ends; or of the user-interface
// text beside it (KAVIRON_UI_CORPUS), with its underscores and backslashes.
inline std::vector<std::string> corpus_lines(const char* path = KAVIRON_CORPUS) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// What the program's chain from `from` to `to` makes of a whole text, or
// "<no conversion>" when there is no such chain.
inline std::string convert_through(FormatCode from, FormatCode to, StyleOption style, std::string_view text,
                                   std::size_t buffer = Chain::DEFAULT_BUFFER) {
    std::string out;
    std::optional<Stages> stages = conversion_stages(from, to, style);
    if (!stages) return "<no conversion>";
    Chain chain(std::move(*stages), [&](ByteSpan b) { out.append(reinterpret_cast<const char*>(b.data()), b.size()); },
                buffer);
    chain.push(bytes_of(text));
    chain.finish();
    return out;
}

}  // namespace kaviron::testing
