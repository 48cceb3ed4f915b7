#pragma once
// What a document conversion is asked to do, and what it reports back.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/converter.h"
#include "core/formats.h"
#include "documents/font_rules.h"

namespace kaviron {

struct DocumentOptions {
    DocumentOptions() = default;
    DocumentOptions(FormatCode from, FormatCode to, StyleOption with_style = STYLE_MODERN)
        : source(from), target(to), style(with_style) {}

    FormatCode source = 0;
    FormatCode target = 0;
    StyleOption style = STYLE_MODERN;
    FontRules fonts;
    std::string to_font;  // --to-font; empty: the target format's own font

    // Runs in a font no name rule knows: when set, asked whether their text
    // is in the source format (a detector of formats can answer); unset,
    // such runs are left alone.
    std::function<bool(std::u32string_view text)> unknown_font_holds_source;

    std::string target_font() const { return target_font_name(target, to_font); }

    // Whether a run holds source text, given what the name rules say of its
    // font (a Unicode source is told by its characters, whatever the font).
    bool is_source_run(std::optional<FormatCode> font_format, std::u32string_view text) const {
        if (source == FMT_UNICODE) return true;
        if (font_format) return *font_format == source;
        return unknown_font_holds_source && unknown_font_holds_source(text);
    }
    bool is_source_run(std::string_view font, std::u32string_view text) const {
        return is_source_run(source == FMT_UNICODE ? std::nullopt : fonts.format_of(font), text);
    }
};

struct DocumentReport {
    Diagnostics diagnostics;
    std::size_t runs_changed = 0;  // runs (or text nodes) whose text was converted
};

}  // namespace kaviron
