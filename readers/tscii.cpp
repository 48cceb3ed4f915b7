// TSCII 1.7 text to letter code.
//
// 0x00..0x7F is ASCII (Latin letters into a roman passage, see
// LetterBuilder).  0x80..0xFF are read through TSCII_BYTES: consonants with
// their inherent a, whole syllables (the u, uu and pulli forms, ti and tii,
// the ksha and sri ligatures), the vowel signs drawn after the consonant
// (0xA1..0xA5) and before it (0xA6..0xA8), the au length mark 0xAA,
// independent vowels, the aytham and digits.  The punctuation, the copyright
// sign and the numbers ten to thousand are foreign characters; so are the
// unassigned 0xA0 and 0xFF, read as in Windows-1252 (no-break space, y
// diaeresis).  A vowel sign that no consonant can take is kept as that sign,
// a foreign character.
//
// TSCII stores text in visual order: the e, ee and ai signs come before the
// consonant (A6 B8 is ke), o, oo and au around it (A6 B8 A1 is ko).  The
// sign waits in the state for the consonant after it.  Some encoders write
// the Grantha consonants the other way round (83 A6 for je), so a sign that
// no consonant follows joins the consonant just before it, if that one still
// has its inherent a.  The u and uu signs after the pulli forms of sa and ha
// (8A A4) make su, suu, hu and huu.
#include "readers/tscii.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>

#include "core/utf8.h"

namespace kaviron {
namespace {

enum Kind : std::uint8_t { FOREIGN, CONSONANT, SYLLABLE, SIGN, PREBASE, LENGTH_MARK, LETTER };

struct TsciiByte {
    Kind kind;
    LetterCode code;    // consonant or letter code
    LetterCode vowel;   // the vowel of a syllable or sign
    char16_t foreign;   // the character of a foreign byte
};

constexpr TsciiByte C(char c) { return {CONSONANT, static_cast<LetterCode>(c), 0, 0}; }
constexpr TsciiByte Y(char c, char v) { return {SYLLABLE, static_cast<LetterCode>(c), static_cast<LetterCode>(v), 0}; }
constexpr TsciiByte S(char v) { return {SIGN, 0, static_cast<LetterCode>(v), 0}; }
constexpr TsciiByte E(char v) { return {PREBASE, 0, static_cast<LetterCode>(v), 0}; }
constexpr TsciiByte L(int c) { return {LETTER, static_cast<LetterCode>(c), 0, 0}; }
constexpr TsciiByte F(char16_t ch) { return {FOREIGN, 0, 0, ch}; }
constexpr TsciiByte M{LENGTH_MARK, 0, 'y', 0x0BD7};

// 0x80 .. 0xFF.
inline constexpr TsciiByte TSCII_BYTES[] = {
    /* 0x80 */ L(0xA0), L(0xA1), L(SRI), C('W'), C('T'), C('U'), C('V'), C('X'),
               Y('W', 'z'), Y('T', 'z'), Y('U', 'z'), Y('V', 'z'), Y('X', 'z'), L(0xA2), L(0xA3), L(0xA4),
    /* 0x90 */ L(0xA5), F(0x2018), F(0x2019), F(0x201C), F(0x201D), L(0xA6), L(0xA7), L(0xA8),
               L(0xA9), Y('B', 'r'), Y('D', 'r'), Y('B', 's'), Y('D', 's'), F(0x0BF0), F(0x0BF1), F(0x0BF2),
    /* 0xA0 */ F(0x00A0), S('o'), S('p'), S('q'), S('r'), S('s'), E('t'), E('u'),
               E('v'), F(0x00A9), M, L('n'), L('o'), L('p'), L('q'), L('r'),
    /* 0xB0 */ L('s'), L('t'), L('u'), L('v'), L('w'), L('x'), L('y'), L('z'),
               C('A'), C('B'), C('C'), C('D'), C('E'), C('F'), C('G'), C('H'),
    /* 0xC0 */ C('I'), C('J'), C('K'), C('L'), C('M'), C('N'), C('O'), C('P'),
               C('Q'), C('R'), Y('E', 'p'), Y('E', 'q'), Y('A', 'r'), Y('C', 'r'), Y('E', 'r'), Y('F', 'r'),
    /* 0xD0 */ Y('G', 'r'), Y('H', 'r'), Y('I', 'r'), Y('J', 'r'), Y('K', 'r'), Y('L', 'r'), Y('M', 'r'), Y('N', 'r'),
               Y('O', 'r'), Y('P', 'r'), Y('Q', 'r'), Y('R', 'r'), Y('A', 's'), Y('C', 's'), Y('E', 's'), Y('F', 's'),
    /* 0xE0 */ Y('G', 's'), Y('H', 's'), Y('I', 's'), Y('J', 's'), Y('K', 's'), Y('L', 's'), Y('M', 's'), Y('N', 's'),
               Y('O', 's'), Y('P', 's'), Y('Q', 's'), Y('R', 's'), Y('A', 'z'), Y('B', 'z'), Y('C', 'z'), Y('D', 'z'),
    /* 0xF0 */ Y('E', 'z'), Y('F', 'z'), Y('G', 'z'), Y('H', 'z'), Y('I', 'z'), Y('J', 'z'), Y('K', 'z'), Y('L', 'z'),
               Y('M', 'z'), Y('N', 'z'), Y('O', 'z'), Y('P', 'z'), Y('Q', 'z'), Y('R', 'z'), L('p'), F(0x00FF),
};
static_assert(std::size(TSCII_BYTES) == 128);

// The fast loop below reads Tamil-mode text through FAST_STEPS, one entry
// a byte that does not depend on what came before; what came before only
// decides whether the entry may be used (`need` against what the state
// provides) or the byte needs the full step, and which code a sign that
// completes a vowel writes (JOINED).  The state is LetterBuilder's Open,
// with the consonant of a pulli split into the two that fold with what
// follows (ka + ssa is ksha, sa + ra + ii is sri), and flags for a sign
// drawn before its consonant, waiting for it, and for the pulli forms of sa
// and ha, which the u and uu signs replace.  The loop has no branch on the
// state: a consonant takes the waiting sign, or its inherent a, through masks.
enum FastState : std::uint8_t {
    PULLI_OTHER = LetterBuilder::PULLI_WRITTEN,
    PULLI_KA = std::uint8_t{LetterBuilder::PULLI_WRITTEN} + 1,
    PULLI_SA,  // sa or sha
    OPEN_BITS = 15,
    WAITING = 16,  // a sign drawn before its consonant waits for it
    GRANTHA = 32,  // the pulli forms of sa and ha: the u and uu signs replace the pulli
};
inline constexpr std::size_t FAST_STATES = 64;

// What a state provides, and what a step needs of it.
enum Provides : std::uint8_t {
    TAKES_SIGN = 1,   // the i and ii signs: a consonant with its inherent a
    SSA_SAFE = 2,     // no ka-pulli that ssa would fold with
    RA_SAFE = 4,      // no sa-pulli that ra would fold with
    NO_PREBASE = 8,   // no sign waiting for its consonant
    TAKES_AA = 16,    // a consonant with a, e (o) or ee (oo)
    TAKES_MARK = 32,  // the length mark: a consonant with e or ee, or the vowel o (au)
    TAKES_U = 64,     // the u and uu signs: a consonant with a, or sa or ha with pulli
    SLOW = 128,       // never provided: the byte always takes the full step
};

consteval std::array<std::uint8_t, FAST_STATES> make_refused() {
    std::array<std::uint8_t, FAST_STATES> t{};
    for (std::size_t state = 0; state < FAST_STATES; ++state) {
        const std::uint8_t open = state & OPEN_BITS;
        std::uint8_t p = SSA_SAFE | RA_SAFE;
        if (open == LetterBuilder::CONSONANT) p |= TAKES_SIGN | TAKES_AA | TAKES_U;
        if (open == LetterBuilder::E_SIGN || open == LetterBuilder::EE_SIGN) p |= TAKES_AA | TAKES_MARK;
        if (open == LetterBuilder::INDEPENDENT_O) p |= TAKES_MARK;
        if (open == PULLI_KA) p &= ~SSA_SAFE;
        if (open == PULLI_SA) p &= ~RA_SAFE;
        if (state & GRANTHA) p |= TAKES_U;
        if (!(state & WAITING)) p |= NO_PREBASE;
        t[state] = static_cast<std::uint8_t>(~p);
    }
    return t;
}

// What each state does not provide.
inline constexpr std::array<std::uint8_t, FAST_STATES> REFUSED = make_refused();

// Two codes as one 16-bit word, the first at the lower address.
constexpr std::uint16_t code_pair(LetterCode first, LetterCode second) {
    return std::endian::native == std::endian::little ? static_cast<std::uint16_t>(first | second << 8)
                                                      : static_cast<std::uint16_t>(first << 8 | second);
}

// The code that the aa sign (row 1) and the length mark (row 2) write over
// the last one, by state, as code_pair(code, 0): aa completes a, e and ee to aa, o and oo; the mark
// completes e, ee and the vowel o to au.
inline constexpr std::size_t AA_JOIN = 1, MARK_JOIN = 2;
consteval std::array<std::uint16_t, 3 * FAST_STATES> make_joined() {
    std::array<std::uint16_t, 3 * FAST_STATES> t{};
    for (std::size_t state = 0; state < FAST_STATES; ++state) {
        const std::uint8_t open = state & OPEN_BITS;
        if (open == LetterBuilder::CONSONANT) t[AA_JOIN * FAST_STATES + state] = code_pair('o', 0);
        if (open == LetterBuilder::E_SIGN) t[AA_JOIN * FAST_STATES + state] = code_pair('w', 0);
        if (open == LetterBuilder::EE_SIGN) t[AA_JOIN * FAST_STATES + state] = code_pair('x', 0);
        if (open == LetterBuilder::E_SIGN || open == LetterBuilder::EE_SIGN || open == LetterBuilder::INDEPENDENT_O)
            t[MARK_JOIN * FAST_STATES + state] = code_pair('y', 0);
    }
    return t;
}

inline constexpr std::array<std::uint16_t, 3 * FAST_STATES> JOINED = make_joined();

// A consonant takes the waiting sign's vowel, or its inherent a, as its
// second code and the state that goes with it: both in one word, the codes
// in its low half as written, the state in its high half.
constexpr std::uint32_t then_word(LetterCode vowel, std::uint8_t state) {
    return code_pair(0, vowel) | std::uint32_t{state} << 16;
}

struct alignas(16) FastStep {
    std::uint16_t codes = 0;    // code_pair(first, second), written at the end, the first over the last code if `back`
    std::uint8_t join = 0;      // AA_JOIN or MARK_JOIN times FAST_STATES: the row of JOINED for the first code
    std::uint8_t back = 0;
    std::uint32_t takes = 0;    // for a consonant, then_word(0xFF, 0xFF): it takes `then` of the byte before
    std::uint32_t then = then_word('n', LetterBuilder::CONSONANT);  // see then_word
    std::uint8_t advance = 0;   // codes written less `back`
    std::uint8_t need = SLOW;
    std::uint8_t keep = 0;      // the state after the step: (state & keep) | set | (then & takes) >> 16
    std::uint8_t set = LetterBuilder::NONE;
};
static_assert(sizeof(FastStep) == 16);

constexpr std::uint8_t open_after_vowel(LetterCode v) {
    return v == 't' ? LetterBuilder::E_SIGN : v == 'u' ? LetterBuilder::EE_SIGN : LetterBuilder::NONE;
}

constexpr std::uint8_t fold_need(LetterCode c) { return c == 'T' ? SSA_SAFE : c == 'L' ? RA_SAFE : 0; }

// Latin letters, foreign characters and signs that nothing takes take the full step.
consteval std::array<FastStep, 256> make_fast_steps() {
    std::array<FastStep, 256> t{};
    auto put = [](LetterCode first, LetterCode second, std::uint8_t count, std::uint8_t need, std::uint8_t state) {
        FastStep f;
        f.codes = code_pair(first, second), f.advance = count, f.need = need, f.set = state;
        return f;
    };
    for (int b = 0; b < 0x80; ++b) {
        auto c = static_cast<LetterCode>(b);
        bool latin = is_letter(c) || c == BACKSLASH || c == UNDERSCORE || c == '@';
        if (!latin) t[b] = put(c, 0, 1, NO_PREBASE, LetterBuilder::NONE);
    }
    for (int b = 0x80; b < 0x100; ++b) {
        const TsciiByte& x = TSCII_BYTES[b - 0x80];
        if (x.kind == CONSONANT) {
            // The only step that a waiting sign does not stop: it takes that sign.
            t[b] = put(x.code, 0, 2, fold_need(x.code), 0);
            t[b].takes = then_word(0xFF, 0xFF);
        } else if (x.kind == SYLLABLE) {
            std::uint8_t state = open_after_vowel(x.vowel);
            if (x.vowel == PULLI) state = x.code == 'A' ? PULLI_KA : x.code == 'U' || x.code == 'S' ? PULLI_SA : PULLI_OTHER;
            if (b == 0x8A || b == 0x8B) state |= GRANTHA;
            t[b] = put(x.code, x.vowel, 2, NO_PREBASE | fold_need(x.code), state);
        } else if (x.kind == SIGN) {
            const bool aa = x.vowel == 'o', u = x.vowel == 'r' || x.vowel == 's';
            t[b] = put(aa ? 0 : x.vowel, 0, 1, NO_PREBASE | (aa ? TAKES_AA : u ? TAKES_U : TAKES_SIGN), LetterBuilder::NONE);
            t[b].back = 1, t[b].advance = 0;
            if (aa) t[b].join = AA_JOIN * FAST_STATES;
        } else if (x.kind == LENGTH_MARK) {
            t[b] = put(0, 0, 1, NO_PREBASE | TAKES_MARK, LetterBuilder::NONE);
            t[b].back = 1, t[b].advance = 0;
            t[b].join = MARK_JOIN * FAST_STATES;
        } else if (x.kind == PREBASE) {
            t[b] = put(0, 0, 0, NO_PREBASE, WAITING);
            t[b].keep = OPEN_BITS;
            t[b].then = then_word(x.vowel, open_after_vowel(x.vowel));
        } else if (x.kind == LETTER) {
            t[b] = put(x.code, 0, 1, NO_PREBASE, x.code == 'w' ? LetterBuilder::INDEPENDENT_O : LetterBuilder::NONE);
        }
    }
    return t;
}

inline constexpr std::array<FastStep, 256> FAST_STEPS = make_fast_steps();

// The vowel signs, for a sign that nothing can take: 'o' .. 'v'.
inline constexpr char16_t SIGN_CHARS[] = {0x0BBE, 0x0BBF, 0x0BC0, 0x0BC1, 0x0BC2, 0x0BC6, 0x0BC7, 0x0BC8};
static_assert(std::size(SIGN_CHARS) == 'v' - 'o' + 1);

// Five bytes at most per step: a switch code and a foreign character; a
// pending sign let go first can add as much again.
inline constexpr std::size_t STEP = 12;

inline void put_foreign(LetterBuilder& b, char32_t ch) noexcept {
    std::uint8_t bytes[4];
    b.foreign(bytes, utf8::encode(ch, bytes));
}

// The pending sign when no consonant follows it: the consonant before takes
// it, or it stands alone.
inline void let_go(TsciiReaderState& s, LetterBuilder& b) noexcept {
    if (s.prebase == 0) return;
    if (!b.sign(s.prebase)) put_foreign(b, SIGN_CHARS[s.prebase - 'o']);
    s.prebase = 0;
}

// One byte through the full rules, with LetterBuilder over the end of the
// output from `w` on (the codes before it stay changeable).
void full_step(TsciiReaderState& s, std::uint8_t c, std::uint8_t* start, std::uint8_t*& w, std::uint8_t* end) noexcept {
    const auto kept = std::min<std::size_t>(static_cast<std::size_t>(w - start), s.build.held.bytes.size());
    std::memcpy(s.build.held.bytes.data(), w - kept, kept);
    s.build.held.size = static_cast<std::uint8_t>(kept);
    std::uint8_t* const from = w - kept;
    LetterBuilder b(s.build, MutableByteSpan(from, end));
    const bool after_grantha_pulli = s.grantha_pulli;
    s.grantha_pulli = false;
    if (c < 0x80) {
        let_go(s, b);
        b.ascii(c);
    } else if (const TsciiByte& t = TSCII_BYTES[c - 0x80]; t.kind == CONSONANT) {
        b.consonant(t.code);
        if (s.prebase != 0) b.sign(s.prebase);
        s.prebase = 0;
    } else {
        let_go(s, b);
        if (t.kind == SYLLABLE) {
            b.consonant(t.code);
            if (t.vowel == PULLI) b.pulli();
            else b.sign(t.vowel);
            s.grantha_pulli = c == 0x8A || c == 0x8B;
        } else if (t.kind == SIGN) {
            if (!((t.vowel == 'r' || t.vowel == 's') && after_grantha_pulli && b.pulli_to_sign(t.vowel)) &&
                !b.sign(t.vowel)) {
                put_foreign(b, SIGN_CHARS[t.vowel - 'o']);
            }
        } else if (t.kind == PREBASE) {
            s.prebase = t.vowel;
        } else if (t.kind == LETTER) {
            b.letter(t.code);
        } else if (t.kind == LENGTH_MARK) {
            if (!b.length_mark(true)) put_foreign(b, t.foreign);
        } else {
            put_foreign(b, t.foreign);
        }
    }
    const std::size_t settled = b.hold();
    w = from + settled + s.build.held.size;
}

// Tamil-mode text through FAST_STEPS, up to `stop` or the first byte that
// needs the full step; returns where it stopped.
std::size_t run_fast(TsciiReaderState& s, const std::uint8_t* p, std::size_t i, std::size_t stop, std::uint8_t*& w) noexcept {
    unsigned state = s.build.open;
    if (state == PULLI_OTHER) {
        const LetterCode c = s.build.consonant;
        state = c == 'A' ? PULLI_KA : c == 'U' || c == 'S' ? PULLI_SA : PULLI_OTHER;
    }
    std::uint32_t then = then_word('n', LetterBuilder::CONSONANT);
    if (s.grantha_pulli) state |= GRANTHA;
    if (s.prebase != 0) {
        state |= WAITING;
        then = then_word(s.prebase, open_after_vowel(s.prebase));
    }
    std::uint8_t* o = w;
    for (; i < stop; ++i) {
        const FastStep& e = FAST_STEPS[p[i]];
        if (e.need & REFUSED[state]) break;
        const std::uint32_t taken = then & e.takes;
        const auto codes = static_cast<std::uint16_t>(e.codes | JOINED[e.join + state] | taken);
        std::memcpy(o - e.back, &codes, sizeof codes);
        o += e.advance;
        state = (state & e.keep) | e.set | taken >> 16;
        then = e.then;
    }
    // Back to LetterBuilder's terms; a pulli's consonant is the code before it.
    std::uint8_t open = state & OPEN_BITS;
    if (open >= PULLI_OTHER) {
        if (o != w) s.build.consonant = o[-2];
        open = LetterBuilder::PULLI_WRITTEN;
    }
    s.build.open = open;
    const std::uint16_t vowel = then & 0xFFFF;
    s.prebase = state & WAITING ? static_cast<LetterCode>(std::endian::native == std::endian::little ? vowel >> 8 : vowel) : 0;
    s.grantha_pulli = state & GRANTHA;
    w = o;
    return i;
}

}  // namespace

Progress read_tscii(TsciiReaderState& s, ByteSpan in, MutableByteSpan out, bool) noexcept {
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::uint8_t* const start = out.data();
    std::uint8_t* const end = start + out.size();
    std::memcpy(start, s.build.held.bytes.data(), s.build.held.size);
    std::uint8_t* w = start + s.build.held.size;
    auto room = [&] { return static_cast<std::size_t>(end - w); };
    std::size_t i = 0;
    while (i < n && room() >= STEP) {
        // A fast step writes two codes at most.
        const std::size_t stop = i + std::min(n - i, (room() - STEP) / 2);
        if (!s.build.roman) {
            i = run_fast(s, p, i, stop, w);
        } else if (s.build.roman && s.prebase == 0 && i < stop && p[i] < 0x80) {
            // ASCII inside a roman passage stands for itself.
            while (i < stop && p[i] < 0x80) *w++ = p[i++];
            s.build.open = LetterBuilder::NONE;
        }
        if (i == n || room() < STEP) break;
        full_step(s, p[i++], start, w, end);
    }
    const auto kept = std::min<std::size_t>(static_cast<std::size_t>(w - start), s.build.held.bytes.size());
    std::memcpy(s.build.held.bytes.data(), w - kept, kept);
    s.build.held.size = static_cast<std::uint8_t>(kept);
    return {i, static_cast<std::size_t>(w - start) - kept};
}

std::size_t finish(TsciiReaderState& s, MutableByteSpan out) noexcept {
    LetterBuilder b(s.build, out);
    let_go(s, b);
    return b.release();
}

std::size_t read_tscii(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(TsciiReaderState{}, in, out,
                         [](TsciiReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_tscii(s, i, o, l); },
                         [](TsciiReaderState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
