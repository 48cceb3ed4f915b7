// UTF-8 text to letter code.
//
// ASCII 0x00..0x7F stands for itself; Latin letters (and \ _ @) go into a
// roman passage, see LetterBuilder.  The Tamil block U+0B80..U+0BFF is read
// through TAMIL_CHARS: consonants, vowel signs (precomposed, or e/ee + aa and
// e + length mark in two parts), the pulli, independent vowels, the aytham,
// digits and signs.  Everything else, Tamil characters without a letter code
// (numbers ten to thousand, the rupee sign, ...) and signs that follow no
// consonant included, is a foreign character and keeps its bytes.
//
// Where SSE2 is at hand, Tamil text mostly goes through in blocks of 16
// bytes, or 32 where the processor has AVX2, in front of the fast loop:
// vector compares find the characters of a block, the consonants and the
// signs they take, and each unit (an ASCII byte, a Tamil letter, a consonant
// with the sign after it) writes its codes from one table; a block with
// anything rarer goes to the fast loop.
//
// A byte-order mark at the very start is skipped.  Ill-formed UTF-8 is read
// as U+FFFD, one for each maximal part of a broken sequence, and counted in
// the state with the byte offset of the first, so the caller can refuse the
// text or accept it.  A sequence cut by the end of a piece is left unread
// (at most three bytes) until the next piece completes it.
#include "readers/unicode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>

#include "core/utf8.h"
#include "readers/unicode_blocks.h"
#include "readers/unicode_chart.h"

namespace kaviron {
namespace {

using namespace unicode_chart;

// The fast loop below reads ASCII and Tamil characters in Tamil mode
// through FAST_STEPS, one entry a character that does not depend on what
// came before; what came before only decides whether the entry may be used
// (`need` against REFUSED) and which code a sign that completes a vowel
// writes (JOINED).  The state is LetterBuilder's Open, with the consonant of
// a pulli split into the two that fold with what follows (ka + ssa is ksha,
// sa + ra + ii is sri); a pulli takes that split from the consonant before
// it, through `then`.  There is no branch on the state.
enum FastState : std::uint8_t {
    PULLI_OTHER = LetterBuilder::PULLI_WRITTEN,
    PULLI_KA = std::uint8_t{LetterBuilder::PULLI_WRITTEN} + 1,
    PULLI_SA,  // sa or sha
};
inline constexpr std::size_t FAST_STATES = PULLI_SA + 1;

// What a step needs of the state before it.
enum Provides : std::uint8_t {
    TAKES_SIGN = 1,   // a consonant with its inherent a
    SSA_SAFE = 2,     // no ka-pulli that ssa would fold with
    RA_SAFE = 4,      // no sa-pulli that ra would fold with
    TAKES_AA = 8,     // a consonant with a, e (o) or ee (oo)
    TAKES_MARK = 16,  // the length mark: a consonant with e, or the vowel o (au)
    SLOW = 128,       // never provided: the character takes the full step
};

consteval std::array<std::uint8_t, FAST_STATES> make_refused() {
    std::array<std::uint8_t, FAST_STATES> t{};
    for (std::size_t open = 0; open < FAST_STATES; ++open) {
        std::uint8_t p = SSA_SAFE | RA_SAFE;
        if (open == LetterBuilder::CONSONANT) p |= TAKES_SIGN | TAKES_AA;
        if (open == LetterBuilder::E_SIGN) p |= TAKES_AA | TAKES_MARK;
        if (open == LetterBuilder::EE_SIGN) p |= TAKES_AA;
        if (open == LetterBuilder::INDEPENDENT_O) p |= TAKES_MARK;
        if (open == PULLI_KA) p &= ~SSA_SAFE;
        if (open == PULLI_SA) p &= ~RA_SAFE;
        t[open] = static_cast<std::uint8_t>(~p);
    }
    return t;
}
inline constexpr std::array<std::uint8_t, FAST_STATES> REFUSED = make_refused();

// Two codes as one 16-bit word, the first at the lower address.
constexpr std::uint16_t code_pair(LetterCode first, LetterCode second) {
    return std::endian::native == std::endian::little ? static_cast<std::uint16_t>(first | second << 8)
                                                      : static_cast<std::uint16_t>(first << 8 | second);
}

// Rows of JOINED: what the aa sign and the length mark write over the last
// code, by state, as code_pair(code, 0).
inline constexpr std::size_t AA_JOIN = 1, MARK_JOIN = 2;
consteval std::array<std::uint16_t, 3 * FAST_STATES> make_joined() {
    std::array<std::uint16_t, 3 * FAST_STATES> t{};
    t[AA_JOIN * FAST_STATES + LetterBuilder::CONSONANT] = code_pair('o', 0);
    t[AA_JOIN * FAST_STATES + LetterBuilder::E_SIGN] = code_pair('w', 0);
    t[AA_JOIN * FAST_STATES + LetterBuilder::EE_SIGN] = code_pair('x', 0);
    t[MARK_JOIN * FAST_STATES + LetterBuilder::E_SIGN] = code_pair('y', 0);
    t[MARK_JOIN * FAST_STATES + LetterBuilder::INDEPENDENT_O] = code_pair('y', 0);
    return t;
}
inline constexpr std::array<std::uint16_t, 3 * FAST_STATES> JOINED = make_joined();

struct alignas(16) FastStep {
    std::uint16_t codes = 0;  // code_pair(first, second), written at the end, the first over the last code if `back`
    std::uint8_t back = 0;
    std::uint8_t advance = 0; // codes written less `back`
    std::uint8_t need = SLOW;
    std::uint8_t join = 0;    // AA_JOIN or MARK_JOIN times FAST_STATES: the row of JOINED for the first code
    std::uint8_t set = LetterBuilder::NONE;  // the state after, or for the pulli 0 and `then` of the consonant before
    std::uint8_t then = PULLI_OTHER;         // a consonant: the state its pulli leaves
    std::uint8_t takes = 0;                  // 0xFF for the pulli
};

constexpr std::uint8_t open_after_vowel(LetterCode v) {
    return v == 't' ? LetterBuilder::E_SIGN : v == 'u' ? LetterBuilder::EE_SIGN : LetterBuilder::NONE;
}

// ASCII 0x00..0x7F, then the Tamil block U+0B80..U+0BFF, then one entry
// for every other character.  Latin letters, foreign characters, signs
// that nothing takes and Tamil characters without a code take the full step.
inline constexpr std::size_t OTHER_CHARACTER = 256;
consteval std::array<FastStep, 257> make_fast_steps() {
    std::array<FastStep, 257> t{};
    auto put = [](LetterCode first, LetterCode second, std::uint8_t advance, std::uint8_t need, std::uint8_t state) {
        FastStep f;
        f.codes = code_pair(first, second), f.advance = advance, f.need = need, f.set = state;
        return f;
    };
    for (int b = 0; b < 0x80; ++b) {
        auto c = static_cast<LetterCode>(b);
        bool latin = is_letter(c) || c == BACKSLASH || c == UNDERSCORE || c == '@';
        if (!latin) t[b] = put(c, 0, 1, 0, LetterBuilder::NONE);
    }
    for (std::size_t k = 0; k < 128; ++k) {
        const TamilChar& c = TAMIL_CHARS[k];
        FastStep& f = t[128 + k];
        if (c.kind == CONSONANT) {
            const std::uint8_t need = c.code == 'T' ? SSA_SAFE : c.code == 'L' ? RA_SAFE : 0;
            f = put(c.code, 'n', 2, need, LetterBuilder::CONSONANT);
            f.then = c.code == 'A' ? PULLI_KA : c.code == 'U' || c.code == 'S' ? PULLI_SA : PULLI_OTHER;
        } else if (c.kind == SIGN) {
            f = put(c.code == 'o' ? 0 : c.code, 0, 0, c.code == 'o' ? TAKES_AA : TAKES_SIGN, open_after_vowel(c.code));
            f.back = 1;
            if (c.code == 'o') f.join = AA_JOIN * FAST_STATES;
        } else if (c.kind == PULLI_SIGN) {
            f = put(PULLI, 0, 0, TAKES_SIGN, 0);
            f.back = 1, f.takes = 0xFF;
        } else if (c.kind == LENGTH_MARK) {
            f = put(0, 0, 0, TAKES_MARK, LetterBuilder::NONE);
            f.back = 1;
            f.join = MARK_JOIN * FAST_STATES;
        } else if (c.kind == LETTER) {
            f = put(c.code, 0, 1, 0, c.code == 'w' ? LetterBuilder::INDEPENDENT_O : LetterBuilder::NONE);
        }
    }
    return t;
}

inline constexpr std::array<FastStep, 257> FAST_STEPS = make_fast_steps();

inline constexpr std::uint8_t REPLACEMENT_UTF8[] = {0xEF, 0xBF, 0xBD};

// The largest step writes a switch code and a four-byte foreign character.
inline constexpr std::size_t STEP = 8;
// Bytes the fast loop takes after a refused block before blocks are tried again.
inline constexpr std::size_t BLOCK = 16;

void put_tamil(LetterBuilder& b, TamilChar t, const std::uint8_t* bytes) noexcept {
    switch (t.kind) {
        case CONSONANT: b.consonant(t.code); return;
        case SIGN: if (b.sign(t.code)) return; break;
        case PULLI_SIGN: if (b.pulli()) return; break;
        case LENGTH_MARK: if (b.length_mark(false)) return; break;
        case LETTER: b.letter(t.code); return;
        case FOREIGN: break;
    }
    b.foreign(bytes, 3);
}

// One character (or the start of one) through the full rules, with
// LetterBuilder over the end of the output from `w` on (the codes before it
// stay changeable); false when it needs the next piece to finish it.
bool full_step(UnicodeReaderState& state, ByteSpan in, std::size_t& i, bool last, std::uint8_t* start, std::uint8_t*& w,
               std::uint8_t* end) noexcept {
    const auto kept = std::min<std::size_t>(static_cast<std::size_t>(w - start), state.build.held.bytes.size());
    std::memcpy(state.build.held.bytes.data(), w - kept, kept);
    state.build.held.size = static_cast<std::uint8_t>(kept);
    std::uint8_t* const from = w - kept;
    LetterBuilder b(state.build, MutableByteSpan(from, end));
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    bool done = true;
    const std::uint8_t c = p[i];
    if (c < 0x80) {
        b.ascii(c);
        ++i;
    } else if (c == 0xE0 && i + 2 < n && (p[i + 1] == 0xAE || p[i + 1] == 0xAF) && utf8::is_continuation(p[i + 2])) {
        const std::size_t k = ((p[i + 1] & 1) << 6) | (p[i + 2] & 0x3F);
        put_tamil(b, TAMIL_CHARS[k], p + i);
        i += 3;
    } else if (int len = utf8::well_formed_length(p + i, n - i); len < 0 && !last) {
        done = false;  // the next piece may finish it
    } else if (len <= 0) {
        // One U+FFFD for the lead byte and the continuation bytes that fit it.
        std::size_t k = 1;
        std::size_t want = utf8::sequence_length(c);
        while (k < want && i + k < n && (k == 1 ? utf8::second_byte_fits(c, p[i + k]) : utf8::is_continuation(p[i + k])))
            ++k;
        if (state.invalid++ == 0) state.first_invalid = state.offset + i;
        b.foreign(REPLACEMENT_UTF8, 3);
        i += k;
    } else {
        b.foreign(p + i, static_cast<std::size_t>(len));
        i += static_cast<std::size_t>(len);
    }
    const std::size_t settled = b.hold();
    w = from + settled + state.build.held.size;
    return done;
}

// Characters from p[i] on through FAST_STEPS, while they start before
// `stop` (at least two bytes before the end of the input) and need no full
// step; returns where it stopped.
std::size_t run_fast(UnicodeReaderState& state, const std::uint8_t* p, std::size_t i, std::size_t stop, std::uint8_t*& w) noexcept {
    unsigned now = state.build.open;
    if (now == PULLI_OTHER) {
        const LetterCode c = state.build.consonant;
        now = c == 'A' ? PULLI_KA : c == 'U' || c == 'S' ? PULLI_SA : PULLI_OTHER;
    }
    const LetterCode last = state.build.consonant;
    unsigned then = last == 'A' ? PULLI_KA : last == 'U' || last == 'S' ? PULLI_SA : PULLI_OTHER;
    std::uint8_t* o = w;
    while (i < stop) {
        // An ASCII byte, or a Tamil character E0 AE/AF xx, or any other.
        const unsigned c0 = p[i], c1 = p[i + 1], c2 = p[i + 2];
        const bool ascii = c0 < 0x80;
        const bool tamil = c0 == 0xE0 && (c1 & 0xFE) == 0xAE && (c2 & 0xC0) == 0x80;
        const std::size_t index = ascii ? c0 : tamil ? 128 + (((c1 & 1) << 6) | (c2 & 0x3F)) : OTHER_CHARACTER;
        const FastStep& e = FAST_STEPS[index];
        if (e.need & REFUSED[now]) break;
        const auto codes = static_cast<std::uint16_t>(e.codes | JOINED[e.join + now]);
        std::memcpy(o - e.back, &codes, sizeof codes);
        o += e.advance;
        now = e.set | (then & e.takes);
        then = e.then;
        i += ascii ? 1 : 3;
    }
    // Back to LetterBuilder's terms; a pulli's consonant is the code before it.
    if (now >= PULLI_OTHER) {
        if (o != w) state.build.consonant = o[-2];
        now = LetterBuilder::PULLI_WRITTEN;
    } else if (now == LetterBuilder::CONSONANT && o != w) {
        state.build.consonant = o[-2];
    }
    state.build.open = static_cast<std::uint8_t>(now);
    w = o;
    return i;
}

#if defined(__SSE2__)

// The blocks.  A block starts where a character starts, in Tamil mode, and
// takes the units that start in its WIDTH bytes: an ASCII byte other than a
// letter (and \ _ @, which open a roman passage), a Tamil letter, a
// consonant with the sign or pulli after it, or alone.  Each lane that starts
// one picks its entry of UNITS by the character there and the sign three
// bytes on.  It is refused whole, nothing written, for a byte that is neither
// ASCII nor part of a Tamil character, a sign that no consonant before it in
// the block takes (a sign in its first lane included, so what was written
// before the block never changes), ssa after ka with the pulli or ra after sa
// (or sha) with the pulli, and any unit that UNITS refuses.  What a block
// leaves open (a consonant that takes a sign, e or ee that take aa, a pulli
// that takes ssa or ra) goes on in the state, like the fast loop's.

// Codes the blocks compare with and look up: an ASCII byte itself, a Tamil
// character 0x80 + its place in the block.
inline constexpr std::size_t CODES = 256;
using unicode_blocks::code_at;
// The sign after a consonant: 0 for none, else 1 + its place after the aa sign.
inline constexpr std::size_t SIGNS = LAST_SIGN - FIRST_SIGN + 2;
inline constexpr std::size_t NOTHING = SIGNS * CODES;  // the unit of a lane past a block: no codes

// One unit's codes and what the blocks need to know of it, in `meta`: the
// codes written (bits 0-1), whether the blocks must leave it to the fast
// loop (REFUSED_UNIT); and the state after it.  Copied whole, four bytes.
struct Unit {
    std::uint8_t codes[2];
    std::uint8_t meta;
    std::uint8_t open;
};
inline constexpr std::uint8_t SIZE_BITS = 3, REFUSED_UNIT = 0x80;
// Where `meta` lies in a unit read as one 32-bit word.
inline constexpr int META_SHIFT = std::endian::native == std::endian::little ? 16 : 8;

constexpr Unit make_unit(LetterCode first, LetterCode second, unsigned size, std::uint8_t open) {
    return Unit{{first, second}, static_cast<std::uint8_t>(size), open};
}

// The units, at UNITS[sign * CODES + code].  A consonant's entries follow
// the sign after it; every other character's unit is the character alone,
// the same in every row.
consteval std::array<Unit, SIGNS * CODES + 1> make_units() {
    std::array<Unit, SIGNS * CODES + 1> t{};
    for (Unit& u : t) u = Unit{{0, 0}, REFUSED_UNIT, 0};
    t[NOTHING] = Unit{{0, 0}, 0, 0};
    for (std::size_t sign = 0; sign < SIGNS; ++sign) {
        for (int b = 0; b < 0x80; ++b) {
            const auto c = static_cast<LetterCode>(b);
            const bool latin = is_letter(c) || c == BACKSLASH || c == UNDERSCORE || c == '@';
            if (!latin) t[sign * CODES + b] = make_unit(c, 0, 1, LetterBuilder::NONE);
        }
        for (unsigned place = 0; place < 128; ++place) {
            const TamilChar c = TAMIL_CHARS[place];
            Unit& u = t[sign * CODES + 0x80 + place];
            if (c.kind == LETTER) {
                u = make_unit(c.code, 0, 1, c.code == 'w' ? LetterBuilder::INDEPENDENT_O : LetterBuilder::NONE);
            } else if (c.kind == CONSONANT && sign == 0) {
                u = make_unit(c.code, 'n', 2, LetterBuilder::CONSONANT);
            } else if (c.kind == CONSONANT) {
                const TamilChar s = TAMIL_CHARS[FIRST_SIGN + sign - 1];
                if (s.kind == SIGN) {
                    u = make_unit(c.code, s.code, 2, open_after_vowel(s.code));
                } else if (s.kind == PULLI_SIGN) {
                    u = make_unit(c.code, PULLI, 2, LetterBuilder::PULLI_WRITTEN);
                }
            }
        }
    }
    return t;
}

inline constexpr std::array<Unit, SIGNS * CODES + 1> UNITS = make_units();

namespace sse2 {
using namespace unicode_blocks::sse2;
inline constexpr int FIXED = 5;  // units a block of Tamil text has most often
#define KAVIRON_BLOCKS_TARGET
#include "readers/unicode_reader_blocks.inc"
#undef KAVIRON_BLOCKS_TARGET
}  // namespace sse2

#if KAVIRON_UNICODE_BLOCKS_AVX2
namespace avx2 {
using namespace unicode_blocks::avx2;
inline constexpr int FIXED = 7;
#define KAVIRON_BLOCKS_TARGET __attribute__((target("avx2")))
#include "readers/unicode_reader_blocks.inc"
#undef KAVIRON_BLOCKS_TARGET
}  // namespace avx2
#endif

// Blocks from p[i] on, the widest the processor has and the state allows,
// while they take text; the state goes on from the unit the last one ended
// with.
std::size_t run_blocks(UnicodeReaderState& state, const std::uint8_t* p, std::size_t i, std::size_t n, std::uint8_t*& w,
                       const std::uint8_t* end) noexcept {
    Unit ended = UNITS[NOTHING];
    ended.open = state.build.open;
    std::uint8_t* const from = w;
#if KAVIRON_UNICODE_BLOCKS_AVX2
    if (state.blocks >= UnicodeBlocks::AVX2 && unicode_blocks::has_avx2())
        i = avx2::run_blocks(p, i, n, w, end, ended);
    else
#endif
        i = sse2::run_blocks(p, i, n, w, end, ended);
    if (w != from) {
        state.build.open = ended.open;
        if (ended.open == LetterBuilder::CONSONANT || ended.open == LetterBuilder::PULLI_WRITTEN) state.build.consonant = ended.codes[0];
    }
    return i;
}

#endif  // __SSE2__

}  // namespace

Progress read_unicode(UnicodeReaderState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::uint8_t* const start = out.data();
    std::uint8_t* const end = start + out.size();
    std::memcpy(start, state.build.held.bytes.data(), state.build.held.size);
    std::uint8_t* w = start + state.build.held.size;
    auto room = [&] { return static_cast<std::size_t>(end - w); };
    std::size_t i = 0;
    if (!state.started) {
        static constexpr std::uint8_t BOM[] = {0xEF, 0xBB, 0xBF};
        std::size_t k = 0;
        while (k < n && k < 3 && p[k] == BOM[k]) ++k;
        if (k == n && k < 3 && !last && n != 0) return {0, 0};  // the held codes stay held
        if (n != 0 || last) state.started = true;
        if (k == 3) i = 3;
    }
    // A fast step writes two codes at most.
    auto fast_stop = [&] { return n < 2 ? 0 : std::min(n - 2, i + (room() - STEP) / 2); };
    while (i < n && room() >= STEP) {
        std::size_t stop = fast_stop();
        if (!state.build.roman) {
#if defined(__SSE2__)
            if (state.blocks != UnicodeBlocks::NONE) {
                // Blocks, then the fast loop for a block's bytes, and blocks
                // again after it.
                i = run_blocks(state, p, i, n, w, end);
                if (room() < STEP) break;
                stop = fast_stop();
                const std::size_t steps_to = std::min(stop, i + BLOCK);
                if (i < steps_to) i = run_fast(state, p, i, steps_to, w);
                if (i >= steps_to && steps_to < stop) continue;
            } else if (i < stop) {
                i = run_fast(state, p, i, stop, w);
            }
#else
            if (i < stop) i = run_fast(state, p, i, stop, w);
#endif
        } else if (i < stop && p[i] < 0x80) {
            // ASCII inside a roman passage stands for itself.
            while (i < stop && p[i] < 0x80) *w++ = p[i++];
            state.build.open = LetterBuilder::NONE;
        }
        if (i == n || room() < STEP) break;
        if (!full_step(state, in, i, last, start, w, end)) break;
    }
    state.offset += i;
    const auto kept = std::min<std::size_t>(static_cast<std::size_t>(w - start), state.build.held.bytes.size());
    std::memcpy(state.build.held.bytes.data(), w - kept, kept);
    state.build.held.size = static_cast<std::uint8_t>(kept);
    return {i, static_cast<std::size_t>(w - start) - kept};
}

std::size_t finish(UnicodeReaderState& state, MutableByteSpan out) noexcept {
    return LetterBuilder(state.build, out).release();
}

std::size_t read_unicode(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(UnicodeReaderState{}, in, out,
                         [](UnicodeReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_unicode(s, i, o, l); },
                         [](UnicodeReaderState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
