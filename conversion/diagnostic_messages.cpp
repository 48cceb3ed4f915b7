/*
 * Builds the English sentences that report what a conversion noticed: invalid UTF-8, bytes the
 * source encoding leaves unused or uncertain, and characters lost or approximated. Each message
 * returns an empty string when its count is zero, picks singular or plural from the count, and
 * names the first case by byte offset or line. describe_character is what the lost-character
 * message uses to name a character.
 */
#include "conversion/diagnostic_messages.h"

#include <cstdint>
#include <cstdio>

#include "core/utf8.h"

namespace kaviron {

std::string describe_character(char32_t c) {
    char code[16];
    // %04X pads to at least four digits: 0xE9 gives "U+00E9", while 0x1F600 keeps all five digits.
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

std::string untrusted_input_message(const Diagnostics& d, const std::string& source_name) {
    if (d.untrusted_input == 0) return {};
    char first[48];
    // The offset is cast because %llu needs unsigned long long whatever its stored type.
    std::snprintf(first, sizeof first, "0x%02X at byte offset %llu", d.first_untrusted_byte,
                  static_cast<unsigned long long>(d.first_untrusted_offset));
    return std::to_string(d.untrusted_input) + " byte" + (d.untrusted_input == 1 ? "" : "s") + " of " + source_name +
           " that its encoding leaves unused or uncertain (the first: " + first + ")";
}

namespace {

std::string characters(std::uint64_t n) { return std::to_string(n) + " character" + (n == 1 ? "" : "s"); }

}  // namespace

// How many became ASCII look-alikes and how many "?", each with the first of them.
std::string lost_characters_message(const Diagnostics& d, const std::string& source_name) {
    if (d.lost == 0 && d.approximated == 0) return {};
    auto first = [](char32_t c, std::uint64_t line) {
        return " (the first: " + describe_character(c) + " on line " + std::to_string(line) + ")";
    };
    const std::string alike = "became ASCII look-alikes" + first(d.first_approximated, d.first_approximated_line);
    const std::string lost = "became \"?\"" + first(d.first_lost, d.first_lost_line);
    std::string what = characters(d.lost + d.approximated) + " of " + source_name + " cannot be written in the target format";
    // Only look-alikes: e.g. approximated 3 gives "3 characters of SOURCE cannot be written in the
    // target format and became ASCII look-alikes (the first: ...)".
    if (d.lost == 0) return what + " and " + alike;
    if (d.approximated == 0) return what + " and " + lost;
    // Both kinds: the total first, then each count with its own first character.
    return what + ": " + std::to_string(d.approximated) + " " + alike + ", " + std::to_string(d.lost) + " " + lost;
}

}  // namespace kaviron
