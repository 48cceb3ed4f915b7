#include "documents/font_rules.h"

#include <array>
#include <cctype>

#include "conversion/format_names.h"

namespace kaviron {
namespace {

enum class Match { Family, Prefix };

// The fonts of each format.  The first Family row of a format names the font
// its converted text is set in.  Rows of a format this build does not know
// (format_by_name finds no such name) are left out.
struct FontNameRow {
    const char* format;
    Match match;
    const char* name;
};
constexpr FontNameRow FONT_NAME_ROWS[] = {
    // format        match            name
    {"mylai",        Match::Family,   "Mylai"},
    {"kaviron",      Match::Family,   "KAVIRON"},
    {"typewriter",   Match::Family,   "Tamil Typewriter"},
    {"cdac",         Match::Family,   "C-DAC Tamil"},
    {"unicode",      Match::Family,   "Noto Sans Tamil"},
    {"tscii",        Match::Family,   "TSCu_Paranar"},
    {"tscii",        Match::Prefix,   "TSC"},          // TSC_..., TSCu_... families
    {"tam",          Match::Family,   "TAMUni-Tamil042"},
    {"tam",          Match::Prefix,   "TAM-"},
    {"tam",          Match::Prefix,   "TAMUni-"},
    {"tab",          Match::Family,   "TAB-ELCOT-Kovai"},
    {"tab",          Match::Prefix,   "TAB-"},
    {"tab",          Match::Prefix,   "TABUni-"},
    {"tab",          Match::Family,   "TAB Tamil"},
    {"bamini",       Match::Family,   "Bamini"},
    {"bamini",       Match::Family,   "Baamini"},
};

// Romanized text is Latin text: it goes back into an ordinary font.
constexpr const char* LATIN_FONT = "Noto Sans";

// Words a family name may end with that name a style, not a family.
constexpr std::array<std::string_view, 16> STYLE_WORDS = {
    "bold", "italic", "oblique", "regular", "plain", "normal", "book", "medium",
    "light", "semibold", "demibold", "black", "heavy", "condensed", "narrow", "bolditalic",
};

bool is_style_word(std::string_view w) {
    for (std::string_view s : STYLE_WORDS) {
        if (w == s) return true;
    }
    return false;
}

}  // namespace

std::string normalized_font_name(std::string_view font) {
    // A list of families ("Mylai, serif") names its first.
    font = font.substr(0, font.find(','));
    std::string s;
    for (char c : font) {
        if (c == '"' || c == '\'') continue;
        s.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    auto trim = [&] {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
        std::size_t start = s.find_first_not_of(" \t");
        s.erase(0, start == std::string::npos ? s.size() : start);
    };
    trim();
    // Drop trailing style words ("Mylai Bold", "Bamini-Plain"), never the whole name.
    while (true) {
        std::size_t cut = s.find_last_of(" -_");
        if (cut == std::string::npos || cut == 0) break;
        if (!is_style_word(std::string_view(s).substr(cut + 1))) break;
        s.resize(cut);
        trim();
    }
    return s;
}

FontRules::FontRules() {
    for (const FontNameRow& row : FONT_NAME_ROWS) {
        std::optional<FormatCode> format = format_by_name(row.format);
        if (!format) continue;
        Rule r;
        r.prefix = row.match == Match::Prefix;
        r.name = normalized_font_name(row.name);
        r.format = *format;
        built_in_.push_back(std::move(r));
    }
}

void FontRules::add(std::string_view family, FormatCode format) {
    user_.insert(user_.begin(), Rule{normalized_font_name(family), false, format});
}

std::optional<FormatCode> FontRules::format_of(std::string_view font) const {
    std::string name = normalized_font_name(font);
    if (name.empty()) return std::nullopt;
    for (const std::vector<Rule>* rules : {&user_, &built_in_}) {
        for (const Rule& r : *rules) {
            if (r.prefix ? name.compare(0, r.name.size(), r.name) == 0 : name == r.name) return r.format;
        }
    }
    return std::nullopt;
}

std::string target_font_name(FormatCode target, std::string_view chosen) {
    if (!chosen.empty()) return std::string(chosen);
    std::string name = format_name(target);
    for (const FontNameRow& row : FONT_NAME_ROWS) {
        if (row.match == Match::Family && name == row.format) return row.name;
    }
    return LATIN_FONT;
}

}  // namespace kaviron
