// Letter code -> glyph font -> (re-encoder) -> font-encoding reader gives
// the letter code back, for every syllable, independent letter, digit and
// sign, in every style, except where an encoding cannot hold a letter or
// draws it with another's glyph.  Those exceptions are listed in one table,
// each with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "converter_testing.h"
#include "conversion/format_table.h"
#include "core/formats.h"
#include "core/letter_code.h"
#include "core/stream.h"
#include "readers/font_encoding.h"
#include "writers/glyph_font.h"

namespace kaviron {
namespace {

using testing::to_hex;

struct Route {
    const char* name;
    FormatCode format;
};

const Route ROUTES[] = {
    {"glyph font", FMT_GLYPH},
    {"C-DAC", FMT_CDAC},
    {"Mylai", FMT_MYLAI},
    {"typewriter", FMT_TYPEWRITER},
};

std::string run(std::string_view in, auto convert, std::size_t room) {
    std::string out(room, '\0');
    out.resize(convert(testing::bytes_of(in), MutableByteSpan(reinterpret_cast<std::uint8_t*>(out.data()), out.size())));
    return out;
}

// Through the target's whole writer chain (the mask of what the font
// lacks, the glyph-font writer, the re-encoder) and the reader.
std::string round_trip(const Route& route, StyleOption style, std::string_view code) {
    std::string text;
    Chain chain(*writer_stages(route.format, style), [&](ByteSpan b) { text.append(b.begin(), b.end()); });
    chain.push(testing::bytes_of(code));
    chain.finish();
    return run(text, [&](ByteSpan i, MutableByteSpan o) { return read_font_encoding(i, o, route.format); },
               read_font_encoding_max_output(text.size()));
}

// Every syllable, independent letter, glyph code, digit and sign.
std::vector<std::string> all_units() {
    std::vector<std::string> units;
    for (char c = 'A'; c <= 'X'; ++c)
        for (char v = 'n'; v <= 'z'; ++v) units.push_back({c, v});
    for (char v = 'n'; v <= 'z'; ++v) units.push_back({v});
    for (char g : std::string("YZabcdefghijklm")) units.push_back({g});
    for (int s = FIRST_DIGIT; s <= OLD_NAA; ++s) units.push_back({static_cast<char>(s)});
    return units;
}

constexpr int MODERN = 1 << STYLE_MODERN, OLD = 1 << STYLE_OLD, PROPOSED = 1 << STYLE_PROPOSED;
constexpr int ALL_STYLES = MODERN | OLD | PROPOSED;

// One row stands for several units: in `code` a '|' separates units and a
// '?' stands for every vowel code and the pulli, which a '*' in `read_back`
// stands for.  A "?" read back is the question mark the writer put there.
// A row's format, or one of these for several.
constexpr FormatCode ANY_FONT = -1, MADE_FROM_GLYPHS = -2;

struct Exception {
    FormatCode format;
    int styles;
    const char* code;
    const char* read_back;
    const char* reason;
};


// What the encodings force.  Any other difference is a fault.
const Exception EXCEPTIONS[] = {
    // Glyph font, and so every encoding made from it.
    {ANY_FONT, ALL_STYLES, "\xA0", "0", "digit zero is the ASCII zero"},
    {ANY_FONT, ALL_STYLES, "\xA1", "An", "digit one shares the glyph of ka"},
    {ANY_FONT, ALL_STYLES, "\xA2", "r", "digit two shares the glyph of the vowel u"},
    {ANY_FONT, ALL_STYLES, "\xA5", "Lr", "digit five shares the glyph of ru"},
    {ANY_FONT, ALL_STYLES, "\xA7", "t", "digit seven shares the glyph of the vowel e"},
    {ANY_FONT, ALL_STYLES, "\xA8", "n", "digit eight shares the glyph of the vowel a"},
    {ANY_FONT, ALL_STYLES, "\xB0", "Fo", "the old ligature reads as the syllable nnaa"},
    {ANY_FONT, ALL_STYLES, "\xB1", "Qo", "the old ligature reads as the syllable rraa"},
    {ANY_FONT, ALL_STYLES, "\xB2", "Ro", "the old ligature reads as the syllable alveolar naa"},

    // The fonts made from the glyph font: what they have no glyph for is
    // written "?" and counted.
    {MADE_FROM_GLYPHS, ALL_STYLES, "Y|Z|a|b|c|d|e|f|g|h|i|j|k|l|m", "?", "no glyph for the glyph font's further glyphs"},
    {MADE_FROM_GLYPHS, ALL_STYLES, "\xA3|\xA4|\xA6|\xA9", "?", "no glyph for the Tamil digits three, four, six, nine"},
    {MADE_FROM_GLYPHS, ALL_STYLES, "\xAB|\xAC|\xAD|\xAE", "?", "no glyph for the month, year and as-above signs and Om"},
    {MADE_FROM_GLYPHS, ALL_STYLES, "\xAA", "r", "the pillaiyar suzhi is written as the vowel u, the letter it is drawn as"},
    {FMT_CDAC, ALL_STYLES, "S?", "?", "C-DAC has no sha"},
    {FMT_TYPEWRITER, ALL_STYLES, "S?", "?", "the typewriter font has no sha"},
    {FMT_TYPEWRITER, ALL_STYLES, "X?", "AzT*",
     "the typewriter font has no ksha: ka, pulli and ssa, which read back as those letters (the same Unicode text)"},
};

// The read-back that the table gives for a unit, if any, and which row.
const Exception* exception_for(FormatCode format, StyleOption style, const std::string& unit, std::string& read_back) {
    for (const Exception& e : EXCEPTIONS) {
        const bool format_matches = e.format == format || e.format == ANY_FONT ||
                                    (e.format == MADE_FROM_GLYPHS && format != FMT_GLYPH);
        if (!format_matches || !(e.styles & (1 << style))) continue;
        std::string_view codes = e.code;
        while (true) {
            const std::size_t bar = codes.find('|');
            const std::string_view code = codes.substr(0, bar);
            const bool any_vowel = code.size() == 2 && code[1] == '?' && unit.size() == 2 &&
                                   (is_vowel(static_cast<LetterCode>(unit[1])) || unit[1] == PULLI);
            if (code == unit || (any_vowel && code[0] == unit[0])) {
                read_back = e.read_back;
                if (any_vowel) std::replace(read_back.begin(), read_back.end(), '*', unit[1]);
                return &e;
            }
            if (bar == std::string_view::npos) break;
            codes.remove_prefix(bar + 1);
        }
    }
    return nullptr;
}

TEST(FontRoundTrip, EverySyllableLetterDigitAndSign) {
    const std::vector<std::string> units = all_units();
    std::set<const Exception*> used;
    for (const Route& route : ROUTES) {
        for (StyleOption style : {STYLE_MODERN, STYLE_OLD, STYLE_PROPOSED}) {
            for (const std::string& unit : units) {
                std::string expected = unit;
                if (const Exception* e = exception_for(route.format, style, unit, expected)) used.insert(e);
                const std::string got = round_trip(route, style, unit);
                EXPECT_EQ(to_hex(got), to_hex(expected))
                    << route.name << ", style " << style << ": «" << unit << "» came back as «" << got << "»";
            }
        }
    }
    for (const Exception& e : EXCEPTIONS) {
        EXPECT_TRUE(used.count(&e)) << "exception no longer needed: «" << e.code << "» (" << e.reason << ")";
    }
}

// In running text the units that come back whole do so too: no rule reaches
// across the blank between two words.
TEST(FontRoundTrip, UnitsInRunningText) {
    const std::vector<std::string> units = all_units();
    for (const Route& route : ROUTES) {
        for (StyleOption style : {STYLE_MODERN, STYLE_OLD, STYLE_PROPOSED}) {
            std::string text;
            for (const std::string& unit : units) {
                std::string ignored;
                if (!exception_for(route.format, style, unit, ignored)) text += unit + " ";
            }
            EXPECT_EQ(to_hex(round_trip(route, style, text)), to_hex(text)) << route.name << ", style " << style;
        }
    }
}

// Glyph-font text that the writer made reads back as letter code that the
// writer turns into the same glyph-font text, whatever the mix of syllables,
// independent letters, digits, Latin passages and plain bytes: the cases
// where the letter code differs (digits that share a glyph, e and lla read
// as au) draw the same glyphs.
TEST(FontRoundTrip, GlyphTextSurvivesReadingAndWriting) {
    std::vector<std::string> pieces = all_units();
    // The old ligature codes read back as syllables that only the old style
    // draws as ligatures.
    std::erase_if(pieces, [](const std::string& p) { return p.size() == 1 && p[0] >= '\xB0' && p[0] <= '\xB2'; });
    for (const char* extra : {"A", "P", "Pn", "z", " ", " ", ", ", "\n", "12", "\xB4Hi there\xB3", "\xB4OK\xB3 "})
        pieces.push_back(extra);
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        const auto style = static_cast<StyleOption>(round % 3);
        std::string code;
        for (int k = static_cast<int>(rng() % 12); k >= 0; --k) code += pieces[rng() % pieces.size()];
        const auto write = [&](std::string_view letters) {
            return run(letters, [&](ByteSpan i, MutableByteSpan o) { return write_glyph_font(i, o, style); },
                       write_glyph_font_max_output(letters.size()));
        };
        const std::string text = write(code);
        const std::string read = run(text, [](ByteSpan i, MutableByteSpan o) { return read_font_encoding(i, o, FMT_GLYPH); },
                                     read_font_encoding_max_output(text.size()));
        EXPECT_EQ(to_hex(write(read)), to_hex(text)) << "style " << style << ", letter code «" << code << "» read as «"
                                                     << read << "»";
    }
}

// The reader and the writer streamed through one chain, fed in small
// pieces, give what the one-call forms give.
TEST(FontRoundTrip, ReaderAndWriterStreamInAChain) {
    std::mt19937 rng(23);
    std::vector<std::string> pieces = all_units();
    pieces.push_back("\xB4Latin words, here\xB3 ");
    std::string code;
    while (code.size() < 20000) code += pieces[rng() % pieces.size()] + (rng() % 3 == 0 ? " " : "");
    for (StyleOption style : {STYLE_MODERN, STYLE_OLD, STYLE_PROPOSED}) {
        const std::string text = run(code, [&](ByteSpan i, MutableByteSpan o) { return write_glyph_font(i, o, style); },
                                     write_glyph_font_max_output(code.size()));
        const std::string letters = run(
            text, [](ByteSpan i, MutableByteSpan o) { return read_font_encoding(i, o, FMT_GLYPH); },
            read_font_encoding_max_output(text.size()));
        const std::string expected = run(
            letters, [&](ByteSpan i, MutableByteSpan o) { return write_glyph_font(i, o, style); },
            write_glyph_font_max_output(letters.size()));

        std::vector<std::unique_ptr<Stage>> stages;
        FontEncodingState reader;
        reader.format = FMT_GLYPH;
        GlyphFontState writer;
        writer.style = style;
        stages.push_back(make_stage<FontEncodingState, read_font_encoding, finish>(reader));
        stages.push_back(make_stage<GlyphFontState, write_glyph_font, finish>(writer));
        std::string streamed;
        Chain chain(std::move(stages), [&](ByteSpan b) { streamed.append(b.begin(), b.end()); }, 0);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 97, text.size() - at);
            chain.push(testing::bytes_of(std::string_view(text).substr(at, n)));
            at += n;
        }
        chain.finish();
        EXPECT_EQ(streamed.size(), expected.size()) << "style " << style;
        EXPECT_TRUE(streamed == expected) << "style " << style;
    }
}

}  // namespace
}  // namespace kaviron
