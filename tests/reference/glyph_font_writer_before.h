#pragma once
// The glyph-font writer as it was before its fast loop was rewritten, kept
// whole so that the differential test can hold the new writer to every byte
// of the old one.  Its command rules follow the writer's since: a mode
// switch ends a command, and a backslash in a roman passage is text.
#include "writers/glyph_font.h"

#include <array>
#include <cstring>
#include <iterator>

#include "core/letter_code.h"

namespace kaviron::reference::glyph_font_writer {
namespace {

struct ConsonantForm {
    std::uint8_t glyph;
    std::uint8_t u[2];   // the u syllable; a second byte of 0 is no byte
    std::uint8_t uu[2];  // the uu syllable, modern and old style
    std::uint8_t i_sign, ii_sign, pulli;
};

// Indexed by consonant code 'A'..'X'.  The pulli column is 0xD9 plus the
// width class of the consonant glyph.
inline constexpr ConsonantForm CONSONANT_FORMS[] = {
    /* A ka        */ {0xA1, {0xC1}, {0xE1}, 0xD4, 0xD7, 0xDC},
    /* B nga       */ {0xA2, {0xC2}, {0xA2, 0xE2}, 0xD3, 0xD6, 0xDC},
    /* C ca        */ {0xA3, {0xC3}, {0xE3}, 0xD4, 0xD7, 0xDB},
    /* D nya       */ {0xA4, {0xC4}, {0xC4, 0xEF}, 0xD4, 0xD7, 0xDD},
    /* E tta       */ {0xA5, {0xC5}, {0xE5}, 0xD5, 0xD8, 0xDB},
    /* F nna       */ {0xA6, {0xC6}, {0xC6, 0xEF}, 0xD3, 0xD6, 0xDE},
    /* G ta        */ {0xA7, {0xC7}, {0xC7, 0xEF}, 0xD4, 0xD7, 0xDC},
    /* H na        */ {0xA8, {0xC8}, {0xC8, 0xEF}, 0xD4, 0xD7, 0xDB},
    /* I pa        */ {0xA9, {0xC9}, {0xE9}, 0xD3, 0xD6, 0xDA},
    /* J ma        */ {0xAA, {0xCA}, {0xCA, 0xEA}, 0xD3, 0xD6, 0xDB},
    /* K ya        */ {0xEB, {0xCB}, {0xEB, 0xE2}, 0xD3, 0xD6, 0xDB},
    /* L ra        */ {0xEC, {0xCC}, {0xCC, 0xEA}, 0xD3, 0xD6, 0xD9},
    /* M la        */ {0xAD, {0xCD}, {0xCD, 0xEF}, 0xD3, 0xD6, 0xDC},
    /* N va        */ {0xAE, {0xCE}, {0xAE, 0xE2}, 0xD3, 0xD6, 0xDC},
    /* O zha       */ {0xAF, {0xCF}, {0xCF, 0xEA}, 0xD3, 0xD6, 0xDB},
    /* P lla       */ {0xB0, {0xD0}, {0xF0}, 0xD3, 0xD6, 0xDC},
    /* Q rra       */ {0xB1, {0xD1}, {0xD1, 0xEF}, 0xD3, 0xD6, 0xDB},
    /* R na (alv.) */ {0xB2, {0xD2}, {0xD2, 0xEF}, 0xD3, 0xD6, 0xDD},
    /* S sha       */ {0xB3, {0xB3, 0xE4}, {0xB3, 0xED}, 0xD3, 0xD6, 0xDC},
    /* T ssa       */ {0xB4, {0xB4, 0xE4}, {0xB4, 0xED}, 0xD3, 0xD6, 0xDD},
    /* U sa        */ {0xB5, {0xB5, 0xE4}, {0xB5, 0xED}, 0xD3, 0xD6, 0xDE},
    /* V ha        */ {0xB8, {0xB8, 0xE4}, {0xB8, 0xED}, 0xD3, 0xD6, 0xDE},
    /* W ja        */ {0xB9, {0xB9, 0xE4}, {0xB9, 0xED}, 0xD3, 0xD6, 0xDC},
    /* X ksha      */ {0xBA, {0xBA, 0xE4}, {0xBA, 0xED}, 0xD3, 0xD6, 0xDE},
};
static_assert(std::size(CONSONANT_FORMS) == LAST_CONSONANT - FIRST_CONSONANT + 1);

// What stands in the consonant's place, and what follows it.
enum class Base : std::uint8_t { GLYPH, U_SYLLABLE, UU_SYLLABLE };
enum class After : std::uint8_t { NOTHING, AA_SIGN, I_SIGN, II_SIGN, AU_MARK, PULLI_SIGN };

struct VowelSign {
    std::uint8_t before;  // 0: no sign before the consonant
    Base base;
    After after;
};

// Indexed by vowel code 'n'..'y' and then 'z'.
inline constexpr VowelSign VOWEL_SIGNS[] = {
    /* n a     */ {0x00, Base::GLYPH, After::NOTHING},
    /* o aa    */ {0x00, Base::GLYPH, After::AA_SIGN},
    /* p i     */ {0x00, Base::GLYPH, After::I_SIGN},
    /* q ii    */ {0x00, Base::GLYPH, After::II_SIGN},
    /* r u     */ {0x00, Base::U_SYLLABLE, After::NOTHING},
    /* s uu    */ {0x00, Base::UU_SYLLABLE, After::NOTHING},
    /* t e     */ {0xBC, Base::GLYPH, After::NOTHING},
    /* u ee    */ {0xBD, Base::GLYPH, After::NOTHING},
    /* v ai    */ {0xBE, Base::GLYPH, After::NOTHING},
    /* w o     */ {0xBC, Base::GLYPH, After::AA_SIGN},
    /* x oo    */ {0xBD, Base::GLYPH, After::AA_SIGN},
    /* y au    */ {0xBC, Base::GLYPH, After::AU_MARK},
    /* z pulli */ {0x00, Base::GLYPH, After::PULLI_SIGN},
};
static_assert(std::size(VOWEL_SIGNS) == PULLI - FIRST_VOWEL + 1);

inline constexpr std::uint8_t AA_SIGN = 0xDF;
inline constexpr std::uint8_t AU_MARK = 0xB0;  // the lla glyph doubles as the length mark of au

struct OldStyleForm {
    LetterCode consonant, vowel;
    std::uint8_t modern[3];  // modern and proposed style; 0 ends the bytes
    std::uint8_t old[3];
};

// The old style writes these ten syllables differently: nnaa, rraa and
// alveolar naa as one ligature each, and the ai sign in its old shape
// before nna, la, lla and alveolar na.
inline constexpr OldStyleForm OLD_STYLE_FORMS[] = {
    {'F', 'o', {0xA6, 0xDF}, {0xE6}},
    {'Q', 'o', {0xB1, 0xDF}, {0xE7}},
    {'R', 'o', {0xB2, 0xDF}, {0xE8}},
    {'F', 'x', {0xBD, 0xA6, 0xDF}, {0xBD, 0xE6}},
    {'Q', 'x', {0xBD, 0xB1, 0xDF}, {0xBD, 0xE7}},
    {'R', 'x', {0xBD, 0xB2, 0xDF}, {0xBD, 0xE8}},
    {'F', 'v', {0xBE, 0xA6}, {0xBF, 0xA6}},
    {'M', 'v', {0xBE, 0xAD}, {0xBF, 0xAD}},
    {'P', 'v', {0xBE, 0xB0}, {0xBF, 0xB0}},
    {'R', 'v', {0xBE, 0xB2}, {0xBF, 0xB2}},
};
static_assert(std::size(OLD_STYLE_FORMS) == 10);

struct Glyphs {
    std::uint8_t first = 0, second = 0;  // 0: no byte
};

// Codes that do not follow a consonant: the glyph codes 'Y', 'Z', 'a'..'m',
// the independent vowels 'n'..'y' and the aytham 'z'.  Consonants (0x41 to
// 0x58) are written as syllables and the other entries are no letters.
inline constexpr Glyphs LETTER_GLYPHS[] = {
    /* 0x40 */ {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    /* 0x50 */ {}, {}, {}, {}, {}, {}, {}, {}, {}, {0x83}, {0x84}, {}, {}, {}, {}, {},
    /* 0x60 */ {}, {0x85}, {0x86}, {0x87}, {0x88}, {0x89}, {0x8A}, {0x8B}, {0x8C}, {0x91}, {0x92}, {0x93}, {0x94}, {0x95}, {0xF3}, {0xF4},
    /* 0x70 */ {0xF5}, {0xF6}, {0xF7}, {0xF8}, {0xF9}, {0xFA}, {0xFB}, {0xFC}, {0xFD}, {0xFC, 0xB0}, {0xFE}, {}, {}, {}, {}, {},
};
static_assert(std::size(LETTER_GLYPHS) == 0x40);

// Digit and sign codes 0xA0..0xB2.  Digits that share their shape with a
// letter use the letter's glyph, and zero is the ASCII digit.
inline constexpr std::uint8_t SIGN_GLYPHS[] = {
    /* 0xA0 */ 0x30, 0xA1, 0xF7, 0x9A, 0x9B, 0xCC, 0x9C, 0xF9, 0xF3, 0x9F, 0xFF, 0xF1, 0xF2, 0xEE, 0xC0, 0xE0,
    /* 0xB0 */ 0xE6, 0xE7, 0xE8,
};
static_assert(std::size(SIGN_GLYPHS) == OLD_NAA - FIRST_DIGIT + 1);

// The most one step writes: a syllable with signs on both sides.
inline constexpr std::size_t MAX_STEP = 3;

class Writer {
public:
    constexpr explicit Writer(MutableByteSpan out) noexcept : out_(out) {}
    constexpr std::size_t room() const noexcept { return out_.size() - w_; }
    constexpr std::size_t written() const noexcept { return w_; }
    constexpr void put(std::uint8_t b) noexcept { out_[w_++] = b; }
    // After bytes written straight into the output up to `end`.
    void skip_to(std::size_t end) noexcept { w_ = end; }
    // Table entries use 0 for "no byte"; no glyph is 0x00.
    constexpr void put_glyph(std::uint8_t b) noexcept {
        if (b != 0) put(b);
    }

    constexpr void syllable(LetterCode consonant, LetterCode vowel, StyleOption style) noexcept {
        const ConsonantForm& form = CONSONANT_FORMS[consonant - FIRST_CONSONANT];
        if (style == STYLE_OLD) {
            for (const OldStyleForm& old : OLD_STYLE_FORMS) {
                if (old.consonant == consonant && old.vowel == vowel) {
                    for (std::uint8_t b : old.old) put_glyph(b);
                    return;
                }
            }
        }
        // The proposed style spells uu as the u syllable with the aa sign,
        // where the u syllable is one glyph.
        if (style == STYLE_PROPOSED && vowel == 's' && consonant <= 'R') {
            put(form.u[0]);
            put(AA_SIGN);
            return;
        }
        const VowelSign& sign = VOWEL_SIGNS[vowel - FIRST_VOWEL];
        put_glyph(sign.before);
        switch (sign.base) {
            case Base::GLYPH: put(form.glyph); break;
            case Base::U_SYLLABLE: put(form.u[0]), put_glyph(form.u[1]); break;
            case Base::UU_SYLLABLE: put(form.uu[0]), put_glyph(form.uu[1]); break;
        }
        switch (sign.after) {
            case After::NOTHING: break;
            case After::AA_SIGN: put(AA_SIGN); break;
            case After::I_SIGN: put(form.i_sign); break;
            case After::II_SIGN: put(form.ii_sign); break;
            case After::AU_MARK: put(AU_MARK); break;
            case After::PULLI_SIGN: put(form.pulli); break;
        }
    }

private:
    MutableByteSpan out_;
    std::size_t w_ = 0;
};

// The bytes of one step, for the loop that goes by tables: up to three
// bytes and their count.  Four bytes are stored at once, so a step needs
// four bytes of room.
struct Unit {
    std::uint8_t bytes[3];
    std::uint8_t length;
};
inline constexpr std::uint8_t SPECIAL = 0xFF;  // length of a code the table loop leaves to the full step

inline constexpr std::size_t VOWELS_AND_PULLI = PULLI - FIRST_VOWEL + 1;
inline constexpr std::size_t CONSONANTS = LAST_CONSONANT - FIRST_CONSONANT + 1;
using SyllableTable = std::array<Unit, CONSONANTS * VOWELS_AND_PULLI>;

// Every syllable in one style, by consonant and then vowel (pulli last).
consteval SyllableTable syllables_in(StyleOption style) {
    SyllableTable table{};
    for (std::size_t c = 0; c < CONSONANTS; ++c) {
        for (std::size_t v = 0; v < VOWELS_AND_PULLI; ++v) {
            std::uint8_t bytes[MAX_STEP] = {};
            Writer w{MutableByteSpan(bytes)};
            w.syllable(static_cast<LetterCode>(FIRST_CONSONANT + c), static_cast<LetterCode>(FIRST_VOWEL + v), style);
            table[c * VOWELS_AND_PULLI + v] = {{bytes[0], bytes[1], bytes[2]}, static_cast<std::uint8_t>(w.written())};
        }
    }
    return table;
}
inline constexpr std::array<SyllableTable, 3> SYLLABLES = {
    syllables_in(STYLE_MODERN), syllables_in(STYLE_OLD), syllables_in(STYLE_PROPOSED)};

// What one code writes in Tamil mode when it does not start a syllable.
// Switches and the backslash, which change the state, are SPECIAL.
consteval std::array<Unit, 256> single_codes() {
    std::array<Unit, 256> units{};
    for (unsigned b = 0; b < 256; ++b) {
        const auto x = static_cast<std::uint8_t>(b);
        Unit& u = units[b];
        if (x == TAMIL_ON || x == ROMAN_ON || x == CMD_OLD || x == CMD_NEW || x == BACKSLASH) {
            u.length = SPECIAL;
        } else if (x == UNDERSCORE || x == CMD_RM || x == CMD_GRANTHAM) {
            u.length = 0;
        } else if (x >= FIRST_DIGIT && x <= OLD_NAA) {
            u = {{SIGN_GLYPHS[x - FIRST_DIGIT]}, 1};
        } else if (is_letter(x) && !is_consonant(x)) {
            const Glyphs& g = LETTER_GLYPHS[x & 0x3F];
            u = {{g.first, g.second}, static_cast<std::uint8_t>(g.second != 0 ? 2 : 1)};
        } else {
            u = {{x}, 1};  // plain bytes, and consonants, which the syllable table writes
        }
    }
    return units;
}
inline constexpr std::array<Unit, 256> SINGLE_CODES = single_codes();

// For the code after a consonant: which column of the syllable table, and
// whether the consonant takes it (2 codes read) or stands alone (1).
struct Next {
    std::uint8_t column, read;
};
consteval std::array<Next, 256> next_codes() {
    std::array<Next, 256> next{};
    for (unsigned b = 0; b < 256; ++b) {
        const bool vowel = is_vowel(static_cast<std::uint8_t>(b)) || b == PULLI;
        next[b] = vowel ? Next{static_cast<std::uint8_t>(b - FIRST_VOWEL), 2}
                        : Next{static_cast<std::uint8_t>(PULLI - FIRST_VOWEL), 1};
    }
    return next;
}
inline constexpr std::array<Next, 256> NEXT_CODES = next_codes();

// The single codes, then the syllables in each style, in one array, so a
// step picks its entry by index arithmetic instead of a branch.
consteval std::array<Unit, 256 + 3 * CONSONANTS * VOWELS_AND_PULLI> all_units() {
    std::array<Unit, 256 + 3 * CONSONANTS * VOWELS_AND_PULLI> units{};
    std::size_t k = 0;
    for (const Unit& u : SINGLE_CODES) units[k++] = u;
    for (const SyllableTable& table : SYLLABLES)
        for (const Unit& u : table) units[k++] = u;
    return units;
}
inline constexpr auto UNITS = all_units();

}  // namespace

inline Progress write_glyph_font_before(GlyphFontState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    Writer w(out);
    std::size_t i = 0;
    while (i < in.size() && w.room() >= MAX_STEP) {
        // Tamil text outside commands goes by the tables, up to the last
        // code (whose follower may be in the next piece) or a switch.
        if (state.tamil_mode && !state.in_command) {
            const std::size_t style = state.style == STYLE_OLD || state.style == STYLE_PROPOSED ? state.style : 0;
            // The syllables of consonant c in this style start at this index plus c times the row.
            const std::size_t syllables = 256 + style * CONSONANTS * VOWELS_AND_PULLI - FIRST_CONSONANT * VOWELS_AND_PULLI;
            std::uint8_t* const o = out.data();
            std::size_t written = w.written();
            const std::size_t end = out.size() - sizeof(Unit);
            // One code a step, so the next step never waits for this one:
            // a consonant writes its whole syllable, and the vowel after it
            // then writes nothing.  Masks, not branches, pick the entry.
            std::size_t after_consonant = 0;  // all ones after a consonant
            for (; i + 1 < in.size() && written <= end; ++i) {
                const std::uint8_t x = in[i];
                if (SINGLE_CODES[x].length == SPECIAL) break;
                const std::size_t consonant = 0 - static_cast<std::size_t>(is_consonant(x));
                const std::size_t syllable = syllables + x * VOWELS_AND_PULLI + NEXT_CODES[in[i + 1]].column;
                const Unit& u = UNITS[x ^ ((x ^ syllable) & consonant)];
                const std::size_t taken = after_consonant & (0 - static_cast<std::size_t>(NEXT_CODES[x].read == 2));
                std::memcpy(o + written, &u, sizeof(Unit));
                written += u.length & ~taken;
                after_consonant = consonant;
            }
            if (after_consonant != 0 && NEXT_CODES[in[i]].read == 2) ++i;
            w.skip_to(written);
            if (i == in.size() || w.room() < MAX_STEP) break;
        }
        const std::uint8_t x = in[i];
        // Switches act in every state, roman mode and commands included; a
        // mode switch ends a command.
        if (x == TAMIL_ON || x == ROMAN_ON || x == CMD_OLD || x == CMD_NEW) {
            if (x == TAMIL_ON) state.tamil_mode = true;
            if (x == ROMAN_ON) state.tamil_mode = false;
            if (x == TAMIL_ON || x == ROMAN_ON) state.in_command = false;
            if (x == CMD_OLD) state.style = STYLE_OLD;
            if (x == CMD_NEW) state.style = STYLE_MODERN;
            ++i;
            continue;
        }
        // In a roman passage a backslash is text.
        if (x == BACKSLASH && state.tamil_mode) state.in_command = true;
        if (x <= 0x20) state.in_command = false;
        // The underscore only keeps letters apart; it has no glyph.
        if (x == UNDERSCORE && state.tamil_mode) {
            ++i;
            continue;
        }
        if ((!is_letter(x) && !is_sign_code(x)) || !state.tamil_mode || state.in_command) {
            w.put(x);
            ++i;
            continue;
        }
        if (x >= FIRST_DIGIT && x <= OLD_NAA) {
            w.put(SIGN_GLYPHS[x - FIRST_DIGIT]);
            ++i;
            continue;
        }
        // The commands \rm and \grantham mean something only to the
        // romanized writers; here, like the style switches, they draw nothing.
        if (x == CMD_RM || x == CMD_GRANTHAM) {
            ++i;
            continue;
        }
        if (is_consonant(x)) {
            if (i + 1 == in.size() && !last) break;  // its vowel is in the next piece
            if (i + 1 == in.size()) {
                w.syllable(x, PULLI, state.style);  // the end of the text
                i += 1;
            } else if (is_vowel(in[i + 1]) || in[i + 1] == PULLI) {
                w.syllable(x, in[i + 1], state.style);
                i += 2;
            } else {
                // Not a vowel: the consonant stands alone, as at the end of
                // the text, and the byte after it is read in its own right.
                w.syllable(x, PULLI, state.style);
                i += 1;
            }
            continue;
        }
        // What is left are the letters that are no consonants, 'Y' .. 'z'.
        const Glyphs& g = LETTER_GLYPHS[x & 0x3F];
        w.put(g.first);
        w.put_glyph(g.second);
        ++i;
    }
    return {i, w.written()};
}

inline std::size_t finish_write_glyph_font_before(GlyphFontState&, MutableByteSpan) noexcept { return 0; }

inline std::size_t write_glyph_font_before(ByteSpan in, MutableByteSpan out, StyleOption style) noexcept {
    GlyphFontState state;
    state.style = style == STYLE_OLD || style == STYLE_PROPOSED ? style : STYLE_MODERN;
    return convert_whole(
        state, in, out,
        [](GlyphFontState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_glyph_font_before(s, i, o, l); },
        [](GlyphFontState& s, MutableByteSpan o) { return finish_write_glyph_font_before(s, o); });
}

}  // namespace kaviron::reference::glyph_font_writer
