// Mylai (format 1), glyph-font (2), typewriter (3) and C-DAC (4) text to
// letter code.
//
// Each encoding maps a byte through one chart to at most two codes: a first
// code (a consonant, an independent vowel, a glyph code, a digit or sign
// code, punctuation) and a second code (the consonant's vowel, or a bare
// sign).  The text is stored as drawn, so the reader puts syllables back in
// spelling order: a sign drawn after the consonant replaces the inherent a
// written just before (a take-back), a sign drawn before it (e, ee, ai)
// waits in `pending_vowel` for the next consonant with its inherent a.
// Bytes outside a chart's range stand for themselves.  Mylai puts a hook
// 0x59 in front of a u syllable to lengthen it to uu; `previous_byte`
// remembers it.
//
// The lla glyph is also the length mark of au: after a consonant with e, or
// after the independent o, an lla that no vowel sign follows reads as au.
// That needs one byte of look-ahead.
//
// In glyph-font text the bytes below 0x80 are plain ASCII, so a run of ASCII
// letters is Latin text: it becomes a roman passage (0xB4, the letters,
// 0xB3) that every writer copies unchanged.  So do a backslash, an
// underscore and an at sign, which in letter code would open a command,
// separate letters or begin a sign's name, but in glyph-font text are what
// the text says.  Blanks, digits and punctuation between two Latin words
// stay inside the passage; elsewhere they are plain bytes.  `in_latin` says
// that a passage is open.
#include "readers/font_encoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>

#include "core/letter_code.h"

namespace kaviron {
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

// The u syllables sit on the capitals of their consonants' letters ("k" ka,
// "K" ku; "w" nya, "W" nyu).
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

// The aytham, the independent vowels, then the consonants with a (and the
// sri ligature after them), with the pulli, with i, with ii, with u and with
// uu, each a byte of its own; no sha.  The aytham's 0x40 comes before the
// vowels, as U+0B83 before U+0B85; sri ends in ii and takes no pulli.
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

// The fast loop reads most bytes through one entry a byte (FastStep) that
// does not depend on what came before; what came before only decides
// whether the entry may be used (`need` against REFUSED), whether the aa
// sign completes u, e or ee (AA_JOINED), and which vowel a syllable takes.
// The state is the class of the last code written and a flag for a sign
// drawn before its consonant, waiting for it; it is worked out with masks,
// with no branch and no lookup on the way from one byte's state to the next.
enum FastState : std::uint8_t {
    LAST_U = 1,        // the last code is the u sign, which aa lengthens to uu
    LAST_E = 2,        // the e sign: aa makes o, an lla may be the au mark
    LAST_EE = 4,       // the ee sign: aa makes oo
    LAST_SWITCH = 8,   // a mode switch, which a sign must not take back
    LAST_O = 16,       // o (a vowel or a sign): an lla may be the au mark
    WAITING = 32,      // a sign drawn before its consonant waits for it
};
inline constexpr std::size_t FAST_STATES = 64;

constexpr std::uint8_t state_of_last(std::uint8_t code) noexcept {
    return code == 'r'                            ? LAST_U
           : code == 't'                          ? LAST_E
           : code == 'u'                          ? LAST_EE
           : code == TAMIL_ON || code == ROMAN_ON ? LAST_SWITCH
           : code == 'w'                          ? LAST_O
                                                  : 0;
}

// What a state does not provide that a step may need.
enum Refused : std::uint8_t {
    WAITS = 1,       // a sign waits for its consonant: only a syllable may come
    NO_JOIN = 2,     // a mode switch: a sign after the consonant has nothing to join
    AU_MARK = 4,     // an lla here may be the au mark (nothing waits, the last code is e or o)
    SLOW = 128,      // always refused: the byte takes the full step
};

consteval std::array<std::uint8_t, FAST_STATES> make_refused() {
    std::array<std::uint8_t, FAST_STATES> t{};
    for (std::size_t state = 0; state < FAST_STATES; ++state) {
        std::uint8_t r = SLOW;
        if (state & WAITING) r |= WAITS;
        if (state & LAST_SWITCH) r |= NO_JOIN;
        if (!(state & WAITING) && (state & (LAST_E | LAST_O))) r |= AU_MARK;
        t[state] = r;
    }
    return t;
}
inline constexpr std::array<std::uint8_t, FAST_STATES> REFUSED = make_refused();

// Two codes as one 16-bit word, the first at the lower address.
constexpr std::uint16_t code_pair(std::uint8_t first, std::uint8_t second) {
    return std::endian::native == std::endian::little ? static_cast<std::uint16_t>(first | second << 8)
                                                      : static_cast<std::uint16_t>(first << 8 | second);
}

// Nothing (row 0), and what the aa sign writes over the last code (row 1),
// by state, as code_pair(code, 0).
consteval std::array<std::uint16_t, 2 * FAST_STATES> make_aa_joined() {
    std::array<std::uint16_t, 2 * FAST_STATES> t{};
    for (std::size_t state = 0; state < FAST_STATES; ++state) {
        const std::uint8_t code = state & LAST_U ? 's' : state & LAST_E ? 'w' : state & LAST_EE ? 'x' : 'o';
        t[FAST_STATES + state] = code_pair(code, 0);
    }
    return t;
}
inline constexpr std::array<std::uint16_t, 2 * FAST_STATES> AA_JOINED = make_aa_joined();

// A consonant with its inherent a takes the sign waiting for it, if the
// byte before was one: its second code and the state after it, in one word
// (the codes as written in the low half, the state in the high half).
constexpr std::uint32_t then_word(std::uint8_t code) {
    return code_pair(0, code) | std::uint32_t{state_of_last(code)} << 16;
}

struct alignas(16) FastStep {
    std::uint16_t codes = 0;     // code_pair(first, second), written at the end, over the last code if `back`
    std::uint8_t back = 0;
    std::uint8_t advance = 0;    // codes written less `back`
    std::uint32_t takes = 0;     // 0xFFFFFFFF for a consonant with its inherent a: it takes `then` of the byte before
    std::uint32_t then = then_word('n');  // for the next byte; see then_word
    std::uint8_t need = SLOW;    // the Refused bits that stop it
    std::uint8_t set = 0;        // the state after: set | (then & takes) >> 16
    std::uint8_t join = 0;       // FAST_STATES for the aa sign: the row of AA_JOINED that completes the code before
};
static_assert(sizeof(FastStep) == 16);

consteval std::array<FastStep, 256> fast_steps(const CodeChart& chart, FormatCode format) {
    std::array<FastStep, 256> steps{};
    for (unsigned b = 0; b < 256; ++b) {
        const auto [f, s] = chart[b];
        FastStep& e = steps[b];
        e.need = WAITS;  // only a syllable takes a waiting sign
        // The lla, a syllable that may be the au mark, and the SLOW bytes.
        const Kind kind = kind_of(static_cast<std::uint8_t>(b), chart[b], format, false);
        if (kind_of(static_cast<std::uint8_t>(b), chart[b], format, true) == Kind::SLOW) e.need |= AU_MARK;
        switch (kind) {
            case Kind::SLOW: e.need = SLOW; break;
            case Kind::NOTHING: e.need = SLOW; break;  // rare; it would keep the state as it is
            case Kind::PUT_ONE:
                e.codes = code_pair(f != 0 ? f : s, 0), e.advance = 1, e.set = state_of_last(f != 0 ? f : s);
                break;
            case Kind::PUT_TWO: e.codes = code_pair(f, s), e.advance = 2, e.set = state_of_last(s); break;
            case Kind::PUT_SYLLABLE:
                // With aa it is rare (an old ligature) and leaves a waiting sign to the full step.
                e.advance = 2;
                if (s == 'o') {
                    e.codes = code_pair(f, s), e.set = state_of_last(s);
                } else {
                    e.need &= static_cast<std::uint8_t>(~WAITS);
                    e.codes = code_pair(f, 0), e.takes = 0xFFFF'FFFF;
                }
                break;
            case Kind::SIGN_AFTER:
                e.need |= NO_JOIN, e.codes = code_pair(s, 0), e.back = 1, e.set = state_of_last(s);
                break;
            case Kind::AA_SIGN:
                // e + aa is o, which an lla after it may lengthen to au; after
                // any aa the lla is left to the full step, which looks at the code.
                e.need |= NO_JOIN, e.back = 1, e.join = FAST_STATES, e.set = LAST_O;
                break;
            case Kind::SIGN_BEFORE: e.set = WAITING, e.then = then_word(s); break;
        }
    }
    return steps;
}
inline constexpr std::array<FastStep, 256> MYLAI_STEPS = fast_steps(MYLAI_CODES, FMT_MYLAI);
inline constexpr std::array<FastStep, 256> GLYPH_STEPS = fast_steps(GLYPH_CODES, FMT_GLYPH);
inline constexpr std::array<FastStep, 256> TYPEWRITER_STEPS = fast_steps(TYPEWRITER_CODES, FMT_TYPEWRITER);
inline constexpr std::array<FastStep, 256> CDAC_STEPS = fast_steps(CDAC_CODES, FMT_CDAC);
inline constexpr std::array<FastStep, 256> PLAIN_STEPS = fast_steps(PLAIN_CODES, 0);

const std::array<FastStep, 256>& fast_steps_of(FormatCode format) noexcept {
    switch (format) {
        case FMT_MYLAI: return MYLAI_STEPS;
        case FMT_GLYPH: return GLYPH_STEPS;
        case FMT_TYPEWRITER: return TYPEWRITER_STEPS;
        case FMT_CDAC: return CDAC_STEPS;
        default: return PLAIN_STEPS;
    }
}

// Bytes through the fast steps from in[i] on, while they need no full step
// and `room` (less what a step may write) lasts; returns where it stopped.
// p[-1] is the last code written.
std::size_t run_fast(FontEncodingState& state, ByteSpan in, std::size_t i, std::uint8_t* p, std::size_t room,
                     std::size_t& written) noexcept {
    const FastStep* const steps = fast_steps_of(state.format).data();
    const std::uint8_t* const bytes = in.data();
    const std::size_t stop = i + std::min(in.size() - i, room / 2);
    unsigned now = state_of_last(p[-1]);
    std::uint32_t then = then_word('n');
    if (state.pending_vowel != 0) {
        now |= WAITING;
        then = then_word(state.pending_vowel);
    }
    std::uint8_t* o = p;
    const std::size_t start = i;
    for (; i < stop; ++i) {
        const FastStep& e = steps[bytes[i]];
        if (e.need & REFUSED[now]) break;
        const std::uint32_t taken = then & e.takes;
        const auto codes = static_cast<std::uint16_t>(e.codes | AA_JOINED[e.join + now] | taken);
        std::memcpy(o - e.back, &codes, sizeof codes);
        o += e.advance;
        now = e.set | taken >> 16;
        then = e.then;
    }
    const auto vowel = static_cast<std::uint16_t>(then);
    state.pending_vowel =
        now & WAITING ? static_cast<std::uint8_t>(std::endian::native == std::endian::little ? vowel >> 8 : vowel) : 0;
    if (i != start) state.previous_byte = bytes[i - 1];
    written = static_cast<std::size_t>(o - p);
    return i;
}

}  // namespace

Progress read_font_encoding(FontEncodingState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    const CodeChart& chart = chart_of(state.format);
    const bool glyph_font = state.format == FMT_GLYPH;
    Cursor o(state.held, out);
    std::size_t i = 0;
    for (; i < in.size() && o.room() >= MAX_STEP; ++i) {
        // Once a code has been written, and outside a roman passage and the
        // byte after a Mylai hook, most bytes go by the table of fast steps.
        // No step shortens the output, so the last code is always there.
        if (!state.in_latin && state.previous_byte != MYLAI_UU_HOOK && o.window() != 0) {
            // A step writes two codes at most and may take back the one
            // before the first it writes (always there: no step shortens
            // the output).
            std::size_t written = 0;
            i = run_fast(state, in, i, o.write_area(), o.room() - MAX_STEP, written);
            o.advance(written);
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

std::size_t finish(FontEncodingState& state, MutableByteSpan out) noexcept {
    Cursor o(state.held, out);
    // A passage open at the end of the text needs no switch back: nothing follows it.
    state.in_latin = false;
    state.pending_vowel = 0;  // a sign with no consonant after it is dropped
    return o.release();
}

std::size_t read_font_encoding(ByteSpan in, MutableByteSpan out, FormatCode format) noexcept {
    FontEncodingState state;
    state.format = format;
    return convert_whole(
        state, in, out,
        [](FontEncodingState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_font_encoding(s, i, o, l); },
        [](FontEncodingState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
