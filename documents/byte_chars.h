#pragma once
// How documents store the bytes of 8-bit font text as characters.  A word
// processor keeps such text as the characters its bytes are in Windows-1252,
// or, for a font declared as a symbol font, as U+F020 to U+F0FF (the byte
// plus 0xF000).  Both read back to the same bytes.
#include <cstdint>
#include <optional>

#include "core/utf8.h"

namespace kaviron {

enum class ByteForm {
    Windows1252,  // the character the byte is in Windows-1252
    Symbol,       // U+F000 plus the byte (bytes below 0x20 stay themselves)
};

// The byte a stored character stands for, in either form; nullopt for a
// character no byte stands for (Tamil Unicode text in a hybrid font, arrows, ...).
constexpr std::optional<std::uint8_t> byte_of_char(char32_t c) noexcept {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
    if (c >= 0xF020 && c <= 0xF0FF) return static_cast<std::uint8_t>(c - 0xF000);
    for (unsigned b = 0x80; b < 0xA0; ++b) {
        if (utf8::windows_1252(static_cast<std::uint8_t>(b)) == c) return static_cast<std::uint8_t>(b);
    }
    return std::nullopt;
}

constexpr char32_t char_of_byte(std::uint8_t b, ByteForm form) noexcept {
    if (form == ByteForm::Symbol && b >= 0x20) return char32_t{0xF000} + b;
    return utf8::windows_1252(b);
}

}  // namespace kaviron
