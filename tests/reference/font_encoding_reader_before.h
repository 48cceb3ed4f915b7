#pragma once
// The font-encoding reader as it was before its fast loop was rewritten:
// one lookup by state and byte a step, kept whole so that the differential
// test can hold the new reader to every byte of the old one.  Like the
// reader since, it reads a backslash, an underscore and an at sign in
// glyph-font text as Latin text.
#include "readers/font_encoding.h"

#include <array>
#include <iterator>

#include "core/letter_code.h"

namespace kaviron::reference::font_encoding_reader {
namespace {

struct Codes {
    std::uint8_t first = 0;   // 0: none (a first code 0x00 is never written)
    std::uint8_t second = 0;  // 0: none
};
using CodeChart = std::array<Codes, 256>;

consteval std::uint8_t hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    throw "bad hexadecimal digit in a code chart";
}

consteval bool is_second_code(char c) { return c >= 'm' && c <= 'z'; }

// One cell of a chart as written: "An" (ka with its inherent a), "u" (one
// first code), "+s" (a bare uu sign), "#AF" or "#AFz" (a code given in hex,
// then maybe a second code), "=" (the byte itself), "none".
consteval Codes parse_cell(const char* cell, std::size_t length, std::uint8_t byte) {
    auto text = [&](const char* word) {
        std::size_t n = 0;
        while (word[n] != '\0') ++n;
        if (n != length) return false;
        for (std::size_t k = 0; k < n; ++k)
            if (cell[k] != word[k]) return false;
        return true;
    };
    if (text("none")) return {};
    if (text("=")) return {byte, 0};
    if (cell[0] == '+') {
        if (length != 2 || !is_second_code(cell[1])) throw "bad bare sign in a code chart";
        return {0, static_cast<std::uint8_t>(cell[1])};
    }
    Codes codes;
    std::size_t rest = 1;
    if (cell[0] == '#') {
        if (length < 3) throw "short hex code in a code chart";
        codes.first = static_cast<std::uint8_t>(hex_digit(cell[1]) * 16 + hex_digit(cell[2]));
        rest = 3;
    } else {
        if (!is_letter(static_cast<std::uint8_t>(cell[0]))) throw "bad first code in a code chart";
        codes.first = static_cast<std::uint8_t>(cell[0]);
    }
    if (length == rest + 1) {
        if (!is_second_code(cell[rest])) throw "bad second code in a code chart";
        codes.second = static_cast<std::uint8_t>(cell[rest]);
    } else if (length != rest) {
        throw "overlong cell in a code chart";
    }
    return codes;
}

// A chart of rows of sixteen cells, the first row for the byte `first_byte`;
// bytes outside the rows stand for themselves.
template <std::size_t ROWS>
consteval CodeChart parse_chart(std::uint8_t first_byte, const char* const (&rows)[ROWS]) {
    if (first_byte % 16 != 0 || first_byte + ROWS * 16 > 256) throw "code chart out of range";
    CodeChart chart{};
    for (std::size_t b = 0; b < 256; ++b) chart[b] = {static_cast<std::uint8_t>(b), 0};
    for (std::size_t r = 0; r < ROWS; ++r) {
        const char* p = rows[r];
        std::size_t cells = 0;
        while (true) {
            while (*p == ' ') ++p;
            if (*p == '\0') break;
            std::size_t n = 0;
            while (p[n] != ' ' && p[n] != '\0') ++n;
            if (cells == 16) throw "more than sixteen cells in a row of a code chart";
            auto byte = static_cast<std::uint8_t>(first_byte + r * 16 + cells);
            chart[byte] = parse_cell(p, n, byte);
            ++cells;
            p += n;
        }
        if (cells != 16) throw "fewer than sixteen cells in a row of a code chart";
    }
    return chart;
}

// The charts, row by row, in the notation of parse_cell.

inline constexpr const char* MYLAI_ROWS[] = {
    /* 0x20 */ "=    #AF  u    z    Ro   =    =    t    =    =    =    =    =    =    =    =",
    /* 0x30 */ "=    =    =    =    =    =    =    =    =    =    q    p    +r   =    +s   =",
    /* 0x40 */ "#3A  +v   Qr   Cr   Er   +u   Ep   Eq   +r   +q   +s   Ar   Mr   Jr   Hr   x",
    /* 0x50 */ "As   Pr   Lr   Sn   Gr   s    Cs   Dr   Xn   none Or   Rn   +s   Fn   +v   v",
    /* 0x60 */ "n    +o   Qn   Cn   En   +t   +z   Bn   Vn   +p   Wn   An   Mn   Jn   Hn   w",
    /* 0x70 */ "In   Pn   Ln   Un   Gn   r    Nn   Dn   Tn   Kn   On   Rr   =    Fr   o    =",
};
static_assert(std::size(MYLAI_ROWS) == 6);
inline constexpr CodeChart MYLAI_CODES = parse_chart(0x20, MYLAI_ROWS);

// The glyphs that Tamil digits share with letters read as the letters, and
// the old ligatures of nnaa, rraa and alveolar naa as those syllables.
inline constexpr const char* GLYPH_ROWS[] = {
    /* 0x80 */ "none none none Y    Z    a    b    c    d    e    f    g    h    none none none",
    /* 0x90 */ "none i    j    k    l    m    +m   none none none #A3  #A4  #A6  none none #A9",
    /* 0xA0 */ "none An   Bn   Cn   Dn   En   Fn   Gn   Hn   In   Jn   Kn   Ln   Mn   Nn   On",
    /* 0xB0 */ "Pn   Qn   Rn   Sn   Tn   Un   none none Vn   Wn   Xn   +s   +t   +u   +v   +v",
    /* 0xC0 */ "#AE  Ar   Br   Cr   Dr   Er   Fr   Gr   Hr   Ir   Jr   Kr   Lr   Mr   Nr   Or",
    /* 0xD0 */ "Pr   Qr   Rr   +p   +p   +p   +q   +q   +q   +z   +z   +z   +z   +z   +z   +o",
    /* 0xE0 */ "#AF  As   +s   Cs   +r   Es   Fo   Qo   Ro   Is   +s   Kn   Ln   +s   #AD  +s",
    /* 0xF0 */ "Ps   #AB  #AC  n    o    p    q    r    s    t    u    v    w    x    z    #AA",
};
static_assert(std::size(GLYPH_ROWS) == 8);
inline constexpr CodeChart GLYPH_CODES = parse_chart(0x80, GLYPH_ROWS);

// No glyph for sha or ksha.
inline constexpr const char* TYPEWRITER_ROWS[] = {
    /* 0x20 */ "=    =    =    Cs   As   Js   Ls   =    =    =    Os   +s   p    =    =    z",
    /* 0x30 */ "=    =    =    =    =    =    =    =    =    =    =    +z   q    #AF  #2C  =",
    /* 0x40 */ "Ps   Kr   Eq   s    Rr   Hr   Ar   Ir   Lz   v    Gr   Jr   Er   o    +u   Or",
    /* 0x50 */ "+q   Dn   Cr   Pr   Nr   Lr   u    Qr   x    Mr   Fr   Wn   Tn   Un   Es   +s",
    /* 0x60 */ "Vn   Kn   Ep   r    Rn   Hn   An   In   +o   +v   Gn   Jn   En   n    +t   On",
    /* 0x70 */ "+p   Bn   Cn   Pn   Nn   Ln   t    Qn   w    Mn   Fn   +r   #27  +s   #60  =",
};
static_assert(std::size(TYPEWRITER_ROWS) == 6);
inline constexpr CodeChart TYPEWRITER_CODES = parse_chart(0x20, TYPEWRITER_ROWS);

// Independent vowels, then the consonants with a, with the pulli, with i,
// with ii, with u and with uu, each a byte of its own; no sha.
inline constexpr const char* CDAC_ROWS[] = {
    /* 0x40 */ "z    n    o    p    q    r    s    t    u    v    w    x    An   Bn   Cn   Dn",
    /* 0x50 */ "En   Fn   Gn   Hn   In   Jn   Kn   Ln   Mn   Nn   On   Pn   Qn   Rn   Un   Wn",
    /* 0x60 */ "Tn   Vn   Xn   #AF  Az   Bz   Cz   Dz   Ez   Fz   Gz   Hz   Iz   Jz   Kz   Lz",
    /* 0x70 */ "Mz   Nz   Oz   Pz   Qz   Rz   Uz   Wz   Tz   Vz   Xz   none none none none none",
    /* 0x80 */ "none none none none none none none none none none none none none none none none",
    /* 0x90 */ "none none none none none none none none none none none none none none none none",
    /* 0xA0 */ "none Ap   Bp   Cp   Dp   Ep   Fp   Gp   Hp   Ip   Jp   Kp   Lp   Mp   Np   Op",
    /* 0xB0 */ "Pp   Qp   Rp   Up   Wp   Tp   Vp   Xp   Aq   Bq   Cq   Dq   Eq   Fq   Gq   Hq",
    /* 0xC0 */ "Iq   Jq   Kq   Lq   Mq   Nq   Oq   Pq   Qq   Rq   Uq   Wq   Tq   Vq   Xq   Ar",
    /* 0xD0 */ "Br   Cr   Dr   Er   Fr   Gr   Hr   Ir   Jr   Kr   Lr   Mr   Nr   Or   Pr   Qr",
    /* 0xE0 */ "Rr   As   Bs   Cs   Ds   Es   Fs   Gs   Hs   Is   Js   Ks   Ls   Ms   Ns   Os",
    /* 0xF0 */ "Ps   Qs   +s   +z   +o   +p   +q   +r   +s   +t   +u   +v   Pn   +r   +s   =",
};
static_assert(std::size(CDAC_ROWS) == 12);
inline constexpr CodeChart CDAC_CODES = parse_chart(0x40, CDAC_ROWS);

// A format code without a chart: every byte stands for itself.
inline constexpr CodeChart PLAIN_CODES = [] {
    CodeChart chart{};
    for (std::size_t b = 0; b < 256; ++b) chart[b] = {static_cast<std::uint8_t>(b), 0};
    return chart;
}();

const CodeChart& chart_of(FormatCode format) noexcept {
    switch (format) {
        case FMT_MYLAI: return MYLAI_CODES;
        case FMT_GLYPH: return GLYPH_CODES;
        case FMT_TYPEWRITER: return TYPEWRITER_CODES;
        case FMT_CDAC: return CDAC_CODES;
        default: return PLAIN_CODES;
    }
}

inline constexpr std::uint8_t MYLAI_UU_HOOK = 0x59;

// A bare sign drawn after the consonant: aa, i, ii, u, uu or the pulli.
constexpr bool is_sign_after(Codes c) noexcept {
    return c.first == 0 && (c.second == 'o' || c.second == 'p' || c.second == 'q' || c.second == 'r' ||
                            c.second == 's' || c.second == 'z');
}

// Latin text in glyph-font text: ASCII letters and the bytes that mean
// something to the writers in Tamil mode (a backslash opens a command, an
// underscore only separates letters, an at sign may begin a sign's name),
// which in glyph-font text are always characters of the text; and the
// printable bytes that may stand between two Latin words.
constexpr bool is_latin(std::uint8_t b) noexcept { return is_letter(b) || b == '\\' || b == '_' || b == '@'; }
constexpr bool is_latin_gap(std::uint8_t b) noexcept { return b >= 0x20 && b <= 0x7E && !is_latin(b); }
// Blanks and punctuation between two Latin words stay in the roman passage
// if there are no more of them than this.
inline constexpr std::size_t MAX_LATIN_GAP = 8;

enum class Gap { INSIDE, OUTSIDE, UNKNOWN };

// Whether the gap bytes from in[i] on lead to more Latin text.
Gap latin_gap_at(ByteSpan in, std::size_t i, bool last) noexcept {
    for (std::size_t k = 0;; ++k) {
        if (i + k == in.size()) return last ? Gap::OUTSIDE : Gap::UNKNOWN;
        const std::uint8_t c = in[i + k];
        if (is_latin(c)) return Gap::INSIDE;
        if (!is_latin_gap(c) || k == MAX_LATIN_GAP) return Gap::OUTSIDE;
    }
}

// The most one byte writes: the end of a roman passage and two codes.
inline constexpr std::size_t MAX_STEP = 3;
using Cursor = OutputCursor<4>;

// No code that a sign could join: the start of the text, or a mode switch,
// which a bare sign must not take back.
bool nothing_to_join(Cursor& o) noexcept {
    return o.window() == 0 || o.back() == TAMIL_ON || o.back() == ROMAN_ON;
}

// Whether an lla read now could be the length mark of au: the last code is
// the e of a consonant, or the independent o.
bool may_take_au_mark(Cursor& o) noexcept {
    const std::size_t n = o.window();
    if (n == 0) return false;
    const bool after_consonant = n >= 2 && is_consonant(o.back(1));
    return (o.back() == 't' && after_consonant) || (o.back() == 'w' && !after_consonant);
}

// What a byte does when no rule looks further than the last code written:
// the loop below goes by this table and leaves SLOW bytes (the lla that may
// be the au mark, the Mylai uu hook, Latin letters in glyph-font text) to
// the full step.
enum class Kind : std::uint8_t {
    SLOW,
    NOTHING,       // no code
    PUT_ONE,       // first
    PUT_TWO,       // first, second
    PUT_SYLLABLE,  // first, then its vowel: second, or a pending sign (e + aa is o)
    SIGN_AFTER,    // second replaces the last code, if there is one to join
    AA_SIGN,       // completes the last code: u to uu, e to o, ee to oo, else aa
    SIGN_BEFORE,   // second waits for the next consonant
};
// `au_mark_may_follow`: the last code is e or o, so an lla may be the au mark.
consteval Kind kind_of(std::uint8_t b, Codes c, FormatCode format, bool au_mark_may_follow) {
    const auto [f, s] = c;
    if ((format == FMT_GLYPH && is_latin(b)) || (format == FMT_MYLAI && b == MYLAI_UU_HOOK) ||
        (f == 'P' && s == 'n' && au_mark_may_follow))
        return Kind::SLOW;
    if (f == 0) {
        if (s == 0) return Kind::NOTHING;
        if (s == 'o') return Kind::AA_SIGN;
        if (s == 'p' || s == 'q' || s == 'r' || s == 's' || s == 'z') return Kind::SIGN_AFTER;
        if (s == 't' || s == 'u' || s == 'v') return Kind::SIGN_BEFORE;
        return Kind::PUT_ONE;  // a bare sign that joins nothing: written as it is
    }
    if (s == 0) return Kind::PUT_ONE;
    if (s == 'n' || s == 'o') return Kind::PUT_SYLLABLE;
    return Kind::PUT_TWO;
}

// All that a fast step needs to know of what came before: the pending sign
// (none, e, ee, ai) and the last code written (one that the aa sign
// completes: u, e, ee; o, which an lla may lengthen to au, as it may e; a
// mode switch, which joins nothing; anything else).  A step is then one
// lookup by state and byte.
inline constexpr std::uint8_t PENDING[] = {0, 't', 'u', 'v'};
inline constexpr std::size_t LAST_CLASSES = 6;  // other, u, e, ee, mode switch, o
inline constexpr std::size_t STATES = std::size(PENDING) * LAST_CLASSES;

constexpr std::uint8_t last_class(std::uint8_t code) noexcept {
    return code == 'r'                               ? 1
           : code == 't'                             ? 2
           : code == 'u'                             ? 3
           : code == TAMIL_ON || code == ROMAN_ON    ? 4
           : code == 'w'                             ? 5
                                                     : 0;
}

// `next` is the state after the step times 256, where its steps start, so
// that one step waits for the one before only by an addition and a load.
struct FastStep {
    std::uint8_t first, second;  // written at the end of the output, after the take-back
    std::uint8_t info;           // bit 0: take back the last code; bits 1-2: codes kept; SLOW_STEP
    std::uint32_t next;
};
inline constexpr std::uint8_t SLOW_STEP = 0x80;
using FastSteps = std::array<FastStep, STATES * 256>;

consteval FastSteps fast_steps(const CodeChart& chart, FormatCode format) {
    FastSteps steps{};
    for (std::size_t state = 0; state < STATES; ++state) {
        const std::uint8_t pending = PENDING[state / LAST_CLASSES];
        const std::size_t cls = state % LAST_CLASSES;
        const bool joinable = cls != 4;
        for (unsigned b = 0; b < 256; ++b) {
            const auto [f, s] = chart[b];
            std::uint8_t first = 0, second = 0, count = 0, back = 0, new_pending = pending;
            switch (kind_of(static_cast<std::uint8_t>(b), chart[b], format, pending == 0 && (cls == 2 || cls == 5))) {
                case Kind::SLOW: steps[state * 256 + b] = {0, 0, SLOW_STEP, 0}; continue;
                case Kind::NOTHING: break;
                case Kind::PUT_ONE: first = f != 0 ? f : s, count = 1; break;
                case Kind::PUT_TWO: first = f, second = s, count = 2; break;
                case Kind::PUT_SYLLABLE:
                    first = f, count = 2, new_pending = 0;
                    second = pending == 0 ? s : static_cast<std::uint8_t>(pending + (s == 'o' ? 3 : 0));
                    break;
                case Kind::SIGN_AFTER: first = s, count = 1, back = joinable; break;
                case Kind::AA_SIGN:
                    count = 1, back = joinable;
                    first = cls == 1 ? 's' : cls == 2 ? 'w' : cls == 3 ? 'x' : 'o';
                    break;
                case Kind::SIGN_BEFORE: new_pending = s; break;
            }
            std::size_t next_class = count == 2 ? last_class(second) : count == 1 ? last_class(first) : cls;
            std::size_t p = 0;
            while (PENDING[p] != new_pending) ++p;
            steps[state * 256 + b] = {first, second, static_cast<std::uint8_t>(back | count << 1),
                                      static_cast<std::uint32_t>((p * LAST_CLASSES + next_class) * 256)};
        }
    }
    return steps;
}
inline constexpr FastSteps MYLAI_STEPS = fast_steps(MYLAI_CODES, FMT_MYLAI);
inline constexpr FastSteps GLYPH_STEPS = fast_steps(GLYPH_CODES, FMT_GLYPH);
inline constexpr FastSteps TYPEWRITER_STEPS = fast_steps(TYPEWRITER_CODES, FMT_TYPEWRITER);
inline constexpr FastSteps CDAC_STEPS = fast_steps(CDAC_CODES, FMT_CDAC);
inline constexpr FastSteps PLAIN_STEPS = fast_steps(PLAIN_CODES, 0);

const FastSteps& fast_steps_of(FormatCode format) noexcept {
    switch (format) {
        case FMT_MYLAI: return MYLAI_STEPS;
        case FMT_GLYPH: return GLYPH_STEPS;
        case FMT_TYPEWRITER: return TYPEWRITER_STEPS;
        case FMT_CDAC: return CDAC_STEPS;
        default: return PLAIN_STEPS;
    }
}

}  // namespace

inline Progress read_font_encoding_before(FontEncodingState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    const CodeChart& chart = chart_of(state.format);
    const bool glyph_font = state.format == FMT_GLYPH;
    Cursor o(state.held, out);
    std::size_t i = 0;
    for (; i < in.size() && o.room() >= MAX_STEP; ++i) {
        // Once a code has been written, and outside a roman passage and the
        // byte after a Mylai hook, most bytes go by the table of fast steps.
        // No step shortens the output, so the last code is always there.
        if (!state.in_latin && state.previous_byte != MYLAI_UU_HOOK && o.window() != 0) {
            const FastSteps& steps = fast_steps_of(state.format);
            std::uint8_t* const p = o.write_area();  // p[-1] is the last code written
            const std::size_t room = o.room();
            std::uint8_t pending = state.pending_vowel;
            const std::size_t start = i;
            // Signed: a step may take back the code before the first one it writes.
            std::ptrdiff_t k = 0;
            std::size_t pending_index = 0;
            while (PENDING[pending_index] != pending) ++pending_index;
            std::size_t state_now = (pending_index * LAST_CLASSES + last_class(p[-1])) * 256;
            for (; i < in.size() && static_cast<std::ptrdiff_t>(room) - k >= static_cast<std::ptrdiff_t>(MAX_STEP);
                 ++i) {
                const FastStep step = steps[state_now + in[i]];
                if (step.info & SLOW_STEP) break;
                k -= step.info & 1;
                p[k] = step.first;
                p[k + 1] = step.second;
                k += step.info >> 1;
                state_now = step.next;
            }
            pending = PENDING[state_now / 256 / LAST_CLASSES];
            o.advance(static_cast<std::size_t>(k));
            state.pending_vowel = pending;
            if (i != start) state.previous_byte = in[i - 1];
            if (i == in.size() || o.room() < MAX_STEP) break;
        }
        const std::uint8_t b = in[i];
        if (glyph_font) {
            if (is_latin(b)) {
                if (!state.in_latin) o.put(ROMAN_ON);
                state.in_latin = true;
                o.put(b);
                continue;
            }
            if (state.in_latin) {
                const Gap gap = is_latin_gap(b) ? latin_gap_at(in, i, last) : Gap::OUTSIDE;
                if (gap == Gap::UNKNOWN) break;
                if (gap == Gap::INSIDE) {
                    o.put(b);
                    continue;
                }
                o.put(TAMIL_ON);
                state.in_latin = false;
            }
        }

        std::uint8_t f = chart[b].first;
        std::uint8_t s = chart[b].second;
        if (state.format == FMT_MYLAI && b >= 0x20 && b <= 0x7F && state.previous_byte == MYLAI_UU_HOOK) s = 's';

        // The au mark: an lla with nothing pending after a consonant with e
        // (or after the independent o) lengthens that e (or o) to au, unless
        // a vowel sign follows and makes the lla a syllable of its own.
        if (f == 'P' && s == 'n' && state.pending_vowel == 0 && may_take_au_mark(o)) {
            if (i + 1 == in.size() && !last) break;
            if (i + 1 == in.size() || !is_sign_after(chart[in[i + 1]])) {
                o.back() = 'y';
                state.previous_byte = b;
                continue;
            }
        }
        state.previous_byte = b;

        // The aa sign completes the syllable before it: ka + aa is kaa,
        // e + ka + aa is ko, ee + ka + aa is koo, and ku + aa is kuu.
        if (s == 'o') {
            if (f == 0 && !nothing_to_join(o)) {
                if (o.back() == 'r') {
                    s = 's';  // the u is taken back below, as for any sign after
                } else {
                    const std::uint8_t taken = o.take_back();
                    s = taken == 't' ? 'w' : taken == 'u' ? 'x' : 'o';
                }
            } else if (f != 0 && state.pending_vowel != 0) {
                s = static_cast<std::uint8_t>(state.pending_vowel + 3);
                state.pending_vowel = 0;
            }
        }
        // A sign drawn before its consonant joins the next consonant that
        // comes with its inherent a.
        if (s == 'n' && state.pending_vowel != 0) {
            s = state.pending_vowel;
            state.pending_vowel = 0;
        }
        if (f == 0 && (s == 'p' || s == 'q' || s == 'r' || s == 's' || s == 'z') && !nothing_to_join(o)) {
            o.take_back();
        }
        if (f == 0 && (s == 't' || s == 'u' || s == 'v')) {
            state.pending_vowel = s;
            s = 0;
        }
        if (f != 0) o.put(f);
        if (s != 0) o.put(s);
    }
    return {i, o.hold()};
}

inline std::size_t finish_font_encoding_before(FontEncodingState& state, MutableByteSpan out) noexcept {
    Cursor o(state.held, out);
    // A passage open at the end of the text needs no switch back: nothing follows it.
    state.in_latin = false;
    state.pending_vowel = 0;  // a sign with no consonant after it is dropped
    return o.release();
}

inline std::size_t read_font_encoding_before(ByteSpan in, MutableByteSpan out, FormatCode format) noexcept {
    FontEncodingState state;
    state.format = format;
    return convert_whole(
        state, in, out,
        [](FontEncodingState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_font_encoding_before(s, i, o, l); },
        [](FontEncodingState& s, MutableByteSpan o) { return finish_font_encoding_before(s, o); });
}

}  // namespace kaviron::reference::font_encoding_reader
