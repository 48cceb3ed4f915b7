#pragma once
// 8-bit font-encoding text on a Unicode clipboard.  A word processor shows
// such text, before the Tamil font is applied, as the characters its bytes
// are in Windows-1252; the desktop clipboard holds those characters, and
// they come back to the same bytes.  Every byte maps to its own character
// (the five bytes Windows-1252 leaves undefined map to the C1 controls of
// the same value), so any byte string survives the round trip.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kaviron {

char32_t windows_1252_to_unicode(std::uint8_t byte);
// nullopt for a character that no byte stands for.
std::optional<std::uint8_t> unicode_to_windows_1252(char32_t c);

// Bytes to UTF-8 text, and back.  Characters that no byte stands for, and
// malformed UTF-8, come back as "?".
std::string windows_1252_to_utf8(std::string_view bytes);
std::string utf8_to_windows_1252(std::string_view utf8);

}  // namespace kaviron
