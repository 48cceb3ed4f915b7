// UTF-8 text straight to TSCII 1.7, for a TSCII target.
//
// Most text is units that the letter code in between has nothing to add to:
// an ASCII byte, which stays itself whatever the mode; a Tamil letter with a
// byte of its own; a consonant with the vowel sign or pulli after it, which
// TSCII writes as one syllable in visual order (UNITS).  The fast steps take
// such units one after another, each whole, and leave to the reader and the
// writer themselves (through the letter code, in `letters`) everything else:
// the byte-order mark, ill-formed UTF-8, foreign characters, characters TSCII
// lacks (sha, Om, ...), a sign that no consonant takes, and a unit that the
// character after it would change (e + aa is o, o + length mark is au, ka +
// pulli + ssa is ksha, sa + pulli + ra + ii is sri).
//
// The fast steps run only where the reader and the writer are at rest: no
// letter code held or waiting, nothing the next character could join.  The
// modes agree there, and an ASCII byte, a Tamil unit or a foreign character
// comes out the same in Tamil mode and in a roman passage, so the fast steps
// leave the modes as they are.
//
// Where SSE2 is at hand, most text goes through in blocks of 16 bytes, or 32
// where the processor has AVX2: vector compares find the characters, the
// consonants and the signs they take, and anything rarer, which sends the
// block to the byte-by-byte steps.
#include "conversion/unicode_tscii.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "readers/unicode_blocks.h"
#include "readers/unicode_chart.h"
#include "writers/tscii_chart.h"

namespace kaviron {
namespace {

namespace uc = unicode_chart;
namespace tc = tscii_chart;

// A character's number in the units: an ASCII byte itself, a Tamil character
// 0x80 + its place in U+0B80..U+0BFF (the low bit of its second byte and the
// six of its third).
inline constexpr std::size_t CODES = 256;
// The sign after a consonant: 0 for none, else 1 + its place after U+0BBE
// (the aa sign) up to U+0BCD (the pulli).  Consonants lie in U+0B95..U+0BB9
// (with gaps, which the units refuse).
using uc::FIRST_CONSONANT_PLACE, uc::FIRST_SIGN, uc::LAST_CONSONANT_PLACE, uc::LAST_SIGN, uc::PLACE_AA, uc::PLACE_KA,
    uc::PLACE_LENGTH_MARK, uc::PLACE_RA, uc::PLACE_SA, uc::PLACE_SSA;
inline constexpr std::size_t SIGNS = LAST_SIGN - FIRST_SIGN + 2;
inline constexpr std::size_t NOTHING = SIGNS * CODES;  // the unit of a lane past a block: no bytes

// One unit's TSCII bytes and what the steps need to know of it, in `meta`:
// the bytes written (bits 0-1), the UTF-8 bytes read (bits 2-4), whether the
// character after the unit may change it (FOLDS), whether the steps must
// leave it to the reader and writer (REFUSED).  Copied whole, four bytes.
struct Unit {
    std::uint8_t bytes[3];
    std::uint8_t meta;
};
inline constexpr std::uint8_t SIZE_BITS = 3, FOLDS = 0x40, REFUSED = 0x80;
constexpr unsigned size_of(Unit u) noexcept { return u.meta & SIZE_BITS; }
constexpr unsigned length_of(Unit u) noexcept { return (u.meta >> 2) & 7; }

constexpr Unit make_unit(const std::uint8_t* bytes, std::size_t size, unsigned length, bool folds) {
    Unit u{};
    for (std::size_t k = 0; k < size; ++k) u.bytes[k] = bytes[k];
    u.meta = static_cast<std::uint8_t>(size | length << 2 | (folds ? FOLDS : 0));
    return u;
}
inline constexpr Unit REFUSED_UNIT{{}, REFUSED};

// What the writer writes for a letter code in Tamil mode other than a
// consonant; refused where it writes "?".
constexpr Unit letter_unit(LetterCode c) {
    if (c >= FIRST_VOWEL && c <= PULLI) {
        const std::uint8_t b = tc::VOWEL_BYTES[c - FIRST_VOWEL].alone;
        return make_unit(&b, 1, 3, c == 'w');  // o: the length mark after it makes au
    }
    if (c >= FIRST_DIGIT && c <= OLD_NAA) {
        const tc::SignBytes& s = tc::SIGN_BYTES[c - FIRST_DIGIT];
        if (s.bytes[0] == 0) return REFUSED_UNIT;
        return make_unit(s.bytes, s.bytes[1] != 0 ? 2 : 1, 3, false);
    }
    return REFUSED_UNIT;
}

// The units, at UNITS[sign * CODES + code].  A consonant's entries follow
// the sign after it; every other character's unit is the character alone,
// the same in every row.
consteval std::array<Unit, SIGNS * CODES + 1> make_units() {
    std::array<Unit, SIGNS * CODES + 1> t{};
    for (Unit& u : t) u = REFUSED_UNIT;
    t[NOTHING] = Unit{{}, 0};
    for (std::size_t sign = 0; sign < SIGNS; ++sign) {
        for (int b = 0; b < 0x80; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            t[sign * CODES + b] = make_unit(&byte, 1, 1, false);
        }
        for (unsigned place = 0; place < 128; ++place) {
            const uc::TamilChar c = uc::TAMIL_CHARS[place];
            Unit& u = t[sign * CODES + 0x80 + place];
            if (c.kind == uc::LETTER) {
                u = letter_unit(c.code);
            } else if (c.kind == uc::CONSONANT) {
                LetterCode vowel = 'n';
                if (sign != 0) {
                    const uc::TamilChar s = uc::TAMIL_CHARS[FIRST_SIGN + sign - 1];
                    if (s.kind != uc::SIGN && s.kind != uc::PULLI_SIGN) continue;  // a gap: refused
                    vowel = s.code;
                }
                const tc::Bytes b = tc::syllable_bytes(c.code, vowel);
                if (b.size == 0) continue;  // sha: TSCII has none
                // e and ee take aa (o, oo) and the length mark (au) after
                // them; ka and sa (or sha) with the pulli take ssa (ksha)
                // and ra (sri).
                const bool folds = vowel == 't' || vowel == 'u' ||
                                   (vowel == PULLI && (c.code == 'A' || c.code == 'U' || c.code == 'S'));
                u = make_unit(b.bytes, b.size, sign != 0 ? 6 : 3, folds);
            }
        }
    }
    return t;
}

inline constexpr std::array<Unit, SIGNS * CODES + 1> UNITS = make_units();

// Whether `follower` (a place in the Tamil block) changes a unit of FOLDS:
// the consonant at `place` with `sign`, or the letter alone (sign 0).
constexpr bool changes(unsigned place, unsigned sign, unsigned follower) noexcept {
    if (sign == 0) return follower == PLACE_LENGTH_MARK;                   // o, au
    if (sign == SIGNS - 1) {                                               // the pulli
        return place == PLACE_KA ? follower == PLACE_SSA : follower == PLACE_RA;  // ksha; sri
    }
    return follower == PLACE_AA || follower == PLACE_LENGTH_MARK;          // o, oo, au
}

// What made the fast steps stop.
enum class Stop : std::uint8_t { DONE, ROOM, LOOKAHEAD, SLOW };

// The longest look at the text a unit takes: its two characters and the
// first of the character after them.
inline constexpr std::size_t UNIT_LOOK = 9;

// Units from p[i] on while they start before `stop`; `w` moves on, `lines`
// counts line ends.  The steps that stay the reference for the blocks.
Stop run_units(const std::uint8_t* p, std::size_t& i, std::size_t stop, std::size_t n, bool last, std::uint8_t*& w,
               const std::uint8_t* end, std::uint64_t& lines) noexcept {
    // The byte at i + k, 0 past the end of the text.
    auto at = [&](std::size_t k) -> unsigned { return i + k < n ? p[i + k] : 0u; };
    // The place of a Tamil character at i + k, or -1.
    auto tamil_at = [&](std::size_t k) -> int {
        const unsigned b0 = at(k), b1 = at(k + 1), b2 = at(k + 2);
        if (b0 != 0xE0 || (b1 & 0xFE) != 0xAE || (b2 & 0xC0) != 0x80) return -1;
        return static_cast<int>(((b1 & 1) << 6) | (b2 & 0x3F));
    };
    while (i < stop) {
        if (end - w < static_cast<std::ptrdiff_t>(sizeof(Unit))) return Stop::ROOM;
        const std::uint8_t c = p[i];
        if (c < 0x80) {
            std::memcpy(w, &UNITS[c], sizeof(Unit));
            ++w;
            lines += c == '\n';
            ++i;
            continue;
        }
        if (n - i < UNIT_LOOK && !last) return Stop::LOOKAHEAD;
        const int place = tamil_at(0);
        if (place < 0) return Stop::SLOW;
        unsigned sign = 0;
        if (static_cast<unsigned>(place) >= FIRST_CONSONANT_PLACE && static_cast<unsigned>(place) <= LAST_CONSONANT_PLACE) {
            const int next = tamil_at(3);
            if (next >= static_cast<int>(FIRST_SIGN) && next <= static_cast<int>(LAST_SIGN)) sign = static_cast<unsigned>(next) - FIRST_SIGN + 1;
        }
        const Unit u = UNITS[sign * CODES + 0x80 + static_cast<unsigned>(place)];
        if (u.meta & REFUSED) return Stop::SLOW;
        if (u.meta & FOLDS) {
            const int follower = tamil_at(length_of(u));
            if (follower >= 0 && changes(static_cast<unsigned>(place), sign, static_cast<unsigned>(follower))) return Stop::SLOW;
        }
        std::memcpy(w, &u, sizeof(Unit));
        w += size_of(u);
        i += length_of(u);
    }
    return Stop::DONE;
}

#if defined(__SSE2__)

// The blocks.  A block starts where a unit starts and takes the units that
// start in its WIDTH bytes: each lane that starts one picks its entry of
// UNITS by the character there and the sign three bytes on.  It is refused
// whole, nothing written, for a byte that is neither ASCII nor part of a
// Tamil character, a sign that no consonant before it takes, ssa after ka
// with the pulli or ra after sa with the pulli, and any unit that UNITS
// refuses.  The last unit may be changed by what comes after the block; if
// it could be (FOLDS), it is left to the next block.  One loop
// (unicode_tscii_blocks.inc) for 16 bytes with SSE2 and 32 with AVX2, over
// the operations of its namespace.

using unicode_blocks::code_at;

namespace sse2 {
using namespace unicode_blocks::sse2;
inline constexpr int FIXED = 4;  // units a block of Tamil text has most often
#define KAVIRON_BLOCKS_TARGET
#include "conversion/unicode_tscii_blocks.inc"
#undef KAVIRON_BLOCKS_TARGET
}  // namespace sse2

#if KAVIRON_UNICODE_BLOCKS_AVX2
namespace avx2 {
using namespace unicode_blocks::avx2;
inline constexpr int FIXED = 8;
#define KAVIRON_BLOCKS_TARGET __attribute__((target("avx2")))
#include "conversion/unicode_tscii_blocks.inc"
#undef KAVIRON_BLOCKS_TARGET
}  // namespace avx2
#endif

// The widest blocks the processor has and the state allows, or none.
std::size_t run_blocks(UnicodeTsciiBlocks allowed, const std::uint8_t* p, std::size_t i, std::size_t n, std::uint8_t*& w,
                       const std::uint8_t* end, std::uint64_t& lines) noexcept {
#if KAVIRON_UNICODE_BLOCKS_AVX2
    if (allowed >= UnicodeTsciiBlocks::AVX2 && unicode_blocks::has_avx2()) return avx2::run_blocks(p, i, n, w, end, lines);
#endif
    if (allowed >= UnicodeTsciiBlocks::SSE2) return sse2::run_blocks(p, i, n, w, end, lines);
    return i;
}

inline constexpr std::size_t BLOCK = 16;  // bytes the steps take after a refused block

#endif

// The fast steps from p[i] on, blocks first where they run.
Stop run_fast(UnicodeTsciiState& s, const std::uint8_t* p, std::size_t& i, std::size_t n, bool last, std::uint8_t*& w,
              const std::uint8_t* end) noexcept {
    const std::size_t from = i;
    std::uint64_t lines = 0;
    Stop why = Stop::DONE;
#if defined(__SSE2__)
    // Blocks are tried again from here on: past the block the steps took.
    std::size_t blocks_from = s.blocks != UnicodeTsciiBlocks::NONE ? i : n;
    while (true) {
        if (i >= blocks_from) {
            i = run_blocks(s.blocks, p, i, n, w, end, lines);
            blocks_from = i + BLOCK;
        }
        why = run_units(p, i, std::min(n, blocks_from), n, last, w, end, lines);
        if (why != Stop::DONE || i >= n) break;
    }
#else
    why = run_units(p, i, n, n, last, w, end, lines);
#endif
    s.reader.offset += i - from;
    s.writer.losses.line += lines;
    return why;
}

// The reader and the writer at rest, so that the fast steps may go on from here.
bool at_rest(const UnicodeTsciiState& s) noexcept {
    return s.letters_size == 0 && s.reader.started && s.reader.build.held.size == 0 &&
           s.reader.build.open == LetterBuilder::NONE && s.reader.build.roman == s.writer.roman &&
           s.writer.consonant == 0 && !s.writer.in_command && !s.writer.after_switch;
}

// The writer over the letter code waiting for it; `out` has STEP_ROOM.
void write_letters(UnicodeTsciiState& s, std::uint8_t*& w, std::uint8_t* end, bool last) noexcept {
    const Progress q = write_tscii(s.writer, ByteSpan(s.letters.data(), s.letters_size),
                                   MutableByteSpan(w, static_cast<std::size_t>(end - w)), last);
    w += q.written;
    std::memmove(s.letters.data(), s.letters.data() + q.read, s.letters_size - q.read);
    s.letters_size = static_cast<std::uint8_t>(s.letters_size - q.read);
}

// The reader's held codes that nothing can change any more go to the writer.
void settle_held(UnicodeTsciiState& s) noexcept {
    if (!s.reader.started || s.reader.build.open != LetterBuilder::NONE) return;
    HeldOutput<8>& held = s.reader.build.held;
    std::memcpy(s.letters.data() + s.letters_size, held.bytes.data(), held.size);
    s.letters_size = static_cast<std::uint8_t>(s.letters_size + held.size);
    held.size = 0;
}

// Input the reader takes at a time between the fast steps: the letter code
// of so much, with what the reader holds and the writer waits for, surely
// fits the room of one call (a byte of UTF-8 never writes more than a byte
// of TSCII).
inline constexpr std::size_t SLOW_PIECE = 16;
// What the writer may leave unread with room to spare: the start of a
// foreign character.
inline constexpr std::size_t WRITER_LOOKAHEAD = 3;
static_assert(std::tuple_size_v<decltype(UnicodeTsciiState::letters)> >= STEP_ROOM + WRITER_LOOKAHEAD + 4 * SLOW_PIECE);

}  // namespace

Progress convert_unicode_to_tscii(UnicodeTsciiState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::uint8_t* w = out.data();
    std::uint8_t* const end = out.data() + out.size();
    auto room = [&] { return static_cast<std::size_t>(end - w); };
    std::size_t i = 0;
    while (true) {
        if (at_rest(s)) {
            const Stop why = run_fast(s, p, i, n, last, w, end);
            if (why != Stop::SLOW) break;
        }
        if (room() < STEP_ROOM) break;
        if (s.letters_size > WRITER_LOOKAHEAD) {
            write_letters(s, w, end, false);
            continue;
        }
        if (i == n) break;
        const std::size_t piece = std::min(n - i, SLOW_PIECE);
        std::uint8_t* const letters = s.letters.data() + s.letters_size;
        const Progress r = read_unicode(s.reader, ByteSpan(p + i, piece),
                                        MutableByteSpan(letters, s.letters.size() - s.letters_size),
                                        last && i + piece == n);
        i += r.read;
        s.letters_size = static_cast<std::uint8_t>(s.letters_size + r.written);
        settle_held(s);
        write_letters(s, w, end, false);
        if (r.read == 0) break;  // the rest of a character, or of a byte-order mark, is still to come
    }
    return {i, static_cast<std::size_t>(w - out.data())};
}

std::size_t finish(UnicodeTsciiState& s, MutableByteSpan out) noexcept {
    std::uint8_t* w = out.data();
    std::uint8_t* const end = out.data() + out.size();
    const std::size_t held = finish(s.reader, MutableByteSpan(s.letters.data() + s.letters_size,
                                                             s.letters.size() - s.letters_size));
    s.letters_size = static_cast<std::uint8_t>(s.letters_size + held);
    write_letters(s, w, end, true);
    w += finish(s.writer, MutableByteSpan(w, static_cast<std::size_t>(end - w)));
    return static_cast<std::size_t>(w - out.data());
}

std::size_t convert_unicode_to_tscii(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(UnicodeTsciiState{}, in, out,
                         [](UnicodeTsciiState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_unicode_to_tscii(s, i, o, l); },
                         [](UnicodeTsciiState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
