#pragma once
// The three-character command line: source code, target code and style,
// then an input and an output file name (none: the clipboard).
#include <string>
#include <string_view>
#include <vector>

#include "conversion/pipeline.h"
#include "core/formats.h"

namespace kaviron {

struct ConversionRequest {
    FormatCode source = 0;
    FormatCode target = 0;
    StyleOption style = 0;
    std::string input;   // empty: the clipboard
    std::string output;  // empty: the clipboard
    bool operator==(const ConversionRequest&) const = default;
};

// Parses the command-line text (what follows the program's name, not empty)
// and applies the two rewrites of a leading or second digit 0.
ConversionRequest parse_command_line(std::string_view text);

// The same for arguments passed as separate words: they are joined with
// single blanks, and a name given as one word keeps its blanks.
ConversionRequest parse_command_line(const std::vector<std::string>& words);

// Runs one conversion; the exit code: 0 converted, 1 not.
int run_command_line(const ConversionRequest& request, PipelineHost& host);

}  // namespace kaviron
