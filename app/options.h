#pragma once
// The command line for today's users:
//   kaviron -f FROM -t TO [-s STYLE] [FILE...] [-o OUT | -d DIR] [-j N] [--strict] [--lenient]
//           [--font NAME=FORMAT]... [--to-font NAME]
//   kaviron --detect [--json] [FILE...]
// FROM may be "auto": each input's format is detected from its start.
// It is chosen whenever the first argument starts with "-"; otherwise the
// three-character command line applies.
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/format_names.h"
#include "core/formats.h"

namespace kaviron {

struct Options {
    enum class Action { Convert, Detect, Help, Version, ListFormats };
    Action action = Action::Convert;
    FormatCode from = 0;
    bool detect_from = false;  // -f auto
    bool json = false;         // --detect --json
    FormatCode to = 0;
    StyleOption style = STYLE_MODERN;
    std::vector<std::string> inputs;  // "-" is standard input; none: standard input
    std::string output;               // empty: standard output
    std::string directory;            // with several inputs: one output each, in here
    bool from_clipboard = false;
    bool to_clipboard = false;
    unsigned jobs = 0;  // 0: one per core
    bool strict = false;
    bool lenient = false;
    // Documents: fonts whose runs hold source text, beside the known ones,
    // and the font converted runs are set in.
    std::vector<std::pair<std::string, FormatCode>> fonts;
    std::string to_font;
};

// On a usage error: nullopt and `error` holds one line saying what is wrong.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

std::string usage_text();

// One entry of the option list that --help prints: every option the parser
// takes, so the manual page made from --help describes them all.
struct OptionHelp {
    const char* names;     // "-f, --from", or "--strict" with no short form
    const char* argument;  // "FORMAT"; empty for a flag
    const char* text;      // one line
};
const std::vector<OptionHelp>& option_help();

// The "Options:" block of --help, one option a line.
std::string option_list_text();

}  // namespace kaviron
