/*
 * Holds the one table of format names, aliases and descriptions, and looks formats up in it both
 * ways: from a word a user typed to a format code, and from a code back to its name.
 */
#include "conversion/format_names.h"

#include <sstream>

namespace kaviron {

const std::vector<FormatName>& format_names() {
    static const std::vector<FormatName> names = {
        {"mylai", FMT_MYLAI, "myl 1", "Mylai font encoding"},
        {"kaviron", FMT_GLYPH, "glyph kvr 2", "KAVIRON glyph-font encoding (KAVIRON.TTF)"},
        {"typewriter", FMT_TYPEWRITER, "tw 3", "Tamil typewriter font encoding"},
        {"cdac", FMT_CDAC, "c-dac 4", "C-DAC Tamil text"},
        {"unicode", FMT_UNICODE, "utf8 utf-8 5", "Unicode text (UTF-8)"},
        {"tscii", FMT_TSCII, "6", "TSCII 1.7"},
        {"university", FMT_UNIVERSITY, "univ 7", "University romanization (read only)"},
        {"nelvi", FMT_NELVI, "nel 8", "Nelvi romanization (reads Madurai too)"},
        {"madurai", FMT_MADURAI, "mad 9", "Madurai romanization"},
        {"tam", FMT_TAM, "10", "TAM, Tamil Nadu's monolingual 8-bit glyph encoding (TAM- fonts)"},
        {"tab", FMT_TAB, "11", "TAB, Tamil Nadu's bilingual 8-bit glyph encoding (TAB- fonts)"},
        {"bamini", FMT_BAMINI, "baamini 12", "Bamini font's 7-bit glyph layout"},
    };
    return names;
}

// Entries are tried in table order, each name before its aliases, and the first exact match wins,
// so case counts; "utf-8" finds unicode through its second alias, and an unknown word gives
// nullopt.
std::optional<FormatCode> format_by_name(std::string_view name) {
    for (const FormatName& f : format_names()) {
        if (name == f.name) return f.code;
        std::istringstream aliases(f.aliases);
        for (std::string a; aliases >> a;) {
            if (name == a) return f.code;
        }
    }
    return std::nullopt;
}

std::string format_name(FormatCode code) {
    for (const FormatName& f : format_names()) {
        if (f.code == code) return f.name;
    }
    // A code with no table entry is shown as its decimal number.
    return std::to_string(code);
}

}  // namespace kaviron
