// Letter code -> glyph font -> (re-encoder) -> font-encoding reader gives
// the letter code back, for every syllable, independent letter, digit and
// sign, in every style, except where an encoding cannot tell two things
// apart.  Those exceptions are listed in one table, each with its reason.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "converter_testing.h"
#include "core/formats.h"
#include "core/letter_code.h"
#include "readers/font_encoding.h"
#include "writers/cdac.h"
#include "writers/glyph_font.h"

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
struct Exception {
    FormatCode format;
    int styles;
    const char* code;
    const char* read_back;
    const char* reason;
};

const char* const GLYPH_CODES_ONLY = "Y|Z|a|b|c|d|e|f|g|h|i|j|k|l|m";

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
                read_back = e.read_back;
                if (any_vowel) read_back[1] = unit[1];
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

}  // namespace
}  // namespace kaviron
