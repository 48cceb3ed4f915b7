// TSCII 1.7 text straight to UTF-8, for a Unicode target.
//
// The letter code in between has nothing to add here: every TSCII byte but
// a few is one fixed UTF-8 text (TSCII_CHARS), ASCII stands for itself, and
// ksha and sri come out the same whether folded or not.  What remains of
// read_tscii's rules is the order of the signs, resolved by looking at most
// two bytes ahead:
//  - an e, ee or ai sign (A6..A8) followed by a consonant byte goes after
//    it (A6 B8 is கெ), and with a following aa sign or length mark makes o,
//    oo or au (A6 B8 A1 is கொ);
//  - a sign that no consonant follows joins the consonant just before it, as
//    some encoders write the Grantha consonants (83 A6 is ஜெ);
//  - sa and ha with pulli (8A, 8B) followed by the u or uu sign lose the
//    pulli (8A A4 is ஸு); o followed by the length mark is au (B4 AA is ஔ).
// The same text as read_tscii then write_unicode; the test holds them to it.
//
// Where SSE2 is at hand, most text goes through in blocks of 16 bytes, each
// byte's output chosen by the two bytes before it and the one after; a sign
// that no consonant follows sends its block through the byte-by-byte steps.
// Where the processor has AVX-512 with VBMI2, blocks of 64 go first, making
// the UTF-8 in vectors too (tscii_unicode_avx512.inc).
#include "readers/tscii_unicode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define KAVIRON_TSCII_BLOCKS_AVX512 1
#endif
#endif

#include "core/utf8.h"

namespace kaviron {
namespace {

// 0x80 .. 0xFF as Unicode.
inline constexpr char32_t TSCII_CHARS[][4] = {
    /* 0x80 */ {0x0BE6}, {0x0BE7}, {0x0BB8, 0x0BCD, 0x0BB0, 0x0BC0}, {0x0B9C}, {0x0BB7}, {0x0BB8}, {0x0BB9},
               {0x0B95, 0x0BCD, 0x0BB7}, {0x0B9C, 0x0BCD}, {0x0BB7, 0x0BCD}, {0x0BB8, 0x0BCD}, {0x0BB9, 0x0BCD},
               {0x0B95, 0x0BCD, 0x0BB7, 0x0BCD}, {0x0BE8}, {0x0BE9}, {0x0BEA},
    /* 0x90 */ {0x0BEB}, {0x2018}, {0x2019}, {0x201C}, {0x201D}, {0x0BEC}, {0x0BED}, {0x0BEE},
               {0x0BEF}, {0x0B99, 0x0BC1}, {0x0B9E, 0x0BC1}, {0x0B99, 0x0BC2}, {0x0B9E, 0x0BC2}, {0x0BF0}, {0x0BF1}, {0x0BF2},
    /* 0xA0 */ {0x00A0}, {0x0BBE}, {0x0BBF}, {0x0BC0}, {0x0BC1}, {0x0BC2}, {0x0BC6}, {0x0BC7},
               {0x0BC8}, {0x00A9}, {0x0BD7}, {0x0B85}, {0x0B86}, {0x0B87}, {0x0B88}, {0x0B89},
    /* 0xB0 */ {0x0B8A}, {0x0B8E}, {0x0B8F}, {0x0B90}, {0x0B92}, {0x0B93}, {0x0B94}, {0x0B83},
               {0x0B95}, {0x0B99}, {0x0B9A}, {0x0B9E}, {0x0B9F}, {0x0BA3}, {0x0BA4}, {0x0BA8},
    /* 0xC0 */ {0x0BAA}, {0x0BAE}, {0x0BAF}, {0x0BB0}, {0x0BB2}, {0x0BB5}, {0x0BB4}, {0x0BB3},
               {0x0BB1}, {0x0BA9}, {0x0B9F, 0x0BBF}, {0x0B9F, 0x0BC0}, {0x0B95, 0x0BC1}, {0x0B9A, 0x0BC1}, {0x0B9F, 0x0BC1}, {0x0BA3, 0x0BC1},
    /* 0xD0 */ {0x0BA4, 0x0BC1}, {0x0BA8, 0x0BC1}, {0x0BAA, 0x0BC1}, {0x0BAE, 0x0BC1}, {0x0BAF, 0x0BC1}, {0x0BB0, 0x0BC1}, {0x0BB2, 0x0BC1}, {0x0BB5, 0x0BC1},
               {0x0BB4, 0x0BC1}, {0x0BB3, 0x0BC1}, {0x0BB1, 0x0BC1}, {0x0BA9, 0x0BC1}, {0x0B95, 0x0BC2}, {0x0B9A, 0x0BC2}, {0x0B9F, 0x0BC2}, {0x0BA3, 0x0BC2},
    /* 0xE0 */ {0x0BA4, 0x0BC2}, {0x0BA8, 0x0BC2}, {0x0BAA, 0x0BC2}, {0x0BAE, 0x0BC2}, {0x0BAF, 0x0BC2}, {0x0BB0, 0x0BC2}, {0x0BB2, 0x0BC2}, {0x0BB5, 0x0BC2},
               {0x0BB4, 0x0BC2}, {0x0BB3, 0x0BC2}, {0x0BB1, 0x0BC2}, {0x0BA9, 0x0BC2}, {0x0B95, 0x0BCD}, {0x0B99, 0x0BCD}, {0x0B9A, 0x0BCD}, {0x0B9E, 0x0BCD},
    /* 0xF0 */ {0x0B9F, 0x0BCD}, {0x0BA3, 0x0BCD}, {0x0BA4, 0x0BCD}, {0x0BA8, 0x0BCD}, {0x0BAA, 0x0BCD}, {0x0BAE, 0x0BCD}, {0x0BAF, 0x0BCD}, {0x0BB0, 0x0BCD},
               {0x0BB2, 0x0BCD}, {0x0BB5, 0x0BCD}, {0x0BB4, 0x0BCD}, {0x0BB3, 0x0BCD}, {0x0BB1, 0x0BCD}, {0x0BA9, 0x0BCD}, {0x0B87}, {0x00FF},
};
static_assert(std::size(TSCII_CHARS) == 128);

enum Kind : std::uint8_t { PLAIN, CONSONANT, PREBASE, SA_HA_PULLI, VOWEL_O };

// The consonant bytes: the Grantha ones, then the rest.
inline constexpr std::uint8_t GRANTHA_FIRST = 0x83, GRANTHA_LAST = 0x87;
inline constexpr std::uint8_t CONSONANT_FIRST = 0xB8, CONSONANT_LAST = 0xC9;

// A whole entry is copied at once; `size` bytes of it count.
struct alignas(16) Chars {
    std::uint8_t bytes[15];
    std::uint8_t size;
};

struct Tables {
    std::array<Kind, 256> kind{};
    std::array<bool, 256> rule{};      // the byte takes part in a rule that looks ahead
    std::array<Chars, 256> chars{};
};

consteval Tables make_tables() {
    Tables t;
    for (int b = 0; b < 0x80; ++b) t.chars[b] = Chars{{static_cast<std::uint8_t>(b)}, 1};
    for (int b = 0x80; b < 0x100; ++b) {
        const char32_t* cp = TSCII_CHARS[b - 0x80];
        utf8::Text text = utf8::text_of(cp[0], cp[1], cp[2], cp[3]);
        for (std::size_t k = 0; k < text.size; ++k) t.chars[b].bytes[k] = text.bytes[k];
        t.chars[b].size = text.size;
    }
    for (int b = GRANTHA_FIRST; b <= GRANTHA_LAST; ++b) t.kind[b] = CONSONANT;
    for (int b = CONSONANT_FIRST; b <= CONSONANT_LAST; ++b) t.kind[b] = CONSONANT;
    for (int b = 0xA6; b <= 0xA8; ++b) t.kind[b] = PREBASE;
    t.kind[0x8A] = t.kind[0x8B] = SA_HA_PULLI;
    t.kind[0xB4] = VOWEL_O;
    for (int b = 0; b < 0x100; ++b) t.rule[b] = t.kind[b] > CONSONANT;
    return t;
}

inline constexpr Tables TABLES = make_tables();

// No byte writes more than MOST bytes, nor a rule more than twice that;
// with whole entries copied, a rule needs RULE_ROOM.
inline constexpr std::size_t MOST = 12;
inline constexpr std::size_t RULE_ROOM = 2 * MOST + sizeof(Chars);

inline void put(std::uint8_t*& w, std::uint8_t b) noexcept {
    std::memcpy(w, &TABLES.chars[b], sizeof(Chars));
    w += TABLES.chars[b].size;
}

// The e, ee or ai sign after its consonant, by the byte after the sign
// (A6 .. A8, then 0x00 .. 0xFF): an aa sign or length mark there joins the e
// or ee sign into o, oo or au.  Its three bytes, and the bytes it reads.
struct SignBytes {
    std::uint8_t bytes[3];
    std::uint8_t used;
};

consteval SignBytes sign_bytes(int sign, int next) {
    const std::uint8_t* own = TABLES.chars[sign].bytes;
    const bool joins = sign != 0xA8 && (next == 0xA1 || next == 0xAA);
    const std::uint8_t last = !joins ? own[2] : next == 0xAA ? 0x8C : sign == 0xA6 ? 0x8A : 0x8B;  // au, o, oo
    return {{own[0], own[1], last}, static_cast<std::uint8_t>(joins ? 2 : 1)};
}

consteval std::array<SignBytes, 3 * 256> make_signs() {
    std::array<SignBytes, 3 * 256> t{};
    for (int sign = 0xA6; sign <= 0xA8; ++sign) {
        for (int next = 0; next < 256; ++next) t[(sign - 0xA6) * 256 + next] = sign_bytes(sign, next);
    }
    return t;
}

inline constexpr std::array<SignBytes, 3 * 256> SIGNS = make_signs();
static_assert(TABLES.chars[0xA6].size == 3 && TABLES.chars[0xA7].size == 3 && TABLES.chars[0xA8].size == 3);

// The e, ee or ai sign `sign` after its consonant, joined with an aa sign or
// length mark `next` after it (-1: the end of the text) into o, oo or au;
// returns the bytes used (1 or 2).
inline std::size_t put_sign(std::uint8_t*& w, std::uint8_t sign, int next) noexcept {
    const SignBytes& x = SIGNS[(sign - 0xA6) * 256 + (next < 0 ? 0 : next)];
    std::memcpy(w, &x, sizeof x);
    w += 3;
    return x.used;
}

#if defined(__SSE2__)

// The blocks.  Each byte of a block writes one entry of BLOCK_CHARS, at
// BLOCK_CHARS[row * 256 + byte]: row 0 is the byte's own text; rows 1 .. 9
// are a consonant followed by the e, ee or ai sign drawn before it (1 + 3 *
// (sign - 0xA6)), plus 1 when an aa sign follows the consonant and 2 when a
// length mark does; a byte other than a consonant writes nothing in them.
inline constexpr std::size_t BLOCK = 16;
inline constexpr std::size_t SIGN_ROWS = 9;

consteval std::array<Chars, (1 + SIGN_ROWS) * 256> make_block_chars() {
    std::array<Chars, (1 + SIGN_ROWS) * 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = TABLES.chars[b];
    for (int sign = 0xA6; sign <= 0xA8; ++sign) {
        for (int joiner = 0; joiner < 3; ++joiner) {
            const SignBytes x = sign_bytes(sign, joiner == 0 ? 0 : joiner == 1 ? 0xA1 : 0xAA);
            const std::size_t row = 1 + 3 * (sign - 0xA6) + joiner;
            for (int b = 0; b < 256; ++b) {
                if (TABLES.kind[b] != CONSONANT) continue;
                Chars c = TABLES.chars[b];
                for (std::size_t k = 0; k < 3; ++k) c.bytes[c.size + k] = x.bytes[k];
                c.size += 3;
                t[row * 256 + b] = c;
            }
        }
    }
    return t;
}

inline constexpr std::array<Chars, (1 + SIGN_ROWS) * 256> BLOCK_CHARS = make_block_chars();
// A plain loop: not every standard library offers the ranges algorithms.
constexpr bool block_chars_fit() {
    for (const Chars& c : BLOCK_CHARS) {
        if (c.size > MOST) return false;
    }
    return true;
}
static_assert(block_chars_fit());

// A block writes at most MOST bytes a byte, and its last entry is copied whole.
inline constexpr std::size_t BLOCK_ROOM = BLOCK * MOST + sizeof(Chars);

inline __m128i load(const std::uint8_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline __m128i bytes_of(std::uint8_t b) noexcept { return _mm_set1_epi8(static_cast<char>(b)); }

// 0xFF where x is b.
inline __m128i equal(__m128i x, std::uint8_t b) noexcept { return _mm_cmpeq_epi8(x, bytes_of(b)); }

// 0xFF where x is in lo .. hi.
inline __m128i in_range(__m128i x, std::uint8_t lo, std::uint8_t hi) noexcept {
    const __m128i d = _mm_sub_epi8(x, bytes_of(lo));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, bytes_of(static_cast<std::uint8_t>(hi - lo))), d);
}

inline __m128i consonant(__m128i x) noexcept {
    return _mm_or_si128(in_range(x, GRANTHA_FIRST, GRANTHA_LAST), in_range(x, CONSONANT_FIRST, CONSONANT_LAST));
}

// Writes each byte's entry of BLOCK_CHARS, by its number (byte | row << 8).
inline void put_entries(const std::uint16_t* entry, std::size_t count, std::uint8_t*& w) noexcept {
    for (std::size_t k = 0; k < count; ++k) {
        const Chars& c = BLOCK_CHARS[entry[k]];
        std::memcpy(w, &c, sizeof c);
        w += c.size;
    }
}

// Converts blocks of BLOCK bytes from p[i] on (i >= 2, so that the two bytes
// before are at hand) while a byte follows the block and `w` has BLOCK_ROOM
// before `end`.  Each byte's entry is chosen by its neighbours alone, so a
// unit (sign, consonant, joined aa sign or length mark) may straddle two
// blocks; the caller settles one cut at the end.  Stops before a block with
// a sign that no consonant follows, which the byte-by-byte steps take.
// Returns where it stopped.
inline std::size_t convert_blocks(const std::uint8_t* p, std::size_t i, std::size_t n, std::uint8_t*& w,
                                  const std::uint8_t* end) noexcept {
    while (n - i > BLOCK && static_cast<std::size_t>(end - w) >= BLOCK_ROOM) {
        const __m128i before2 = load(p + i - 2), before = load(p + i - 1), here = load(p + i), after = load(p + i + 1);
        const __m128i sign_here = in_range(here, 0xA6, 0xA8);
        const __m128i consonant_after = consonant(after);
        if (_mm_movemask_epi8(_mm_andnot_si128(consonant_after, sign_here)) != 0) break;

        // A consonant after a sign takes the sign's row.
        const __m128i takes_sign = _mm_and_si128(consonant(here), in_range(before, 0xA6, 0xA8));
        const __m128i sign = _mm_sub_epi8(before, bytes_of(0xA6));
        const __m128i joiner = _mm_or_si128(_mm_and_si128(equal(after, 0xA1), bytes_of(1)),
                                            _mm_and_si128(equal(after, 0xAA), bytes_of(2)));
        const __m128i sign_row =
            _mm_add_epi8(_mm_add_epi8(bytes_of(1), joiner), _mm_add_epi8(sign, _mm_add_epi8(sign, sign)));
        // Nothing from a sign before its consonant, from the aa sign or
        // length mark that joined the e or ee sign before it, nor from a
        // length mark after o.
        const __m128i length_mark = equal(here, 0xAA);
        const __m128i joined = _mm_and_si128(_mm_or_si128(equal(here, 0xA1), length_mark),
                                             _mm_and_si128(consonant(before), in_range(before2, 0xA6, 0xA7)));
        const __m128i empty = _mm_or_si128(_mm_or_si128(_mm_and_si128(sign_here, consonant_after), joined),
                                           _mm_and_si128(length_mark, equal(before, 0xB4)));
        const __m128i row = _mm_or_si128(_mm_and_si128(takes_sign, sign_row), _mm_and_si128(empty, bytes_of(1)));
        // Sa or ha with pulli before the u or uu sign is sa or ha (0x85,
        // 0x86); o before the length mark is au (0xB6).
        const __m128i lose_pulli = _mm_and_si128(in_range(here, 0x8A, 0x8B), in_range(after, 0xA4, 0xA5));
        const __m128i au = _mm_and_si128(equal(here, 0xB4), equal(after, 0xAA));
        const __m128i byte = _mm_add_epi8(_mm_sub_epi8(here, _mm_and_si128(lose_pulli, bytes_of(0x8A - 0x85))),
                                          _mm_and_si128(au, bytes_of(0xB6 - 0xB4)));

        alignas(16) std::uint16_t entry[BLOCK];
        _mm_store_si128(reinterpret_cast<__m128i*>(entry), _mm_unpacklo_epi8(byte, row));
        _mm_store_si128(reinterpret_cast<__m128i*>(entry + 8), _mm_unpackhi_epi8(byte, row));
        put_entries(entry, BLOCK, w);
        i += BLOCK;
    }
    return i;
}

#if KAVIRON_TSCII_BLOCKS_AVX512
#include "readers/tscii_unicode_avx512.inc"
#endif

// Blocks from p[i] on, the widest the processor has and `blocks` allows.
inline std::size_t run_blocks(TsciiUnicodeBlocks blocks, const std::uint8_t* p, std::size_t i, std::size_t n,
                              std::uint8_t*& w, const std::uint8_t* end) noexcept {
#if KAVIRON_TSCII_BLOCKS_AVX512
    if (blocks >= TsciiUnicodeBlocks::AVX512 && wide::usable()) i = wide::convert_blocks(p, i, n, w, end);
#endif
    return blocks >= TsciiUnicodeBlocks::SSE2 ? convert_blocks(p, i, n, w, end) : i;
}

#endif

}  // namespace

Progress convert_tscii_to_unicode(TsciiUnicodeState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::uint8_t* w = out.data();
    std::uint8_t* const end = out.data() + out.size();
    std::size_t i = 0;
    // Consonant bytes from here on were written on their own, so a sign
    // right after one may join it; before, the last was (s.free_consonant).
    std::size_t free_from = 0;
    auto free_consonant_before = [&](std::size_t k) {
        return k == 0 ? s.free_consonant : k - 1 >= free_from && TABLES.kind[p[k - 1]] == CONSONANT;
    };
    // The byte at i + k, or -1 past the end of the text.
    auto at = [&](std::size_t k) { return i + k < n ? int{p[i + k]} : -1; };
#if defined(__SSE2__)
    // Blocks are tried again from here on: past the block the steps took.
    std::size_t blocks_from = 2;
#endif
    while (i < n) {
        std::size_t room = static_cast<std::size_t>(end - w);
        if (room < RULE_ROOM + MOST) break;
#if defined(__SSE2__)
        if (i >= blocks_from) {
            const std::size_t from = i;
            i = run_blocks(s.blocks, p, i, n, w, end);
            if (i > from) {
                // The last block may have cut a unit: a sign before its
                // consonant wrote nothing, so the steps take it again; an aa
                // sign or length mark already joined is passed over.
                const std::uint8_t c = p[i], before = p[i - 1], before2 = p[i - 2];
                if (TABLES.kind[before] == PREBASE && TABLES.kind[c] == CONSONANT) {
                    --i;
                } else if ((c == 0xA1 || c == 0xAA) && TABLES.kind[before] == CONSONANT &&
                           (before2 == 0xA6 || before2 == 0xA7)) {
                    ++i;
                } else if (c == 0xAA && before == 0xB4) {
                    ++i;
                }
                free_from = TABLES.kind[p[i - 2]] == PREBASE ? i : i - 1;
                room = static_cast<std::size_t>(end - w);
                if (room < RULE_ROOM + MOST) break;
            }
            blocks_from = i + BLOCK;
        }
#endif
        // Runs of bytes that need no rule, as many as surely fit.
        std::size_t stop = i + std::min(n - i, (room - RULE_ROOM) / MOST);
#if defined(__SSE2__)
        stop = std::min(stop, blocks_from);
#endif
        while (i < stop) {
            const std::uint8_t c = p[i];
            if (!TABLES.rule[c]) {
                put(w, c);
                ++i;
            } else if (TABLES.kind[c] == PREBASE && i + 2 < stop && TABLES.kind[p[i + 1]] == CONSONANT) {
                // The most common rule, in line: the sign after its consonant.
                put(w, p[i + 1]);
                i += 1 + put_sign(w, c, p[i + 2]);
                free_from = i;
            } else {
                break;
            }
        }
        if (i == stop) continue;
        // A byte of a rule; the rules look up to two bytes ahead.
        if (i + 2 >= n && !last) break;
        const std::uint8_t c = p[i];
        const int next = at(1), after = at(2);
        switch (TABLES.kind[c]) {
            case PREBASE:
                if (next >= 0 && TABLES.kind[next] == CONSONANT) {
                    put(w, static_cast<std::uint8_t>(next));
                    i += 1 + put_sign(w, c, after);
                    free_from = i;
                } else if (free_consonant_before(i)) {
                    i += put_sign(w, c, next);
                } else {
                    put(w, c);
                    ++i;
                }
                break;
            case SA_HA_PULLI:
                if (next == 0xA4 || next == 0xA5) {
                    put(w, c == 0x8A ? 0x85 : 0x86);
                    put(w, static_cast<std::uint8_t>(next));
                    i += 2;
                } else {
                    put(w, c);
                    ++i;
                }
                break;
            case VOWEL_O:
                put(w, next == 0xAA ? 0xB6 : c);
                i += next == 0xAA ? 2 : 1;
                break;
            case PLAIN:
            case CONSONANT:
                break;
        }
    }
    s.free_consonant = free_consonant_before(i);
    return {i, static_cast<std::size_t>(w - out.data())};
}

std::size_t finish(TsciiUnicodeState& s, MutableByteSpan) noexcept {
    s.free_consonant = false;
    return 0;
}

std::size_t convert_tscii_to_unicode(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(TsciiUnicodeState{}, in, out,
                         [](TsciiUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_tscii_to_unicode(s, i, o, l); },
                         [](TsciiUnicodeState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
