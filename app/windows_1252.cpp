/*
 * Maps bytes to Unicode characters through Windows-1252 and back, and carries whole strings
 * between those bytes and UTF-8. Bytes 0x00–0x7F and 0xA0–0xFF map to the character of the same
 * value, and only 0x80–0x9F go through the table. The UTF-8 helpers encode up to three bytes and
 * decode with full validity checks, so the string converters build on the single-character
 * mappings.
 */
#include "app/windows_1252.h"

#include <iterator>

namespace kaviron {
namespace {

// Bytes 0x80 to 0x9F; every other byte is the character of the same value.
constexpr char16_t HIGH_CONTROLS_MAP[] = {
    /* 0x80 */ 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    /* 0x90 */ 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// One entry for each byte from 0x80 to 0x9F; the lookups below index and search exactly this
// range.
static_assert(std::size(HIGH_CONTROLS_MAP) == 32);

// Writes at most three bytes, which covers every value the table yields (all below 0x10000). For
// example, 0x20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The next character of UTF-8 text, or nullopt for a malformed sequence;
// advances past what it read (one byte when malformed).
std::optional<char32_t> next_utf8(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(pos);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0 && lead >= 0xC2) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07;
    } else {
        ++pos;
        return std::nullopt;
    }
    // Needs bytes pos+1 through pos+extra to exist; a sequence cut off at the end of the text is
    // malformed.
    if (pos + static_cast<std::size_t>(extra) >= s.size()) {
        ++pos;
        return std::nullopt;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            // Skips only the lead byte, so a byte that is not a continuation is read again as the
            // start of the next character.
            ++pos;
            return std::nullopt;
        }
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates and values beyond
    // U+10FFFF.
    constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return std::nullopt;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return c;
}

}  // namespace

char32_t windows_1252_to_unicode(std::uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) return HIGH_CONTROLS_MAP[byte - 0x80];
    return byte;
}

std::optional<std::uint8_t> unicode_to_windows_1252(char32_t c) {
    // Outside these ranges, a character maps only if some table entry equals it. The C1 controls
    // the table keeps (0x81, 0x8D, 0x8F, 0x90, 0x9D) are found that way.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
    for (std::size_t i = 0; i < std::size(HIGH_CONTROLS_MAP); ++i) {
        if (HIGH_CONTROLS_MAP[i] == c) return static_cast<std::uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

std::string windows_1252_to_utf8(std::string_view bytes) {
    std::string out;
    // Bytes from 0xA0 take two UTF-8 bytes and table characters take up to three, so this reserve
    // is a guess, not a bound.
    out.reserve(bytes.size() * 2);
    for (char b : bytes) append_utf8(out, windows_1252_to_unicode(static_cast<std::uint8_t>(b)));
    return out;
}

std::string utf8_to_windows_1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::optional<char32_t> c = next_utf8(utf8, pos);
        std::optional<std::uint8_t> b = c ? unicode_to_windows_1252(*c) : std::nullopt;
        // Writes one '?' for each malformed byte skipped and one for each character no byte stands
        // for.
        out.push_back(b ? static_cast<char>(*b) : '?');
    }
    return out;
}

}  // namespace kaviron
