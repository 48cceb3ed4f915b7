#pragma once
// What a document conversion is asked to do, and what it reports back.
#include <cstddef>
#include <string>

#include "core/converter.h"
#include "core/formats.h"
#include "documents/font_rules.h"

namespace kaviron {

struct DocumentOptions {
    FormatCode source = 0;
    FormatCode target = 0;
    StyleOption style = STYLE_MODERN;
    FontRules fonts;
    std::string to_font;  // --to-font; empty: the target format's own font

    std::string target_font() const { return target_font_name(target, to_font); }
    // Whether a run in this font holds source text (a Unicode source is
    // told by its characters, whatever the font).
    bool is_source_font(std::string_view font) const {
        if (source == FMT_UNICODE) return true;
        std::optional<FormatCode> f = fonts.format_of(font);
        return f && *f == source;
    }
};

struct DocumentReport {
    Diagnostics diagnostics;
    std::size_t runs_changed = 0;  // runs (or text nodes) whose text was converted
};

}  // namespace kaviron
