/*
 * Builds the stage lists of a conversion: reader_stages() picks the stages that read a source
 * format, writer_stages() those that write a target, and conversion_stages() joins the two. A
 * format code with no case in a switch gives std::nullopt, so a pair whose source or target is not
 * handled here yields no stages at all.
 */
#include "core/format_table.h"

#include "readers/font_encoding.h"
#include "readers/romanized.h"
#include "readers/university.h"
#include "writers/cdac.h"
#include "writers/glyph_font.h"
#include "writers/madurai.h"
#include "writers/mylai.h"
#include "writers/nelvi.h"
#include "writers/typewriter.h"

namespace kaviron {
namespace {

// One reader serves the four font encodings; the format field in its state tells them apart.
std::unique_ptr<Stage> font_reader(FormatCode format) {
    FontEncodingState s;
    s.format = format;
    return make_stage<FontEncodingState, read_font_encoding, finish>(s);
}

std::unique_ptr<Stage> glyph_writer(StyleOption style) {
    GlyphFontState s;
    s.style = style;
    return make_stage<GlyphFontState, write_glyph_font, finish>(s);
}

}  // namespace

std::optional<Stages> reader_stages(FormatCode source) {
    Stages s;
    switch (source) {
        case FMT_MYLAI:
        case FMT_GLYPH:
        case FMT_TYPEWRITER:
        case FMT_CDAC:
            s.push_back(font_reader(source));
            break;
        case FMT_UNIVERSITY:
            s.push_back(make_stage<UniversityState, read_university, finish>());
            break;
        case FMT_NELVI:
        case FMT_MADURAI:  // one reader serves both schemes
            s.push_back(make_stage<RomanizedState, read_romanized, finish>());
            break;
        default:
            return std::nullopt;
    }
    return s;
}

// Only the four glyph-based targets depend on the style option; Nelvi and Madurai take none.
std::optional<Stages> writer_stages(FormatCode target, StyleOption style) {
    Stages s;
    switch (target) {
        case FMT_GLYPH:
            s.push_back(glyph_writer(style));
            break;
        // The other 8-bit encodings are re-encoded from glyph-font text, and
        // every glyph byte, a zero byte included, reaches the re-encoder.
        case FMT_MYLAI:
            s.push_back(glyph_writer(style));
            s.push_back(make_stage<MylaiState, reencode_mylai, finish>());
            break;
        case FMT_TYPEWRITER:
            s.push_back(glyph_writer(style));
            s.push_back(make_stage<TypewriterState, reencode_typewriter, finish>());
            break;
        case FMT_CDAC:
            s.push_back(glyph_writer(style));
            s.push_back(make_stage<CdacState, reencode_cdac, finish>());
            break;
        case FMT_NELVI:
            s.push_back(make_stage<NelviState, write_nelvi, finish>());
            break;
        case FMT_MADURAI:
            s.push_back(make_stage<MaduraiState, write_madurai, finish>());
            break;
        default:
            return std::nullopt;
    }
    return s;
}

// Both lists are built before the check, then the writer's stages are moved onto the end of the
// reader's, so the reader stages come first.
std::optional<Stages> conversion_stages(FormatCode source, FormatCode target, StyleOption style) {
    std::optional<Stages> r = reader_stages(source);
    std::optional<Stages> w = writer_stages(target, style);
    if (!r || !w) return std::nullopt;
    for (auto& stage : *w) r->push_back(std::move(stage));
    return r;
}

}  // namespace kaviron
