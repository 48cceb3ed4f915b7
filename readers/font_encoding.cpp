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
#include "readers/font_charts.h"

namespace kaviron {
namespace {

using namespace font;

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
