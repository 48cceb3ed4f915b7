// Letter code -> glyph font -> (re-encoder) -> font-encoding reader gives
// the letter code back, for every syllable, independent letter, digit and
// sign, in every style, except where an encoding cannot tell two things
// apart.  Those exceptions are listed in one table, each with its reason.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "converter_testing.h"
#include "core/formats.h"
#include "core/letter_code.h"
#include "core/stream.h"
#include "readers/font_encoding.h"
#include "writers/cdac.h"
#include "writers/glyph_font.h"
#include "writers/mylai.h"
#include "writers/typewriter.h"

namespace kaviron {
namespace {

using testing::to_hex;

using Reencode = std::size_t (*)(ByteSpan, MutableByteSpan) noexcept;

struct Route {
    const char* name;
    FormatCode format;
    Reencode reencode;  // nullptr: the glyph font itself
};

const Route ROUTES[] = {
    {"glyph font", FMT_GLYPH, nullptr},
    {"C-DAC", FMT_CDAC, reencode_cdac},
    {"Mylai", FMT_MYLAI, reencode_mylai},
    {"typewriter", FMT_TYPEWRITER, reencode_typewriter},
};

std::string run(std::string_view in, auto convert, std::size_t room) {
    std::string out(room, '\0');
    out.resize(convert(testing::bytes_of(in), MutableByteSpan(reinterpret_cast<std::uint8_t*>(out.data()), out.size())));
    return out;
}

std::string round_trip(const Route& route, StyleOption style, std::string_view code) {
    std::string text = run(code, [&](ByteSpan i, MutableByteSpan o) { return write_glyph_font(i, o, style); },
                           write_glyph_font_max_output(code.size()));
    if (route.reencode != nullptr) text = run(text, route.reencode, 2 * text.size() + 1);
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
// '?' stands for every vowel code and the pulli, carried into `read_back`.
// A `read_back` of PASSED means that the glyph-font bytes come back
// unchanged, as plain bytes.
struct Exception {
    FormatCode format;
    int styles;
    const char* code;
    const char* read_back;
    const char* reason;
};

const char* const GLYPH_CODES_ONLY = "Y|Z|a|b|c|d|e|f|g|h|i|j|k|l|m";
const char* const PASSED = nullptr;

// What the encodings force.  Any other difference is a fault.
const Exception EXCEPTIONS[] = {
    // Glyph font.
    {FMT_GLYPH, ALL_STYLES, "\xA0", "0", "digit zero is the ASCII zero"},
    {FMT_GLYPH, ALL_STYLES, "\xA1", "An", "digit one shares the glyph of ka"},
    {FMT_GLYPH, ALL_STYLES, "\xA2", "r", "digit two shares the glyph of the vowel u"},
    {FMT_GLYPH, ALL_STYLES, "\xA5", "Lr", "digit five shares the glyph of ru"},
    {FMT_GLYPH, ALL_STYLES, "\xA7", "t", "digit seven shares the glyph of the vowel e"},
    {FMT_GLYPH, ALL_STYLES, "\xA8", "n", "digit eight shares the glyph of the vowel a"},
    {FMT_GLYPH, ALL_STYLES, "\xB0", "Fo", "the old ligature reads as the syllable nnaa"},
    {FMT_GLYPH, ALL_STYLES, "\xB1", "Qo", "the old ligature reads as the syllable rraa"},
    {FMT_GLYPH, ALL_STYLES, "\xB2", "Ro", "the old ligature reads as the syllable alveolar naa"},

    // C-DAC.
    {FMT_CDAC, ALL_STYLES, "S?", "U?", "C-DAC has no sha; it is written as sa"},
    {FMT_CDAC, MODERN | OLD, "Bs", "Wn", "nguu is nga and a uu tail; the tail added to nga gives ja"},
    {FMT_CDAC, MODERN | OLD, "Ks", "Ez", "yuu is ya and a uu tail; the tail added to ya gives tta with pulli"},
    {FMT_CDAC, MODERN | OLD, "Ns", "Hz", "vuu is va and a uu tail; the tail added to va gives dental na with pulli"},
    {FMT_CDAC, MODERN | OLD, "Js", "JrJs", "the tail after mu stays 0xEA, which C-DAC reads as muu"},
    {FMT_CDAC, MODERN | OLD, "Ls", "LrJs", "the tail after ru stays 0xEA, which C-DAC reads as muu"},
    {FMT_CDAC, MODERN | OLD, "Os", "OrJs", "the tail after zhu stays 0xEA, which C-DAC reads as muu"},
    {FMT_CDAC, MODERN | OLD, "Rs", "s", "C-DAC has no alveolar nuu: the tail added to nu gives the bare uu sign"},
    {FMT_CDAC, OLD, "Fo|Fx", "Fs", "the old nnaa ligature stays 0xE6, which C-DAC reads as nnuu"},
    {FMT_CDAC, OLD, "Qo|Qx", "Gs", "the old rraa ligature stays 0xE7, which C-DAC reads as tuu"},
    {FMT_CDAC, OLD, "Ro|Rx", "Hs", "the old naa ligature stays 0xE8, which C-DAC reads as nuu"},
    {FMT_CDAC, ALL_STYLES, "\xB0", "Fs", "the old nnaa ligature stays 0xE6, which C-DAC reads as nnuu"},
    {FMT_CDAC, ALL_STYLES, "\xB1", "Gs", "the old rraa ligature stays 0xE7, which C-DAC reads as tuu"},
    {FMT_CDAC, ALL_STYLES, "\xB2", "Hs", "the old naa ligature stays 0xE8, which C-DAC reads as nuu"},
    {FMT_CDAC, ALL_STYLES, "z", "q", "the aytham is written as 0x40, which C-DAC reads as the vowel ii"},
    {FMT_CDAC, ALL_STYLES, GLYPH_CODES_ONLY, "", "C-DAC has no byte for the further glyphs of the glyph font"},
    {FMT_CDAC, ALL_STYLES, "\xA0", "0", "digit zero is the ASCII zero"},
    {FMT_CDAC, ALL_STYLES, "\xA1", "An", "digit one shares the glyph of ka"},
    {FMT_CDAC, ALL_STYLES, "\xA2", "r", "digit two shares the glyph of the vowel u"},
    {FMT_CDAC, ALL_STYLES, "\xA5", "Lr", "digit five shares the glyph of ru"},
    {FMT_CDAC, ALL_STYLES, "\xA7", "t", "digit seven shares the glyph of the vowel e"},
    {FMT_CDAC, ALL_STYLES, "\xA8", "n", "digit eight shares the glyph of the vowel a"},
    {FMT_CDAC, ALL_STYLES, "\xA3|\xA4|\xA6|\xA9", "", "C-DAC has no Tamil digits; the glyph bytes read as nothing"},
    {FMT_CDAC, ALL_STYLES, "\xAA", "\xFF", "C-DAC has no pillaiyar suzhi; its glyph byte passes as 0xFF"},
    {FMT_CDAC, ALL_STYLES, "\xAB|\xAC|\xAD", ".", "C-DAC has no month, year or as-above sign; each is written as a full stop"},
    {FMT_CDAC, ALL_STYLES, "\xAE", "x", "the Om sign is written as 0x4B, which C-DAC reads as the vowel oo"},
    {FMT_CDAC, ALL_STYLES, "\xAF", "\xAFz", "C-DAC's sri byte reads as sri with a pulli"},

    // Mylai.
    {FMT_MYLAI, ALL_STYLES, "Dr", "Hr", "Mylai writes nyu and dental nu with one byte, 0x57, which reads as nu"},
    {FMT_MYLAI, ALL_STYLES, "Ds", "Hs", "Mylai writes nyuu as nyu and a tail; nyu reads as nu"},
    {FMT_MYLAI, ALL_STYLES, "Y|Z|a|b|c|d|e|f|g|h|i|j|k|l|m|\xA3|\xA4|\xA6|\xA9|\xAA|\xAE", PASSED,
     "Mylai has no glyph for these; their glyph-font bytes from 0x80 up pass unchanged"},
    {FMT_MYLAI, ALL_STYLES, "\xA0", "0", "digit zero is the ASCII zero"},
    {FMT_MYLAI, ALL_STYLES, "\xA1", "An", "digit one shares the glyph of ka"},
    {FMT_MYLAI, ALL_STYLES, "\xA2", "r", "digit two shares the glyph of the vowel u"},
    {FMT_MYLAI, ALL_STYLES, "\xA5", "Lr", "digit five shares the glyph of ru"},
    {FMT_MYLAI, ALL_STYLES, "\xA7", "t", "digit seven shares the glyph of the vowel e"},
    {FMT_MYLAI, ALL_STYLES, "\xA8", "n", "digit eight shares the glyph of the vowel a"},
    {FMT_MYLAI, ALL_STYLES, "\xAB|\xAC|\xAD", ".", "Mylai has no month, year or as-above sign; each is written as a full stop"},
    {FMT_MYLAI, ALL_STYLES, "\xB0", "Fo", "the old nnaa ligature reads as the syllable nnaa"},
    {FMT_MYLAI, ALL_STYLES, "\xB1", "Ro", "the old rraa ligature is written 0x24 0x61, and Mylai reads 0x24 as alveolar naa"},
    {FMT_MYLAI, ALL_STYLES, "\xB2", "Rn", "the old naa ligature is written 0x5B with no aa sign, and 0x5B is alveolar na"},
    {FMT_MYLAI, OLD, "Qo|Qx", "Ro", "the old rraa ligature is written 0x24 0x61, and Mylai reads 0x24 as alveolar naa"},
    {FMT_MYLAI, OLD, "Ro", "Rn", "the old naa ligature is written 0x5B with no aa sign, and 0x5B is alveolar na"},
    {FMT_MYLAI, OLD, "Rx", "Ru", "the old naa ligature is written 0x5B with no aa sign, and 0x5B is alveolar na"},

    // Typewriter.
    {FMT_TYPEWRITER, ALL_STYLES, "S?", "U?", "the typewriter has no sha; it is written as sa"},
    {FMT_TYPEWRITER, ALL_STYLES, "X?", "T?", "the typewriter has no ksha; it is written as ssa"},
    {FMT_TYPEWRITER, ALL_STYLES, "Br|Dr", "Hr", "ngu, nyu and dental nu are one typewriter byte, 0x45, which reads as nu"},
    {FMT_TYPEWRITER, ALL_STYLES, "Ds", "Hs", "nyuu is written as nyu and a tail; nyu reads as nu"},
    {FMT_TYPEWRITER, PROPOSED, "Bs", "Hs", "proposed nguu is ngu and the aa sign; ngu reads as nu"},
    {FMT_TYPEWRITER, ALL_STYLES, "Y|Z|a|b|c|d|e|f|g|h|i|j|k|l|m|\xA3|\xA4|\xA6|\xA9|\xAA", PASSED,
     "the typewriter has no glyph for these; their glyph-font bytes from 0x80 up pass unchanged"},
    {FMT_TYPEWRITER, ALL_STYLES, "\xA0", "0", "digit zero is the ASCII zero"},
    {FMT_TYPEWRITER, ALL_STYLES, "\xA1", "An", "digit one shares the glyph of ka"},
    {FMT_TYPEWRITER, ALL_STYLES, "\xA2", "r", "digit two shares the glyph of the vowel u"},
    {FMT_TYPEWRITER, ALL_STYLES, "\xA5", "Lr", "digit five shares the glyph of ru"},
    {FMT_TYPEWRITER, ALL_STYLES, "\xA7", "t", "digit seven shares the glyph of the vowel e"},
    {FMT_TYPEWRITER, ALL_STYLES, "\xA8", "n", "digit eight shares the glyph of the vowel a"},
    {FMT_TYPEWRITER, ALL_STYLES, "\xAB|\xAC|\xAD", ".",
     "the typewriter has no month, year or as-above sign; each is written as a full stop"},
    {FMT_TYPEWRITER, ALL_STYLES, "\xAE", "x", "the Om sign is written as 0x58, which reads as the vowel oo"},
    {FMT_TYPEWRITER, ALL_STYLES, "\xB0", "Fo", "the old ligature reads as the syllable nnaa"},
    {FMT_TYPEWRITER, ALL_STYLES, "\xB1", "Qo", "the old ligature reads as the syllable rraa"},
    {FMT_TYPEWRITER, ALL_STYLES, "\xB2", "Ro", "the old ligature reads as the syllable alveolar naa"},
};

// The read-back that the table gives for a unit, if any, and which row.
const Exception* exception_for(FormatCode format, StyleOption style, const std::string& unit, std::string& read_back) {
    for (const Exception& e : EXCEPTIONS) {
        if (e.format != format || !(e.styles & (1 << style))) continue;
        std::string_view codes = e.code;
        while (true) {
            const std::size_t bar = codes.find('|');
            const std::string_view code = codes.substr(0, bar);
            const bool any_vowel = code.size() == 2 && code[1] == '?' && unit.size() == 2 &&
                                   (is_vowel(static_cast<LetterCode>(unit[1])) || unit[1] == PULLI);
            if (code == unit || (any_vowel && code[0] == unit[0])) {
                if (e.read_back == PASSED) {
                    read_back = run(unit, [&](ByteSpan i, MutableByteSpan o) { return write_glyph_font(i, o, style); },
                                    write_glyph_font_max_output(unit.size()));
                } else {
                    read_back = e.read_back;
                    if (any_vowel) read_back[1] = unit[1];
                }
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
