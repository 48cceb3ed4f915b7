#pragma once
// The names by which users choose formats: on the command line, in the
// Python module, on the web page.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats.h"

namespace kaviron {

struct FormatName {
    const char* name;
    FormatCode code;
    const char* aliases;  // blank-separated
    const char* description;
};
// Every format, in code order.
const std::vector<FormatName>& format_names();
std::optional<FormatCode> format_by_name(std::string_view name);

// The name of a format code, for messages.
std::string format_name(FormatCode code);

}  // namespace kaviron
