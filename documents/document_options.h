#pragma once
// What a document conversion is asked to do, and what it reports back.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/converter.h"
#include "core/formats.h"
#include "documents/font_rules.h"
#include "documents/font_survey.h"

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

    // -f auto: the source format is told by the document's text (see
    // font_survey.h); `source` is then not read.
    bool auto_source = false;

    // Where the text of runs is noted under their fonts, when set: of every
    // run with `survey_only` (and nothing converts then), else of runs in a
    // font no rule knows.  Set by convert_document(), which decides by it.
    FontSurvey* survey = nullptr;
    bool survey_only = false;

    std::string target_font() const { return target_font_name(target, to_font); }

    // Whether a converter must look up the font of each run at all.
    bool needs_fonts() const { return survey != nullptr || source != FMT_UNICODE; }

    // Whether a run holds source text, given its font's name and what the
    // name rules say of it (a Unicode source is told by its characters,
    // whatever the font).  A font no rule knows holds no source text: those
    // whose text is detected as the source get a rule before the runs are
    // read for good.
    bool is_source_run(std::string_view font, std::optional<FormatCode> font_format, std::u32string_view text) const {
        if (survey != nullptr && (survey_only || !font_format)) survey->note(font, text);
        if (survey_only) return false;
        if (source == FMT_UNICODE) return true;
        return font_format && *font_format == source;
    }
    bool is_source_run(std::string_view font, std::u32string_view text) const {
        return is_source_run(font, needs_fonts() ? fonts.format_of(font) : std::nullopt, text);
    }
};

struct DocumentReport {
    Diagnostics diagnostics;
    std::size_t runs_changed = 0;  // runs (or text nodes) whose text was converted
    FormatCode source = 0;         // the source format the runs were read in (-f auto tells it)
    std::vector<FontDecision> detected;  // fonts whose format detection settled
};

}  // namespace kaviron
