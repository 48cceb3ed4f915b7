#include "conversion/diagnostic_messages.h"

#include <cstdint>
#include <cstdio>

#include "core/utf8.h"

namespace kaviron {

std::string describe_character(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    std::uint8_t bytes[4];
    std::size_t n = utf8::encode(c, bytes);
    return std::string(code) + " '" + std::string(reinterpret_cast<const char*>(bytes), n) + "'";
}

std::string invalid_input_message(const Diagnostics& d, const std::string& source_name) {
    if (d.invalid_input == 0) return {};
    return std::to_string(d.invalid_input) + " invalid UTF-8 sequence" + (d.invalid_input == 1 ? "" : "s") +
           " in " + source_name + ", the first at byte offset " + std::to_string(d.first_invalid_offset);
}

std::string lost_characters_message(const Diagnostics& d, const std::string& source_name) {
    if (d.lost == 0) return {};
    return std::to_string(d.lost) + " character" + (d.lost == 1 ? "" : "s") + " of " + source_name +
           " cannot be written in the target format and became \"?\" (the first: " +
           describe_character(d.first_lost) + " on line " + std::to_string(d.first_lost_line) + ")";
}

}  // namespace kaviron
