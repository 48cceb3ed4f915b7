#pragma once
// Which runs of a document hold text of a format: each format's fonts are
// known by name, as an exact family or a family prefix; the user adds or
// overrides names with --font NAME=FORMAT.  Matching ignores case, quotes
// and the usual style suffixes ("Mylai Bold" is Mylai).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats.h"

namespace kaviron {

class FontRules {
public:
    // The built-in names, for every format the program knows.
    FontRules();

    // --font NAME=FORMAT: an exact family, tried before every built-in name.
    void add(std::string_view family, FormatCode format);

    // The format whose font this is, or nullopt for a font no rule knows.
    std::optional<FormatCode> format_of(std::string_view font) const;

private:
    struct Rule {
        std::string name;  // normalised
        bool prefix = false;
        FormatCode format = 0;
    };
    std::vector<Rule> user_;
    std::vector<Rule> built_in_;
};

// Lower case, without quotes, blanks at the ends or style suffixes.
std::string normalized_font_name(std::string_view font);

// The font that converted text is set in: `chosen` when given (--to-font),
// otherwise the target format's own font ("Noto Sans Tamil" for Unicode).
std::string target_font_name(FormatCode target, std::string_view chosen = {});

// The text of Tamil script: U+0B80 to U+0BFF.
constexpr bool is_tamil_char(char32_t c) { return c >= 0x0B80 && c <= 0x0BFF; }

}  // namespace kaviron
