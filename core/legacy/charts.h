#pragma once
// The charts of TAM, TAB and Bamini: what each byte's glyph stands for, as
// the tables beside this file (tam.tsv, tab.tsv, bamini.tsv) record it and
// README.md explains.  The reader, the writer and the one-pass converter to
// Unicode all build their own tables from these at compile time, so the
// three cannot disagree; tests/legacy_charts_test.cpp holds these charts to
// the .tsv files.
//
// All three are glyph encodings: text is stored in the order it is drawn.
// The e, ee and ai signs (kind Prebase) come before their consonant; o, oo
// and au are drawn around it, their second part being the aa sign or the
// lla glyph (role LengthMark).  Bamini lengthens a u syllable to uu with a
// stroke after it (role Completion), and its aa glyph stands for ra before
// the i, ii and pulli signs, as the two are drawn alike (role AaOrRa).
//
// Bytes 0x00..0x1F are control codes in all three and stand for
// themselves; the charts start at 0x20.  Legend of a cell:
//   A        ASCII: the byte stands for its own character
//   L(...)   a letter: consonant, independent vowel or aytham
//   G(...)   a ligature: one glyph for several characters
//   S(...)   a vowel sign or the pulli, drawn after its consonant
//   E(...)   a vowel sign drawn before its consonant
//   P(...)   punctuation standing for the character given
//   Y(...)   a calendar or accounting symbol
//   XX       unused: no glyph, nothing the byte can be trusted for
//   Q(...)   a value that only some fonts give, or that no source vouches
//            for: the text cannot be trusted for it, so it reads as U+FFFD
//            (and --strict refuses it)
//   LLA, TAIL, AA_RA  the glyphs with a role, above
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/formats.h"

namespace kaviron::legacy {

enum class Kind : std::uint8_t { Unused, Ascii, Letter, Ligature, Sign, Prebase, Punctuation, Symbol };
enum class Role : std::uint8_t { None, LengthMark, Completion, AaOrRa };

struct Glyph {
    Kind kind = Kind::Unused;
    Role role = Role::None;
    bool trusted = false;
    std::uint8_t size = 0;   // characters in `chars`
    char32_t chars[4]{};
};

namespace chart {

template <std::size_t N>
consteval Glyph glyph(Kind kind, const char8_t (&text)[N], Role role = Role::None) {
    Glyph g{kind, role, true, 0, {}};
    for (std::size_t i = 0; i + 1 < N;) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = len == 1 ? lead : lead & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3F);
        if (g.size == 4) throw "a chart cell holds at most four characters";
        g.chars[g.size++] = c;
        i += len;
    }
    return g;
}

template <std::size_t N> consteval Glyph L(const char8_t (&t)[N]) { return glyph(Kind::Letter, t); }
template <std::size_t N> consteval Glyph G(const char8_t (&t)[N]) { return glyph(Kind::Ligature, t); }
template <std::size_t N> consteval Glyph S(const char8_t (&t)[N]) { return glyph(Kind::Sign, t); }
template <std::size_t N> consteval Glyph E(const char8_t (&t)[N]) { return glyph(Kind::Prebase, t); }
template <std::size_t N> consteval Glyph P(const char8_t (&t)[N]) { return glyph(Kind::Punctuation, t); }
template <std::size_t N> consteval Glyph Y(const char8_t (&t)[N]) { return glyph(Kind::Symbol, t); }
consteval Glyph Q(Glyph g) {
    g.trusted = false;
    return g;
}

inline constexpr Glyph A{Kind::Ascii, Role::None, true, 0, {}};
inline constexpr Glyph XX{};
inline constexpr Glyph LLA = glyph(Kind::Letter, u8"ள", Role::LengthMark);
inline constexpr Glyph TAIL = glyph(Kind::Sign, u8"ூ", Role::Completion);
inline constexpr Glyph AA_RA = glyph(Kind::Sign, u8"ா", Role::AaOrRa);

}  // namespace chart

inline constexpr std::uint8_t FIRST_CHARTED = 0x20;

namespace chart {

// TAM: Tamil over the whole byte range but the ASCII punctuation and
// digits.  The curly quotes at 0xD2..0xD5 are drawn by the fonts though not
// part of the standard; the no-break space at 0xA0 is not vouched for.
inline constexpr Glyph TAM_CHART[] = {
    /* 0x20 */ A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,
    /* 0x30 */ A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,
    /* 0x40 */ A, G(u8"கி"), G(u8"ஙி"), G(u8"சி"), G(u8"ஞி"), G(u8"ணி"), G(u8"தி"), G(u8"நி"), G(u8"பி"), G(u8"மி"), G(u8"யி"), G(u8"ரி"), G(u8"லி"), G(u8"வி"), G(u8"ழி"), G(u8"ளி"),
    /* 0x50 */ G(u8"றி"), G(u8"னி"), G(u8"ஸி"), G(u8"ஷி"), G(u8"ஜி"), G(u8"ஹி"), G(u8"க்ஷி"), G(u8"கீ"), G(u8"ஙீ"), G(u8"சீ"), G(u8"ஞீ"), A, A, A, A, A,
    /* 0x60 */ A, G(u8"ணீ"), G(u8"தீ"), G(u8"நீ"), G(u8"பீ"), G(u8"மீ"), G(u8"யீ"), G(u8"ரீ"), G(u8"லீ"), G(u8"வீ"), G(u8"ழீ"), G(u8"ளீ"), G(u8"றீ"), G(u8"னீ"), G(u8"ஸீ"), G(u8"ஷீ"),
    /* 0x70 */ G(u8"ஜீ"), G(u8"ஹீ"), G(u8"க்ஷீ"), Y(u8"௳"), Y(u8"௴"), Y(u8"௵"), G(u8"ஸ்"), G(u8"ஷ்"), G(u8"ஜ்"), G(u8"ஹ்"), G(u8"க்ஷ்"), A, A, A, A, XX,
    /* 0x80 */ XX, XX, G(u8"க்"), G(u8"ங்"), G(u8"ச்"), G(u8"ஞ்"), G(u8"ட்"), G(u8"ண்"), G(u8"த்"), G(u8"ந்"), G(u8"ப்"), G(u8"ம்"), G(u8"ய்"), XX, XX, XX,
    /* 0x90 */ XX, P(u8"‘"), P(u8"’"), P(u8"“"), P(u8"”"), P(u8"•"), Y(u8"௹"), Y(u8"௸"), G(u8"ர்"), G(u8"ல்"), G(u8"வ்"), G(u8"ழ்"), G(u8"ள்"), XX, XX, G(u8"ற்"),
    /* 0xA0 */ Q(P(u8"\u00A0")), G(u8"ன்"), S(u8"்"), S(u8"ா"), S(u8"ி"), XX, S(u8"ீ"), S(u8"ு"), S(u8"ூ"), P(u8"©"), E(u8"ெ"), E(u8"ே"), E(u8"ை"), Y(u8"௺"), G(u8"டி"), G(u8"டீ"),
    /* 0xB0 */ G(u8"கு"), G(u8"ஙு"), G(u8"சு"), G(u8"ஞு"), G(u8"டு"), G(u8"ணு"), G(u8"து"), P(u8"•"), G(u8"நு"), G(u8"பு"), G(u8"மு"), G(u8"யு"), G(u8"ரு"), G(u8"லு"), G(u8"வு"), G(u8"ழு"),
    /* 0xC0 */ G(u8"ளு"), G(u8"று"), G(u8"னு"), G(u8"கூ"), G(u8"ஙூ"), G(u8"சூ"), G(u8"ஞூ"), G(u8"டூ"), G(u8"ணூ"), G(u8"தூ"), XX, G(u8"நூ"), G(u8"பூ"), G(u8"மூ"), G(u8"யூ"), G(u8"ரூ"),
    /* 0xD0 */ Y(u8"௶"), Y(u8"௷"), P(u8"“"), P(u8"”"), P(u8"‘"), P(u8"’"), G(u8"லூ"), G(u8"வூ"), G(u8"ழூ"), G(u8"ளூ"), G(u8"றூ"), G(u8"னூ"), L(u8"அ"), L(u8"ஆ"), L(u8"இ"), L(u8"ஈ"),
    /* 0xE0 */ L(u8"உ"), L(u8"ஊ"), L(u8"எ"), L(u8"ஏ"), L(u8"ஐ"), L(u8"ஒ"), L(u8"ஓ"), L(u8"ஃ"), L(u8"க"), L(u8"ங"), L(u8"ச"), L(u8"ஞ"), L(u8"ட"), L(u8"ண"), L(u8"த"), L(u8"ந"),
    /* 0xF0 */ L(u8"ப"), L(u8"ம"), L(u8"ய"), L(u8"ர"), L(u8"ல"), L(u8"வ"), L(u8"ழ"), LLA, L(u8"ற"), L(u8"ன"), L(u8"ஸ"), L(u8"ஷ"), L(u8"ஜ"), L(u8"ஹ"), G(u8"க்ஷ"), G(u8"ஸ்ரீ"),
};
static_assert(std::size(TAM_CHART) == 256 - FIRST_CHARTED);

// TAB: ASCII below 0x80, TAM's layout above it but for the slots TAB leaves
// empty: no i and ii ligatures, no pulli forms, no symbols.  0x80..0x9F
// hold nothing a source agrees on; the no-break space has no source.
inline constexpr Glyph TAB_CHART[] = {
    /* 0x20 */ A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,
    /* 0x30 */ A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,
    /* 0x40 */ A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,
    /* 0x50 */ A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,
    /* 0x60 */ A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,
    /* 0x70 */ A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, XX,
    /* 0x80 */ XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX,
    /* 0x90 */ XX, P(u8"‘"), P(u8"’"), P(u8"“"), P(u8"”"), P(u8"•"), XX, XX, XX, XX, XX, XX, XX, XX, XX, XX,
    /* 0xA0 */ Q(P(u8"\u00A0")), XX, S(u8"்"), S(u8"ா"), S(u8"ி"), XX, S(u8"ீ"), S(u8"ு"), S(u8"ூ"), P(u8"©"), E(u8"ெ"), E(u8"ே"), E(u8"ை"), XX, G(u8"டி"), G(u8"டீ"),
    /* 0xB0 */ G(u8"கு"), G(u8"ஙு"), G(u8"சு"), G(u8"ஞு"), G(u8"டு"), G(u8"ணு"), G(u8"து"), P(u8"•"), G(u8"நு"), G(u8"பு"), G(u8"மு"), G(u8"யு"), G(u8"ரு"), G(u8"லு"), G(u8"வு"), G(u8"ழு"),
    /* 0xC0 */ G(u8"ளு"), G(u8"று"), G(u8"னு"), G(u8"கூ"), G(u8"ஙூ"), G(u8"சூ"), G(u8"ஞூ"), G(u8"டூ"), G(u8"ணூ"), G(u8"தூ"), XX, G(u8"நூ"), G(u8"பூ"), G(u8"மூ"), G(u8"யூ"), G(u8"ரூ"),
    /* 0xD0 */ XX, XX, P(u8"“"), P(u8"”"), P(u8"‘"), P(u8"’"), G(u8"லூ"), G(u8"வூ"), G(u8"ழூ"), G(u8"ளூ"), G(u8"றூ"), G(u8"னூ"), L(u8"அ"), L(u8"ஆ"), L(u8"இ"), L(u8"ஈ"),
    /* 0xE0 */ L(u8"உ"), L(u8"ஊ"), L(u8"எ"), L(u8"ஏ"), L(u8"ஐ"), L(u8"ஒ"), L(u8"ஓ"), L(u8"ஃ"), L(u8"க"), L(u8"ங"), L(u8"ச"), L(u8"ஞ"), L(u8"ட"), L(u8"ண"), L(u8"த"), L(u8"ந"),
    /* 0xF0 */ L(u8"ப"), L(u8"ம"), L(u8"ய"), L(u8"ர"), L(u8"ல"), L(u8"வ"), L(u8"ழ"), LLA, L(u8"ற"), L(u8"ன"), L(u8"ஸ"), L(u8"ஷ"), L(u8"ஜ"), L(u8"ஹ"), G(u8"க்ஷ"), G(u8"ஸ்ரீ"),
};
static_assert(std::size(TAB_CHART) == 256 - FIRST_CHARTED);

// Bamini: 7-bit, Tamil on the letters and most punctuation.  Where Bamini
// fonts differ (0x22, 0x27, 0x40, 0x7C, 0x7E) the cell is the reference
// font's.  §, ¿ (other builds' u and ai signs) and the vendor mark at 0xA9
// are not the reference font's characters.
inline constexpr Glyph BAMINI_CHART[] = {
    /* 0x20 */ A, A, P(u8"”"), G(u8"சூ"), G(u8"கூ"), G(u8"மூ"), G(u8"ரூ"), P(u8"“"), A, A, G(u8"ழூ"), TAIL, L(u8"இ"), A, A, L(u8"ஃ"),
    /* 0x30 */ A, A, A, A, A, A, A, A, A, A, A, S(u8"்"), L(u8"ஈ"), G(u8"ஸ்ரீ"), P(u8","), A,
    /* 0x40 */ P(u8";"), G(u8"யு"), G(u8"டீ"), L(u8"ஊ"), G(u8"னு"), G(u8"நு"), G(u8"கு"), G(u8"பு"), G(u8"ர்"), L(u8"ஐ"), G(u8"து"), G(u8"மு"), G(u8"டு"), L(u8"ஆ"), E(u8"ே"), G(u8"ழு"),
    /* 0x50 */ S(u8"ீ"), L(u8"ஞ"), G(u8"சு"), G(u8"ளு"), G(u8"வு"), G(u8"ரு"), L(u8"ஏ"), G(u8"று"), L(u8"ஓ"), G(u8"லு"), G(u8"ணு"), L(u8"ஜ"), L(u8"ஷ"), L(u8"ஸ"), G(u8"டூ"), S(u8"ூ"),
    /* 0x60 */ L(u8"ஹ"), L(u8"ய"), G(u8"டி"), L(u8"உ"), L(u8"ன"), L(u8"ந"), L(u8"க"), L(u8"ப"), AA_RA, E(u8"ை"), L(u8"த"), L(u8"ம"), L(u8"ட"), L(u8"அ"), E(u8"ெ"), L(u8"ழ"),
    /* 0x70 */ S(u8"ி"), L(u8"ங"), L(u8"ச"), LLA, L(u8"வ"), L(u8"ர"), L(u8"எ"), L(u8"ற"), L(u8"ஒ"), L(u8"ல"), L(u8"ண"), S(u8"ு"), P(u8"’"), TAIL, P(u8"‘"), XX,
    /* 0x80 */ XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX,
    /* 0x90 */ XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX,
    /* 0xA0 */ P(u8"\u00A0"), XX, XX, XX, XX, XX, XX, Q(S(u8"ு")), XX, Q(P(u8"©")), XX, XX, XX, XX, XX, XX,
    /* 0xB0 */ XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, Q(E(u8"ை")),
    /* 0xC0 */ XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX,
    /* 0xD0 */ XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX,
    /* 0xE0 */ XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX,
    /* 0xF0 */ XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX, XX,
};
static_assert(std::size(BAMINI_CHART) == 256 - FIRST_CHARTED);

}  // namespace chart

// The three encodings, and the chart of each.
enum class Encoding : std::uint8_t { Tam, Tab, Bamini };
inline constexpr std::size_t ENCODINGS = 3;

constexpr const Glyph* chart_of(Encoding e) noexcept {
    return e == Encoding::Tam ? chart::TAM_CHART : e == Encoding::Tab ? chart::TAB_CHART : chart::BAMINI_CHART;
}

constexpr bool is_legacy_format(FormatCode f) noexcept { return f == FMT_TAM || f == FMT_TAB || f == FMT_BAMINI; }

constexpr Encoding encoding_of(FormatCode f) noexcept {
    return f == FMT_TAB ? Encoding::Tab : f == FMT_BAMINI ? Encoding::Bamini : Encoding::Tam;
}

// What byte b stands for in encoding e: control codes and ASCII cells as
// their own character.
constexpr Glyph glyph_at(Encoding e, std::uint8_t b) noexcept {
    if (b < FIRST_CHARTED) return Glyph{Kind::Ascii, Role::None, true, 1, {b}};
    Glyph g = chart_of(e)[b - FIRST_CHARTED];
    if (g.kind == Kind::Ascii) g.chars[g.size++] = b;
    return g;
}

}  // namespace kaviron::legacy
