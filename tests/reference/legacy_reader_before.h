#pragma once
// The TAM, TAB and Bamini reader as it was before its block loop: the fast
// loop and the full steps alone, kept whole so that the differential test
// can hold the reader to every byte of them.
#include "readers/legacy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/utf8.h"
#include "readers/legacy/codes.h"

namespace kaviron::reference::legacy_reader {
namespace {


using legacy::Act;
using legacy::ByteCode;
using legacy::Encoding;

constexpr char32_t sign_char(LetterCode v) { return legacy::VOWEL_CHARS[v - FIRST_VOWEL][1]; }

// The fast loop reads Tamil-mode text through FAST_STEPS, one entry a byte,
// as the TSCII reader does: the entry does not depend on what came before;
// what came before decides only whether the entry may be used (`need`
// against what the state provides) or the byte takes the full step, and
// which code the aa sign writes over the last one (JOINED).  The state is
// LetterBuilder's Open, with the consonant of a pulli split into the two
// that fold with what follows (ka + ssa is ksha, sa + ra + ii is sri), or
// not known (a pulli sign after its consonant), and flags for a sign waiting
// for its consonant and for a u syllable just written.
enum FastState : std::uint8_t {
    PULLI_OTHER = LetterBuilder::PULLI_WRITTEN,
    PULLI_KA = std::uint8_t{LetterBuilder::PULLI_WRITTEN} + 1,
    PULLI_SA,       // sa or sha
    PULLI_UNKNOWN,  // written by a pulli sign: ssa and ra after it take the full step
    OPEN_BITS = 15,
    WAITING = 16,   // a sign drawn before its consonant waits for it
    U_FORM = 32,    // a consonant with u: a Bamini stroke makes it uu
};
inline constexpr std::size_t FAST_STATES = 64;

// What a state provides, and what a step needs of it.
enum Provides : std::uint8_t {
    TAKES_SIGN = 1,   // the i, ii, u, uu and pulli signs: a consonant with its inherent a
    SSA_SAFE = 2,     // no ka-pulli that ssa would fold with
    RA_SAFE = 4,      // no sa-pulli that ra would fold with
    NO_PREBASE = 8,   // no sign waiting for its consonant
    TAKES_AA = 16,    // a consonant with a, e (o) or ee (oo)
    NOT_AU = 32,      // lla is a consonant: no e + consonant or vowel o before it, or a sign waiting
    TAKES_TAIL = 64,  // the Bamini stroke: a consonant with u
    SLOW = 128,       // never provided: the byte always takes the full step
};

consteval std::array<std::uint8_t, FAST_STATES> make_refused() {
    std::array<std::uint8_t, FAST_STATES> t{};
    for (std::size_t state = 0; state < FAST_STATES; ++state) {
        const std::uint8_t open = state & OPEN_BITS;
        std::uint8_t p = SSA_SAFE | RA_SAFE;
        if (open == LetterBuilder::CONSONANT) p |= TAKES_SIGN | TAKES_AA;
        if (open == LetterBuilder::E_SIGN || open == LetterBuilder::EE_SIGN) p |= TAKES_AA;
        if (open == PULLI_KA || open == PULLI_UNKNOWN) p &= ~SSA_SAFE;
        if (open == PULLI_SA || open == PULLI_UNKNOWN) p &= ~RA_SAFE;
        if (state & U_FORM) p |= TAKES_TAIL;
        if (!(state & WAITING)) p |= NO_PREBASE;
        if ((state & WAITING) || (open != LetterBuilder::E_SIGN && open != LetterBuilder::INDEPENDENT_O)) p |= NOT_AU;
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

// The code that the aa sign writes over the last one, by state, as
// code_pair(code, 0): it completes a, e and ee to aa, o and oo.
inline constexpr std::size_t AA_JOIN = 1;
consteval std::array<std::uint16_t, 2 * FAST_STATES> make_joined() {
    std::array<std::uint16_t, 2 * FAST_STATES> t{};
    for (std::size_t state = 0; state < FAST_STATES; ++state) {
        const std::uint8_t open = state & OPEN_BITS;
        if (open == LetterBuilder::CONSONANT) t[AA_JOIN * FAST_STATES + state] = code_pair('o', 0);
        if (open == LetterBuilder::E_SIGN) t[AA_JOIN * FAST_STATES + state] = code_pair('w', 0);
        if (open == LetterBuilder::EE_SIGN) t[AA_JOIN * FAST_STATES + state] = code_pair('x', 0);
    }
    return t;
}

inline constexpr std::array<std::uint16_t, 2 * FAST_STATES> JOINED = make_joined();

// A consonant takes the waiting sign's vowel, or its inherent a, as its
// second code and the state that goes with it: both in one word, the codes
// in its low half as written, the state in its high half.
constexpr std::uint32_t then_word(LetterCode vowel, std::uint8_t state) {
    return code_pair(0, vowel) | std::uint32_t{state} << 16;
}

struct alignas(16) FastStep {
    std::uint16_t codes = 0;    // code_pair(first, second), written at the end, the first over the last code if `back`
    std::uint8_t join = 0;      // AA_JOIN times FAST_STATES: the row of JOINED for the first code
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

// Latin letters and the bytes that open a roman passage, foreign and
// untrusted characters, and signs that nothing takes take the full step.
consteval std::array<FastStep, 256> make_fast_steps(Encoding e) {
    std::array<FastStep, 256> t{};
    // Every entry assigned, not left to the array's value-initialization,
    // which g++ gets wrong in constant evaluation of a second table.
    for (FastStep& f : t) f = FastStep{};
    auto put = [](LetterCode first, LetterCode second, std::uint8_t count, std::uint8_t need, std::uint8_t state) {
        FastStep f;
        f.codes = code_pair(first, second), f.advance = count, f.need = need, f.set = state;
        return f;
    };
    auto sign = [&](LetterCode v, std::uint8_t need) {
        FastStep f = put(v == 'o' ? 0 : v, 0, 1, static_cast<std::uint8_t>(NO_PREBASE | need), LetterBuilder::NONE);
        f.back = 1, f.advance = 0;
        if (v == 'o') f.join = AA_JOIN * FAST_STATES;
        if (v == 'z') f.set = PULLI_UNKNOWN;
        if (v == 'r') f.set = U_FORM;
        return f;
    };
    for (int b = 0; b < 256; ++b) {
        const ByteCode& x = legacy::BYTE_CODES[static_cast<int>(e)][b];
        switch (x.act) {
            case Act::Plain: {
                const LetterCode c = x.code;
                const bool roman = is_letter(c) || c == BACKSLASH || c == UNDERSCORE || c == '@';
                if (!roman) t[b] = put(c, 0, 1, NO_PREBASE, LetterBuilder::NONE);
                break;
            }
            case Act::Consonant:
            case Act::LengthMark:
                // The only step that a waiting sign does not stop: it takes that sign.
                t[b] = put(x.code, 0, 2, static_cast<std::uint8_t>(fold_need(x.code) | (x.act == Act::LengthMark ? NOT_AU : 0)), 0);
                t[b].takes = then_word(0xFF, 0xFF);
                break;
            case Act::Syllable: {
                std::uint8_t state = x.vowel == 'r' ? std::uint8_t{U_FORM} : std::uint8_t{LetterBuilder::NONE};
                if (x.vowel == PULLI) state = x.code == 'A' ? PULLI_KA : x.code == 'U' || x.code == 'S' ? PULLI_SA : PULLI_OTHER;
                t[b] = put(x.code, x.vowel, 2, static_cast<std::uint8_t>(NO_PREBASE | fold_need(x.code)), state);
                break;
            }
            case Act::Sign:
                t[b] = sign(x.vowel, x.vowel == 'o' ? TAKES_AA : TAKES_SIGN);
                break;
            case Act::AaOrRa:  // as the aa sign; a sign after it that makes it ra takes the full step
                t[b] = sign('o', TAKES_AA);
                break;
            case Act::Completion:
                t[b] = put('s', 0, 1, NO_PREBASE | TAKES_TAIL, LetterBuilder::NONE);
                t[b].back = 1, t[b].advance = 0;
                break;
            case Act::Prebase:
                t[b] = put(0, 0, 0, NO_PREBASE, WAITING);
                t[b].keep = OPEN_BITS;
                t[b].then = then_word(x.vowel, open_after_vowel(x.vowel));
                break;
            case Act::Letter:
                t[b] = put(x.code, 0, 1, NO_PREBASE, x.code == 'w' ? LetterBuilder::INDEPENDENT_O : LetterBuilder::NONE);
                break;
            case Act::Foreign:
            case Act::Untrusted:
                break;
        }
    }
    return t;
}

inline constexpr std::array<FastStep, 256> FAST_STEPS[legacy::ENCODINGS] = {
    make_fast_steps(Encoding::Tam), make_fast_steps(Encoding::Tab), make_fast_steps(Encoding::Bamini)};

// Bamini's aa glyph, and the bytes after it that make it ra.
consteval int aa_or_ra_byte(Encoding e) {
    for (int b = 0; b < 256; ++b)
        if (legacy::BYTE_CODES[static_cast<int>(e)][b].act == Act::AaOrRa) return b;
    return -1;
}

constexpr bool makes_ra(const ByteCode& x) {
    return x.act == Act::Sign && (x.vowel == 'p' || x.vowel == 'q' || x.vowel == PULLI);
}

// A sign that only a consonant takes: after lla, it makes lla a consonant.
constexpr bool takes_consonant(const ByteCode& x) { return x.act == Act::Sign || x.act == Act::AaOrRa; }

// Five bytes at most per step: a switch code and a foreign character; a
// pending sign let go first can add as much again.
inline constexpr std::size_t STEP = 12;

inline void put_foreign(LetterBuilder& b, char32_t ch) noexcept {
    std::uint8_t bytes[4];
    b.foreign(bytes, utf8::encode(ch, bytes));
}

// The waiting sign when no consonant follows it: it stands alone.
inline void let_go(LegacyReaderState& s, LetterBuilder& b) noexcept {
    if (s.prebase == 0) return;
    put_foreign(b, sign_char(s.prebase));
    s.prebase = 0;
}

inline void consonant(LegacyReaderState& s, LetterBuilder& b, LetterCode c) noexcept {
    b.consonant(c);
    if (s.prebase != 0) b.sign(s.prebase);
    s.prebase = 0;
}

// One byte through the full rules, with LetterBuilder over the end of the
// output from `w` on (the codes before it stay changeable).  `next` is the
// byte after it, or -1 at the end of the text.
void full_step(LegacyReaderState& s, const std::array<ByteCode, 256>& codes, std::uint8_t c, int next,
               std::uint64_t offset, std::uint8_t* start, std::uint8_t*& w, std::uint8_t* end) noexcept {
    const auto kept = std::min<std::size_t>(static_cast<std::size_t>(w - start), s.build.held.bytes.size());
    std::memcpy(s.build.held.bytes.data(), w - kept, kept);
    s.build.held.size = static_cast<std::uint8_t>(kept);
    std::uint8_t* const from = w - kept;
    const ByteCode& x = codes[c];
    const bool ra_before = s.aa_glyph && makes_ra(x);
    s.aa_glyph = false;
    if (ra_before) {
        // The fast loop read the aa glyph before this sign as the aa sign of
        // the consonant before it; it was ra.
        LetterCode& last = s.build.held.bytes[kept - 1];
        last = last == 'w' ? 't' : last == 'x' ? 'u' : 'n';
        s.build.open = last == 't' ? LetterBuilder::E_SIGN : last == 'u' ? LetterBuilder::EE_SIGN : LetterBuilder::CONSONANT;
        s.build.consonant = s.build.held.bytes[kept - 2];
    }
    LetterBuilder b(s.build, MutableByteSpan(from, end));
    if (ra_before) b.consonant('L');
    const bool after_u = s.u_syllable;
    s.u_syllable = false;
    const bool sign_next = next >= 0 && takes_consonant(codes[next]);
    switch (x.act) {
        case Act::Plain:
            let_go(s, b);
            b.ascii(x.code);
            break;
        case Act::Consonant:
            consonant(s, b, x.code);
            break;
        case Act::LengthMark:
            if (s.prebase != 0 || sign_next || !b.length_mark(false)) consonant(s, b, x.code);
            break;
        case Act::AaOrRa:
            if (next >= 0 && makes_ra(codes[next])) {
                consonant(s, b, x.code);
                break;
            }
            [[fallthrough]];
        case Act::Sign: {
            let_go(s, b);
            const LetterCode v = x.act == Act::AaOrRa ? 'o' : x.vowel;
            if (v == PULLI ? b.pulli() : b.sign(v)) {
                s.u_syllable = v == 'r';
            } else {
                put_foreign(b, sign_char(v));
            }
            break;
        }
        case Act::Syllable:
            let_go(s, b);
            b.consonant(x.code);
            if (x.vowel == PULLI) b.pulli();
            else b.sign(x.vowel);
            s.u_syllable = x.vowel == 'r';
            break;
        case Act::Completion:
            let_go(s, b);
            if (after_u) b.lengthen_u();
            else put_foreign(b, x.ch);
            break;
        case Act::Prebase:
            let_go(s, b);
            s.prebase = x.vowel;
            break;
        case Act::Letter:
            let_go(s, b);
            b.letter(x.code);
            break;
        case Act::Foreign:
            let_go(s, b);
            put_foreign(b, x.ch);
            break;
        case Act::Untrusted:
            let_go(s, b);
            put_foreign(b, utf8::REPLACEMENT);
            s.untrusted.note(offset, c);
            break;
    }
    const std::size_t settled = b.hold();
    w = from + settled + s.build.held.size;
}

// Tamil-mode text through FAST_STEPS, up to `stop` or the first byte that
// needs the full step; returns where it stopped.
template <Encoding E>
std::size_t run_fast(LegacyReaderState& s, const std::uint8_t* p, std::size_t i, std::size_t stop, std::uint8_t*& w) noexcept {
    static constexpr const std::array<FastStep, 256>& STEPS = FAST_STEPS[static_cast<int>(E)];
    static constexpr int AA_RA = aa_or_ra_byte(E);
    const std::size_t from = i;
    unsigned state = s.build.open;
    if (state == PULLI_OTHER) {
        const LetterCode c = s.build.consonant;
        state = c == 'A' ? PULLI_KA : c == 'U' || c == 'S' ? PULLI_SA : PULLI_OTHER;
    }
    std::uint32_t then = then_word('n', LetterBuilder::CONSONANT);
    if (s.u_syllable) state |= U_FORM;
    if (s.prebase != 0) {
        state |= WAITING;
        then = then_word(s.prebase, open_after_vowel(s.prebase));
    }
    std::uint8_t* o = w;
    for (; i < stop; ++i) {
        const FastStep& e = STEPS[p[i]];
        if (e.need & REFUSED[state]) break;
        const std::uint32_t taken = then & e.takes;
        const auto codes = static_cast<std::uint16_t>(e.codes | JOINED[e.join + state] | taken);
        std::memcpy(o - e.back, &codes, sizeof codes);
        o += e.advance;
        state = (state & e.keep) | e.set | taken >> 16;
        then = e.then;
    }
    // Back to LetterBuilder's terms.  The open syllable's consonant is the
    // code before its vowel: a pulli sign in the full step still folds it.
    std::uint8_t open = state & OPEN_BITS;
    const bool syllable = open == LetterBuilder::CONSONANT || open == LetterBuilder::E_SIGN ||
                          open == LetterBuilder::EE_SIGN || open >= PULLI_OTHER;
    if (syllable && o - w >= 2) s.build.consonant = o[-2];
    if (open >= PULLI_OTHER) open = LetterBuilder::PULLI_WRITTEN;
    s.build.open = open;
    const std::uint16_t vowel = then & 0xFFFF;
    s.prebase = state & WAITING ? static_cast<LetterCode>(std::endian::native == std::endian::little ? vowel >> 8 : vowel) : 0;
    s.u_syllable = state & U_FORM;
    // Bamini's aa glyph was read as the aa sign, as it is unless a sign
    // that makes it ra follows; the full step sees to that one.
    if (i > from) s.aa_glyph = AA_RA >= 0 && p[i - 1] == AA_RA;
    w = o;
    return i;
}

template <Encoding E>
Progress read(LegacyReaderState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    static constexpr const std::array<ByteCode, 256>& CODES = legacy::BYTE_CODES[static_cast<int>(E)];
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
            i = run_fast<E>(s, p, i, stop, w);
        } else if (s.prebase == 0 && i < stop && CODES[p[i]].act == Act::Plain) {
            // ASCII inside a roman passage stands for itself.
            while (i < stop && CODES[p[i]].act == Act::Plain) *w++ = CODES[p[i++]].code;
            s.build.open = LetterBuilder::NONE;
            s.u_syllable = s.aa_glyph = false;
        }
        if (i == n || room() < STEP) break;
        const ByteCode& x = CODES[p[i]];
        const int next = i + 1 < n ? int{p[i + 1]} : -1;
        if (next < 0 && !last && (x.act == Act::LengthMark || x.act == Act::AaOrRa)) break;  // it looks at the next piece
        full_step(s, CODES, p[i], next, s.offset + i, start, w, end);
        ++i;
    }
    const auto kept = std::min<std::size_t>(static_cast<std::size_t>(w - start), s.build.held.bytes.size());
    std::memcpy(s.build.held.bytes.data(), w - kept, kept);
    s.build.held.size = static_cast<std::uint8_t>(kept);
    s.offset += i;
    return {i, static_cast<std::size_t>(w - start) - kept};
}

}  // namespace

inline Progress read_legacy_before(LegacyReaderState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    switch (legacy::encoding_of(s.format)) {
        case Encoding::Tam: return read<Encoding::Tam>(s, in, out, last);
        case Encoding::Tab: return read<Encoding::Tab>(s, in, out, last);
        case Encoding::Bamini: return read<Encoding::Bamini>(s, in, out, last);
    }
    return {};
}

inline std::size_t finish_legacy_before(LegacyReaderState& s, MutableByteSpan out) noexcept {
    LetterBuilder b(s.build, out);
    let_go(s, b);
    return b.release();
}

}  // namespace kaviron::reference::legacy_reader
