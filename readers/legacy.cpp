// TAM, TAB and Bamini text to letter code.
//
// Every byte is read through its encoding's chart (readers/legacy/), as
// BYTE_CODES gives it: ASCII and control bytes stand for themselves (Latin
// letters, in TAB, go into a roman passage, see LetterBuilder); consonants
// come with their inherent a; ligatures are whole syllables, ksha and sri;
// signs drawn after the consonant replace its a; independent vowels, the
// aytham and the month, year and as-above signs are letters; quotes, the
// other symbols and the like are foreign characters.  A byte the encoding
// leaves unused or uncertain reads as U+FFFD and is counted.
//
// The text is stored as drawn.  An e, ee or ai sign waits in `prebase` for
// the consonant after it; the aa sign after that consonant makes o or oo,
// and the lla glyph after e + consonant, or after the vowel o, is au's
// length mark unless a sign follows it that only a consonant takes (one
// byte of look-ahead).  A sign that no consonant follows stands alone, as
// its own character.  In Bamini a stroke after a u syllable (`u_syllable`)
// lengthens it to uu, and the aa glyph before the i, ii or pulli sign is ra,
// which it is drawn like (one byte of look-ahead).
#include "readers/legacy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "core/utf8.h"
#include "readers/legacy/blocks.h"
#include "readers/legacy/codes.h"

namespace kaviron {
namespace {

using legacy::Act;
using legacy::ByteCode;
using legacy::Encoding;
#if KAVIRON_LEGACY_BLOCKS
namespace blocks = legacy::blocks;
#endif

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

inline constexpr int AA_OR_RA_BYTES[legacy::ENCODINGS] = {aa_or_ra_byte(Encoding::Tam), aa_or_ra_byte(Encoding::Tab),
                                                          aa_or_ra_byte(Encoding::Bamini)};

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
    static constexpr int AA_RA = AA_OR_RA_BYTES[static_cast<int>(E)];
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

#if KAVIRON_LEGACY_BLOCKS

// The blocks.  Most text needs none of the full step's rules and none of the
// fast loop's state: a syllable is a consonant and the signs around it.  So
// a block of 16 bytes is read at once, each byte writing one entry of
// BLOCK_CODES, at BLOCK_CODES[row * 256 + byte], chosen by its type and the
// types of the two bytes on either side: row 0 is the byte's own codes (a
// consonant with its inherent a, a sign's vowel, a ligature's two codes);
// row 1 a consonant alone, whose sign follows; rows 2 .. 10 a consonant with
// the e, ee or ai sign drawn before it (2 + 3 * sign), plus 1 when the aa
// sign follows and 2 when the lla glyph does as au's mark; row 11 nothing (a
// sign before its consonant, or joined to it).  Anything else, roman text,
// characters without a letter code, ksha and sri from their parts, signs no
// consonant takes, Bamini's ra and strokes, sends its block to the steps.
enum BlockType : std::uint8_t {
    B_PLAIN, B_REFUSED, B_E, B_EE, B_AI, B_CONSONANT, B_FOLDS, B_LLA, B_O, B_AA, B_AA_OR_RA, B_SIGN, B_PULLI_SIGN,
    B_PULLI, B_FOLDS_PULLI, B_FOLDS_SYLLABLE,
};
using blocks::BLOCK;
inline constexpr std::uint8_t BARE_ROW = 1, EMPTY_ROW = 11, ROWS = 12;

constexpr bool folds(LetterCode c) { return c == 'T' || c == 'L'; }

consteval blocks::TypeTable block_types(Encoding e) {
    blocks::TypeTable t{};
    for (int b = 0; b < 256; ++b) {
        const ByteCode& x = legacy::BYTE_CODES[static_cast<int>(e)][b];
        std::uint8_t k = B_REFUSED;
        switch (x.act) {
            case Act::Plain:
                k = is_letter(x.code) || x.code == BACKSLASH || x.code == UNDERSCORE || x.code == '@' ? B_REFUSED : B_PLAIN;
                break;
            case Act::Consonant: k = folds(x.code) ? B_FOLDS : B_CONSONANT; break;
            case Act::LengthMark: k = B_LLA; break;
            case Act::Letter: k = x.code == 'w' ? B_O : B_PLAIN; break;
            case Act::Syllable:
                k = x.vowel == PULLI ? (folds(x.code) ? B_FOLDS_PULLI : B_PULLI) : folds(x.code) ? B_FOLDS_SYLLABLE : B_PLAIN;
                break;
            case Act::Sign: k = x.vowel == 'o' ? B_AA : x.vowel == PULLI ? B_PULLI_SIGN : B_SIGN; break;
            case Act::AaOrRa: k = B_AA_OR_RA; break;
            case Act::Prebase: k = x.vowel == 't' ? B_E : x.vowel == 'u' ? B_EE : B_AI; break;
            case Act::Foreign:
            case Act::Untrusted:
            case Act::Completion:
                k = B_REFUSED;
                break;
        }
        t[b] = k == B_REFUSED ? blocks::REFUSED : k;  // found as a set, apart from the types
    }
    return t;
}

inline constexpr blocks::TypeTable TAM_BLOCK_TYPES = block_types(Encoding::Tam);
inline constexpr blocks::TypeTable TAB_BLOCK_TYPES = block_types(Encoding::Tab);
inline constexpr blocks::TypeTable BAMINI_BLOCK_TYPES = block_types(Encoding::Bamini);
template <Encoding E>
inline constexpr const blocks::TypeTable& BLOCK_TYPES =
    E == Encoding::Tam ? TAM_BLOCK_TYPES : E == Encoding::Tab ? TAB_BLOCK_TYPES : BAMINI_BLOCK_TYPES;

// Up to three codes, copied as one word; `size` of them count.
struct Codes {
    std::uint8_t codes[3];
    std::uint8_t size;
};
static_assert(sizeof(Codes) == 4 && ROWS * 256 * sizeof(Codes) <= 0x10000);

consteval std::array<Codes, ROWS * 256> make_block_codes(Encoding e) {
    std::array<Codes, ROWS * 256> t{};
    for (int b = 0; b < 256; ++b) {
        const ByteCode& x = legacy::BYTE_CODES[static_cast<int>(e)][b];
        switch (x.act) {
            case Act::Plain: t[b] = {{x.code}, 1}; break;
            case Act::Letter: t[b] = {{x.code}, 1}; break;
            case Act::Syllable: t[b] = {{x.code, x.vowel}, 2}; break;
            case Act::Sign: t[b] = {{x.vowel}, 1}; break;
            case Act::AaOrRa: t[b] = {{'o'}, 1}; break;
            case Act::Consonant:
            case Act::LengthMark: {
                t[b] = {{x.code, 'n'}, 2};
                t[BARE_ROW * 256 + b] = {{x.code}, 1};
                const LetterCode vowels[3][3] = {{'t', 'w', 'y'}, {'u', 'x', 0}, {'v', 0, 0}};
                for (int sign = 0; sign < 3; ++sign)
                    for (int joiner = 0; joiner < 3; ++joiner)
                        t[(2 + 3 * sign + joiner) * 256 + b] = {{x.code, vowels[sign][joiner]}, 2};
                break;
            }
            default: break;
        }
    }
    return t;
}

inline constexpr std::array<Codes, ROWS * 256> BLOCK_CODES[legacy::ENCODINGS] = {
    make_block_codes(Encoding::Tam), make_block_codes(Encoding::Tab), make_block_codes(Encoding::Bamini)};

// A block writes two codes a byte at most, and its last entry is copied whole.
inline constexpr std::size_t BLOCK_ROOM = 2 * BLOCK + sizeof(Codes);

constexpr bool within(std::uint8_t t, BlockType lo, BlockType hi) { return t >= lo && t <= hi; }
constexpr bool consonant_type(std::uint8_t t) { return within(t, B_CONSONANT, B_LLA); }
constexpr bool prebase_type(std::uint8_t t) { return within(t, B_E, B_AI); }
constexpr bool sign_type(std::uint8_t t) { return within(t, B_AA, B_PULLI_SIGN); }
constexpr bool folding_type(std::uint8_t t) { return t == B_FOLDS || t == B_FOLDS_PULLI || t == B_FOLDS_SYLLABLE; }
constexpr bool pulli_type(std::uint8_t t) { return t == B_PULLI_SIGN || t == B_PULLI || t == B_FOLDS_PULLI; }

using blocks::Meaning;
using blocks::look;
using blocks::table;

// A consonant (lla included): 0xFF.
inline constexpr Meaning CONSONANT_MASK = blocks::meaning([](std::uint8_t t) { return consonant_type(t) ? 0xFF : 0; });
// A sign drawn before its consonant: 0xFF.
inline constexpr Meaning PREBASE_MASK = blocks::meaning([](std::uint8_t t) { return prebase_type(t) ? 0xFF : 0; });
// A sign after its consonant: the consonant is written alone.
inline constexpr Meaning BARE = blocks::meaning([](std::uint8_t t) { return sign_type(t) ? BARE_ROW : 0; });
// Before a consonant: the first of its three rows, 2 + 3 * sign.
inline constexpr Meaning SIGN_ROW = blocks::meaning([](std::uint8_t t) { return t == B_E ? 2 : t == B_EE ? 5 : t == B_AI ? 8 : 0; });
// Before a consonant, or two before a joined part: the second parts the
// sign takes, 1 the aa sign (o, oo), 2 the lla glyph (au).
inline constexpr Meaning JOINS = blocks::meaning([](std::uint8_t t) { return t == B_E ? 3 : t == B_EE ? 1 : 0; });
// A second part: 1 the aa sign, 2 the lla glyph.
inline constexpr Meaning PART = blocks::meaning([](std::uint8_t t) { return within(t, B_AA, B_AA_OR_RA) ? 1 : t == B_LLA ? 2 : 0; });
// After the lla glyph: a sign makes it a consonant.
inline constexpr Meaning LLA_FREE = blocks::meaning([](std::uint8_t t) { return sign_type(t) ? 0xFD : 0xFF; });
// A sign before its consonant writes nothing.
inline constexpr Meaning PREBASE_ROW = blocks::meaning([](std::uint8_t t) { return prebase_type(t) ? EMPTY_ROW : 0; });
// What sends a block to the steps, besides the bytes that always do, with
// what the byte after lets pass: a sign before anything but a consonant
// (2); o before the lla glyph (4); Bamini's aa glyph before a sign, ra or a
// lone sign (8).
inline constexpr Meaning REFUSED_AFTER = blocks::meaning([](std::uint8_t t) {
    return prebase_type(t) ? 2 : t == B_O ? 4 : t == B_AA_OR_RA ? 8 : 0;
});
inline constexpr Meaning PASSED_AFTER = blocks::meaning([](std::uint8_t t) {
    return (consonant_type(t) ? 2 : 0) | (t == B_LLA ? 0 : 4) | (within(t, B_SIGN, B_PULLI_SIGN) ? 0 : 8);
});
// ... and with what the byte before lets pass: a sign after anything but a
// consonant (1); ssa or ra after a pulli, which may fold into ksha or sri (2).
inline constexpr Meaning REFUSED_BEFORE = blocks::meaning([](std::uint8_t t) {
    return (sign_type(t) ? 1 : 0) | (folding_type(t) ? 2 : 0);
});
inline constexpr Meaning PASSED_BEFORE = blocks::meaning([](std::uint8_t t) {
    return (consonant_type(t) ? 1 : 0) | (pulli_type(t) ? 0 : 2);
});
// ... and what the two bytes before make of it: a sign other than aa after
// a consonant with a sign before it (1), aa after a consonant with ai (2),
// ssa or ra after a sign that follows a pulli (4).
inline constexpr Meaning REFUSED_TWO_BEFORE = blocks::meaning([](std::uint8_t t) {
    return (within(t, B_SIGN, B_PULLI_SIGN) ? 1 : 0) | (within(t, B_AA, B_AA_OR_RA) ? 2 : 0) | (folding_type(t) ? 4 : 0);
});
inline constexpr Meaning REFUSING_BEFORE = blocks::meaning([](std::uint8_t t) {
    return (consonant_type(t) ? 3 : 0) | (prebase_type(t) ? 4 : 0);
});
inline constexpr Meaning REFUSING_TWO_BEFORE = blocks::meaning([](std::uint8_t t) {
    return (prebase_type(t) ? 1 : 0) | (t == B_AI ? 2 : 0) | (pulli_type(t) ? 4 : 0);
});
// Bamini's aa glyph with a sign after it, seen from the byte before.
inline constexpr Meaning AA_OR_RA_MASK = blocks::meaning([](std::uint8_t t) { return t == B_AA_OR_RA ? 1 : 0; });
inline constexpr Meaning SIGN_AFTER = blocks::meaning([](std::uint8_t t) { return within(t, B_SIGN, B_PULLI_SIGN) ? 1 : 0; });

// Reads blocks of BLOCK bytes from p[i] on (i >= 2, so that the two bytes
// before are at hand) while a block's length of bytes follows the block and
// `w` has BLOCK_ROOM before `end`.  Each byte's entry is chosen by its
// neighbours alone, so a syllable may straddle two blocks; the caller
// settles one cut at the end.  Returns where it stopped.
template <Encoding E>
KAVIRON_BLOCK_BODY std::size_t read_blocks_body(const std::uint8_t* p, std::size_t i, std::size_t n, std::uint8_t*& w,
                                      const std::uint8_t* end) noexcept {
    static constexpr const std::array<Codes, ROWS * 256>& CODES = BLOCK_CODES[static_cast<int>(E)];
    const __m128i consonant = table(CONSONANT_MASK), prebase = table(PREBASE_MASK), bare = table(BARE),
                  sign_row = table(SIGN_ROW), joins = table(JOINS), part = table(PART), lla_free = table(LLA_FREE),
                  prebase_row = table(PREBASE_ROW), refused_after = table(REFUSED_AFTER), passed_after = table(PASSED_AFTER),
                  refused_before = table(REFUSED_BEFORE), passed_before = table(PASSED_BEFORE),
                  refused_two = table(REFUSED_TWO_BEFORE), refusing_before = table(REFUSING_BEFORE),
                  refusing_two = table(REFUSING_TWO_BEFORE), aa_or_ra = table(AA_OR_RA_MASK), sign_after = table(SIGN_AFTER),
                  zero = _mm_setzero_si128(), empty_row = _mm_set1_epi8(EMPTY_ROW);
    // The types of p[i - 2] .. p[i + 13], then of the 16 bytes after.
    __m128i low = n - i >= 2 * BLOCK ? blocks::types_of<BLOCK_TYPES<E>>(p + i - 2) : zero;
    std::uint8_t* o = w;
    while (n - i >= 2 * BLOCK && static_cast<std::size_t>(end - o) >= BLOCK_ROOM + 1) {
        const __m128i high = blocks::types_of<BLOCK_TYPES<E>>(p + i + BLOCK - 2);
        const __m128i before2 = low, before = blocks::bytes_from<1>(low, high), here = blocks::bytes_from<2>(low, high),
                      after = blocks::bytes_from<3>(low, high), after2 = blocks::bytes_from<4>(low, high);
        const __m128i consonant_before = look(consonant, before);
        const __m128i refuse = _mm_or_si128(
            _mm_or_si128(_mm_andnot_si128(look(passed_after, after), look(refused_after, here)),
                         _mm_andnot_si128(look(passed_before, before), look(refused_before, here))),
            _mm_or_si128(_mm_and_si128(_mm_and_si128(look(refused_two, here), look(refusing_before, before)),
                                       look(refusing_two, before2)),
                         _mm_and_si128(look(aa_or_ra, after), look(sign_after, after2))));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(refuse, blocks::refused_of<BLOCK_TYPES<E>>(p + i)), zero)) != 0xFFFF)
            break;

        const __m128i consonant_here = look(consonant, here), prebase_before = look(prebase, before);
        // A consonant after a sign takes the sign's row, and one more for a
        // second part of the sign after it; a consonant before a sign is
        // written alone, the sign writing its vowel.
        const __m128i second = _mm_and_si128(_mm_and_si128(look(part, after), look(joins, before)), look(lla_free, after2));
        const __m128i with_sign = _mm_and_si128(prebase_before, _mm_add_epi8(look(sign_row, before), second));
        const __m128i alone = _mm_andnot_si128(prebase_before, look(bare, after));
        const __m128i consonant_row = _mm_and_si128(consonant_here, _mm_or_si128(with_sign, alone));
        // Nothing from a sign before its consonant, nor from a second part
        // joined to the consonant before.
        const __m128i joined = _mm_and_si128(_mm_and_si128(look(part, here), look(joins, before2)),
                                             _mm_and_si128(consonant_before, look(lla_free, after)));
        const __m128i empty = _mm_or_si128(look(prebase_row, here), _mm_andnot_si128(_mm_cmpeq_epi8(joined, zero), empty_row));
        const __m128i row = _mm_or_si128(consonant_row, empty);

        alignas(16) std::uint16_t offset[BLOCK];
        blocks::offsets<2>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), row, offset);
        o = blocks::copy_entries(CODES.data(), offset, BLOCK, o);
        i += BLOCK;
        low = high;
    }
    w = o;
    return i;
}

// After the blocks stop before p[i]: the last cut settled, and the state
// the fast loop and the full steps go on from.
// A byte's type for the steps around the blocks: a refused byte as B_REFUSED.
template <Encoding E>
constexpr std::uint8_t block_type(std::uint8_t b) noexcept {
    const std::uint8_t t = BLOCK_TYPES<E>[b];
    return t == blocks::REFUSED ? std::uint8_t{B_REFUSED} : t;
}

template <Encoding E>
std::size_t settle_blocks(LegacyReaderState& s, const std::uint8_t* p, std::size_t i, std::uint8_t*& w) noexcept {
    auto T = [](std::uint8_t b) { return block_type<E>(b); };
    if (prebase_type(T(p[i - 1])) && consonant_type(T(p[i]))) {
        --i;  // the sign before its consonant wrote nothing: the steps take it again
    } else if (is_consonant(w[-1])) {
        *w++ = 'n';  // a consonant written alone: the sign after it takes the place of its a
    } else if (consonant_type(T(p[i - 1])) &&
               (PART.by_type[T(p[i])] & JOINS.by_type[T(p[i - 2])] & LLA_FREE.by_type[T(p[i + 1])]) != 0) {
        ++i;  // joined to the consonant before, which wrote it
    }
    const LetterCode c = w[-2], v = w[-1];
    s.u_syllable = s.aa_glyph = false;
    if (is_consonant(c) && v >= FIRST_VOWEL && v <= PULLI) {
        s.build.consonant = c;
        s.build.open = v == 'n' ? LetterBuilder::CONSONANT : v == 't' ? LetterBuilder::E_SIGN : v == 'u' ? LetterBuilder::EE_SIGN
                     : v == PULLI ? LetterBuilder::PULLI_WRITTEN : LetterBuilder::NONE;
        s.u_syllable = v == 'r';
    } else {
        s.build.open = v == 'w' ? LetterBuilder::INDEPENDENT_O : LetterBuilder::NONE;
    }
    return i;
}

// Blocks may start at p[i] only if it joins nothing before it.
template <Encoding E>
bool starts_afresh(const std::uint8_t* p, std::size_t i) noexcept {
    const std::uint8_t t = block_type<E>(p[i]);
    return !sign_type(t) && t != B_LLA;
}

#endif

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
#if KAVIRON_LEGACY_BLOCKS
    // Blocks are tried again from here on: past the block the steps took.
    std::size_t blocks_from = blocks::level() != blocks::Level::None ? 2 : n;
#endif
    while (i < n && room() >= STEP) {
#if KAVIRON_LEGACY_BLOCKS
        if (i >= blocks_from) {
            if (!s.build.roman && s.prebase == 0 && starts_afresh<E>(p, i)) {
                const std::size_t from = i;
                i = blocks::run_body<read_blocks_body<E>>(p, i, n, w, end);
                if (i > from) i = settle_blocks<E>(s, p, i, w);
                if (room() < STEP) break;
            }
            blocks_from = i + BLOCK;
        }
#endif
        // A fast step writes two codes at most.
        const std::size_t fast_from = i;
        std::size_t stop = i + std::min(n - i, (room() - STEP) / 2);
#if KAVIRON_LEGACY_BLOCKS
        stop = std::min(stop, std::max(blocks_from, i + 1));
#endif
        if (!s.build.roman) {
            i = run_fast<E>(s, p, i, stop, w);
        } else if (s.prebase == 0 && i < stop && CODES[p[i]].act == Act::Plain) {
            // ASCII inside a roman passage stands for itself.
            while (i < stop && CODES[p[i]].act == Act::Plain) *w++ = CODES[p[i++]].code;
            s.build.open = LetterBuilder::NONE;
            s.u_syllable = s.aa_glyph = false;
        }
        if (i == n || room() < STEP) break;
        if (i == stop && i > fast_from) continue;  // no byte refused: blocks may be tried again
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

Progress read_legacy(LegacyReaderState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    switch (legacy::encoding_of(s.format)) {
        case Encoding::Tam: return read<Encoding::Tam>(s, in, out, last);
        case Encoding::Tab: return read<Encoding::Tab>(s, in, out, last);
        case Encoding::Bamini: return read<Encoding::Bamini>(s, in, out, last);
    }
    return {};
}

std::size_t finish(LegacyReaderState& s, MutableByteSpan out) noexcept {
    LetterBuilder b(s.build, out);
    let_go(s, b);
    return b.release();
}

std::size_t read_legacy(ByteSpan in, MutableByteSpan out, FormatCode format) noexcept {
    LegacyReaderState fresh;
    fresh.format = format;
    return convert_whole(fresh, in, out,
                         [](LegacyReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_legacy(s, i, o, l); },
                         [](LegacyReaderState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
