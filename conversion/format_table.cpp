#include "conversion/format_table.h"

#include "conversion/font_unicode.h"
#include "conversion/romanized_unicode.h"
#include "conversion/unicode_tscii.h"
#include "core/legacy/charts.h"
#include "readers/font_encoding.h"
#include "readers/legacy.h"
#include "readers/legacy_unicode.h"
#include "readers/romanized.h"
#include "readers/tscii.h"
#include "readers/tscii_unicode.h"
#include "readers/unicode.h"
#include "readers/university.h"
#include "writers/cdac.h"
#include "writers/foreign_mask.h"
#include "writers/glyph_font.h"
#include "writers/legacy.h"
#include "writers/madurai.h"
#include "writers/mylai.h"
#include "writers/nelvi.h"
#include "writers/tscii.h"
#include "writers/typewriter.h"
#include "writers/unicode.h"

namespace kaviron {
namespace {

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

bool is_romanized(FormatCode f) { return f == FMT_UNIVERSITY || f == FMT_NELVI || f == FMT_MADURAI; }

// Glyph-font text and the encodings made from it: characters that the
// target cannot hold become "?" or ASCII look-alikes (or nothing, when
// dropped) first, and are counted.
void add_glyph_chain(Stages& s, StyleOption style, FormatCode target, Unwritable unwritable) {
    ForeignMaskState mask = foreign_mask_for(target);
    mask.losses.drop = unwritable == Unwritable::DROPPED;
    s.push_back(make_stage<ForeignMaskState, mask_foreign, finish>(mask));
    s.push_back(glyph_writer(style));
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
        case FMT_UNICODE:
            s.push_back(make_stage<UnicodeReaderState, read_unicode, finish>());
            break;
        case FMT_TSCII:
            s.push_back(make_stage<TsciiReaderState, read_tscii, finish>());
            break;
        case FMT_UNIVERSITY:
            s.push_back(make_stage<UniversityState, read_university, finish>());
            break;
        case FMT_TAM:
        case FMT_TAB:
        case FMT_BAMINI: {
            LegacyReaderState r;
            r.format = source;
            s.push_back(make_stage<LegacyReaderState, read_legacy, finish>(r));
            break;
        }
        case FMT_NELVI:
        case FMT_MADURAI:  // one reader serves both schemes
            s.push_back(make_stage<RomanizedState, read_romanized, finish>());
            break;
        default:
            return std::nullopt;
    }
    return s;
}

std::optional<Stages> writer_stages(FormatCode target, StyleOption style, FormatCode source, Unwritable unwritable) {
    Stages s;
    const bool drop = unwritable == Unwritable::DROPPED;
    // Romanized sources keep the blank that ends a "\\tamil " switch; Unicode
    // and the 8-bit encodings have no switches, so the blank goes with it.
    bool command_blanks = is_romanized(source);
    switch (target) {
        case FMT_GLYPH:
            add_glyph_chain(s, style, target, unwritable);
            break;
        case FMT_UNICODE: {
            UnicodeWriterState w;
            w.command_blanks = command_blanks;
            s.push_back(make_stage<UnicodeWriterState, write_unicode, finish>(w));
            break;
        }
        case FMT_TSCII: {
            TsciiWriterState w;
            w.command_blanks = command_blanks;
            w.losses.drop = drop;
            s.push_back(make_stage<TsciiWriterState, write_tscii, finish>(w));
            break;
        }
        // The other 8-bit encodings are re-encoded from glyph-font text, and
        // every glyph byte, a zero byte included, reaches the re-encoder.
        case FMT_MYLAI:
            add_glyph_chain(s, style, target, unwritable);
            s.push_back(make_stage<MylaiState, reencode_mylai, finish>());
            break;
        case FMT_TYPEWRITER:
            add_glyph_chain(s, style, target, unwritable);
            s.push_back(make_stage<TypewriterState, reencode_typewriter, finish>());
            break;
        case FMT_CDAC:
            add_glyph_chain(s, style, target, unwritable);
            s.push_back(make_stage<CdacState, reencode_cdac, finish>());
            break;
        case FMT_NELVI: {
            NelviState w;
            w.losses.drop = drop;
            s.push_back(make_stage<NelviState, write_nelvi, finish>(w));
            break;
        }
        case FMT_MADURAI: {
            MaduraiState w;
            w.losses.drop = drop;
            s.push_back(make_stage<MaduraiState, write_madurai, finish>(w));
            break;
        }
        case FMT_TAM:
        case FMT_TAB:
        case FMT_BAMINI: {
            LegacyWriterState w;
            w.format = target;
            w.command_blanks = command_blanks;
            w.losses.drop = drop;
            s.push_back(make_stage<LegacyWriterState, write_legacy, finish>(w));
            break;
        }
        default:
            return std::nullopt;
    }
    return s;
}

std::optional<Stages> conversion_stages(FormatCode source, FormatCode target, StyleOption style,
                                        Unwritable unwritable) {
    if (source == FMT_TSCII && target == FMT_UNICODE) {
        // One pass, the commonest legacy conversion; the same bytes as the two stages.
        Stages s;
        s.push_back(make_stage<TsciiUnicodeState, convert_tscii_to_unicode, finish>());
        return s;
    }
    if (source == FMT_UNICODE && target == FMT_TSCII) {
        // One pass the other way: the same bytes and diagnostics as the reader and the writer.
        UnicodeTsciiState c;
        c.writer.losses.drop = unwritable == Unwritable::DROPPED;
        Stages s;
        s.push_back(make_stage<UnicodeTsciiState, convert_unicode_to_tscii, finish>(c));
        return s;
    }
    if ((source == FMT_MYLAI || source == FMT_GLYPH || source == FMT_TYPEWRITER || source == FMT_CDAC) &&
        target == FMT_UNICODE) {
        // One pass over most of the text; the same bytes as the reader and the Unicode writer.
        FontUnicodeState c;
        c.format = source;
        Stages s;
        s.push_back(make_stage<FontUnicodeState, convert_font_to_unicode, finish>(c));
        return s;
    }
    if (is_romanized(source) && target == FMT_UNICODE) {
        // One pass over Tamil text; the same bytes as the reader and the Unicode writer.
        RomanizedUnicodeState c;
        c.format = source;
        Stages s;
        s.push_back(make_stage<RomanizedUnicodeState, convert_romanized_to_unicode, finish>(c));
        return s;
    }
    if (legacy::is_legacy_format(source) && target == FMT_UNICODE) {
        // One pass again: the same bytes as the reader and the Unicode writer.
        LegacyUnicodeState c;
        c.format = source;
        Stages s;
        s.push_back(make_stage<LegacyUnicodeState, convert_legacy_to_unicode, finish>(c));
        return s;
    }
    std::optional<Stages> r = reader_stages(source);
    std::optional<Stages> w = writer_stages(target, style, source, unwritable);
    if (!r || !w) return std::nullopt;
    for (auto& stage : *w) r->push_back(std::move(stage));
    return r;
}

}  // namespace kaviron
