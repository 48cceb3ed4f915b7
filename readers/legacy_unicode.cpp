// TAM, TAB and Bamini text straight to UTF-8, for a Unicode target.
//
// Most bytes are one fixed UTF-8 text (the characters their glyph stands
// for, U+FFFD for a byte the encoding leaves unused or uncertain): a sign
// drawn after its consonant is also written after it.  What remains of
// read_legacy's rules, resolved by looking at most three bytes ahead:
//  - an e, ee or ai sign followed by a consonant goes after it, and with
//    the aa sign after the consonant makes o or oo, with the lla glyph au
//    (unless a sign that only a consonant takes follows the lla);
//  - o followed by the lla glyph is au, on the same condition;
//  - in Bamini the aa glyph before the i, ii or pulli sign is ra, and the
//    stroke after a u syllable (a u form, or a consonant read on its own
//    with the u sign) makes it uu.
// The same text as read_legacy then write_unicode; the tests hold them to it.
//
// Where the processor has SSSE3, most text goes through in blocks of 16
// bytes, each byte's output chosen by its type and the types of the two
// bytes on either side; a block with anything rarer (a sign that no
// consonant follows, an untrusted byte, o with the lla glyph, Bamini's aa
// glyph before a sign or its stroke after a lone u sign) goes through the
// byte-by-byte steps.
#include "readers/legacy_unicode.h"

#include <algorithm>
#include <array>
#include <utility>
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

// A whole entry is copied at once; `size` bytes of it count.
struct alignas(16) Chars {
    std::uint8_t bytes[15];
    std::uint8_t size;
};

enum Kind : std::uint8_t {
    PLAIN,        // its own text, whatever is around it
    PREBASE,      // e, ee, ai: goes after the consonant that follows
    VOWEL_O,      // o: the lla glyph after it makes au
    AA_OR_RA,     // Bamini's aa glyph
    U_FORM,       // Bamini's u forms: a stroke after them makes uu
    U_SIGN,       // Bamini's u sign: after a consonant on its own, a stroke makes uu
    UNTRUSTED,    // U+FFFD, counted
};

// What the blocks know of a byte, numbered so that the sets the rules ask
// about are ranges: prebase signs, consonants, signs a consonant takes, and
// among them the aa sign with Bamini's aa glyph.
enum Type : std::uint8_t {
    T_PLAIN, T_UNTRUSTED, T_E, T_EE, T_AI, T_CONSONANT, T_LLA, T_O, T_U_FORM, T_STROKE,
    T_AA, T_AA_OR_RA, T_RA_SIGN, T_U_SIGN, T_SIGN,
};

struct Tables {
    std::array<Kind, 256> kind{};
    std::array<bool, 256> consonant{};    // takes a sign before it: a consonant or the lla glyph
    std::array<bool, 256> aa{};           // the aa sign (Bamini's aa glyph unless ra)
    std::array<bool, 256> lla{};          // the lla glyph, au's length mark
    std::array<bool, 256> takes_consonant{};  // a sign only a consonant takes: lla before it is a consonant
    std::array<bool, 256> makes_ra{};     // Bamini's aa glyph before it is ra
    std::array<bool, 256> stroke{};       // Bamini's uu stroke
    std::array<Chars, 256> chars{};
    std::array<Chars, 256> lengthened{};  // a u form with uu
    std::array<Type, 256> type{};         // for the blocks
    Chars ra{};                           // Bamini's aa glyph as ra
    Chars uu_sign{};
    Chars au{};                           // the vowel au
    std::uint8_t sign_bytes[3][3]{};      // the e, ee and ai signs
};

constexpr Chars chars_of(std::initializer_list<char32_t> cps) {
    Chars c{};
    for (char32_t cp : cps) {
        std::uint8_t b[4];
        const std::size_t n = utf8::encode(cp, b);
        for (std::size_t k = 0; k < n; ++k) c.bytes[c.size++] = b[k];
    }
    return c;
}

consteval Tables make_tables(Encoding e) {
    Tables t;
    const auto& codes = legacy::BYTE_CODES[static_cast<int>(e)];
    for (int b = 0; b < 256; ++b) {
        const legacy::Glyph g = legacy::glyph_at(e, static_cast<std::uint8_t>(b));
        const ByteCode& x = codes[b];
        Chars c{};
        if (x.act == Act::Untrusted) {
            c = chars_of({utf8::REPLACEMENT});
        } else {
            for (std::size_t k = 0; k < g.size; ++k) {
                std::uint8_t u[4];
                const std::size_t n = utf8::encode(g.chars[k], u);
                for (std::size_t j = 0; j < n; ++j) c.bytes[c.size++] = u[j];
            }
        }
        t.chars[b] = c;
        t.consonant[b] = x.act == Act::Consonant || x.act == Act::LengthMark;
        t.aa[b] = x.act == Act::Sign && x.vowel == 'o';
        t.lla[b] = x.act == Act::LengthMark;
        t.takes_consonant[b] = x.act == Act::Sign || x.act == Act::AaOrRa;
        t.makes_ra[b] = x.act == Act::Sign && (x.vowel == 'p' || x.vowel == 'q' || x.vowel == PULLI);
        t.stroke[b] = x.act == Act::Completion;
        if (x.act == Act::Prebase) t.kind[b] = PREBASE;
        if (x.act == Act::Letter && x.code == 'w') t.kind[b] = VOWEL_O;
        if (x.act == Act::AaOrRa) t.kind[b] = AA_OR_RA;
        if (x.act == Act::Untrusted) t.kind[b] = UNTRUSTED;
        if (t.consonant[b]) t.type[b] = x.act == Act::LengthMark ? T_LLA : T_CONSONANT;
        if (x.act == Act::Prebase) t.type[b] = x.vowel == 't' ? T_E : x.vowel == 'u' ? T_EE : T_AI;
        if (x.act == Act::Letter && x.code == 'w') t.type[b] = T_O;
        if (x.act == Act::Untrusted) t.type[b] = T_UNTRUSTED;
        if (x.act == Act::Completion) t.type[b] = T_STROKE;
        if (x.act == Act::AaOrRa) t.type[b] = T_AA_OR_RA;
        if (x.act == Act::Sign) t.type[b] = x.vowel == 'o' ? T_AA : T_SIGN;
    }
    bool strokes = false;
    for (int b = 0; b < 256; ++b) strokes |= t.stroke[b];
    for (int b = 0; b < 256 && strokes; ++b) {
        const ByteCode& x = codes[b];
        if (x.act == Act::Syllable && x.vowel == 'r') {
            t.kind[b] = U_FORM;
            t.lengthened[b] = t.chars[b];
            t.lengthened[b].bytes[t.chars[b].size - 1] = 0x82;  // U+0BC1 E0 AF 81 becomes U+0BC2 E0 AF 82
        }
        if (x.act == Act::Sign && x.vowel == 'r') t.kind[b] = U_SIGN;
        if (t.kind[b] == U_FORM) t.type[b] = T_U_FORM;
        if (t.kind[b] == U_SIGN) t.type[b] = T_U_SIGN;
    }
    for (int b = 0; b < 256; ++b) {
        if (t.makes_ra[b] && t.kind[b] != PLAIN) throw "a sign before which the aa glyph is ra takes part in another rule";
        if (t.makes_ra[b] && std::find(t.kind.begin(), t.kind.end(), AA_OR_RA) != t.kind.end()) t.type[b] = T_RA_SIGN;
    }
    t.ra = chars_of({0x0BB0});
    t.uu_sign = chars_of({0x0BC2});
    t.au = chars_of({0x0B94});
    for (int k = 0; k < 3; ++k) {
        const Chars s = chars_of({static_cast<char32_t>(0x0BC6 + k)});
        for (int j = 0; j < 3; ++j) t.sign_bytes[k][j] = s.bytes[j];
    }
    return t;
}

inline constexpr Tables TABLES[legacy::ENCODINGS] = {make_tables(Encoding::Tam), make_tables(Encoding::Tab),
                                                     make_tables(Encoding::Bamini)};

// No byte writes more than MOST bytes, nor a rule more than that and a sign;
// with whole entries copied, a rule needs RULE_ROOM.
inline constexpr std::size_t MOST = 12;
inline constexpr std::size_t RULE_ROOM = MOST + 3 + sizeof(Chars);
// A rule looks at most this many bytes past its own.
inline constexpr std::size_t AHEAD = 3;

inline void put(std::uint8_t*& w, const Chars& c) noexcept {
    std::memcpy(w, &c, sizeof(Chars));
    w += c.size;
}

#if KAVIRON_LEGACY_BLOCKS

// The blocks.  Each byte of a block writes one entry of BLOCK_CHARS, at
// BLOCK_CHARS[row * 256 + byte]: row 0 is the byte's own text; rows 1 .. 9
// are a consonant with the e, ee or ai sign drawn before it (1 + 3 * sign),
// plus 1 when an aa sign follows the consonant and 2 when the lla glyph
// does as au's mark; row 10 is nothing (a sign before its consonant, an aa
// sign or lla joined to it, Bamini's stroke joined to the u form before it);
// row 11 is a Bamini u form lengthened by the stroke after it.  The row
// comes from the types of the byte and
// of the two on either side, each turned into what it means in that place
// by a 16-entry table (pshufb), so the whole rule is a handful of ands.
using blocks::BLOCK;
inline constexpr std::uint8_t EMPTY_ROW = 10, LENGTHENED_ROW = 11, ROWS = 12;
static_assert(ROWS * 256 * 16 <= 0x10000);

consteval std::array<Chars, ROWS * 256> make_block_chars(Encoding e) {
    const Tables t = make_tables(e);
    std::array<Chars, ROWS * 256> c{};
    for (int b = 0; b < 256; ++b) {
        c[b] = t.chars[b];
        if (t.kind[b] == U_FORM) c[LENGTHENED_ROW * 256 + b] = t.lengthened[b];
        if (!t.consonant[b]) continue;
        for (int sign = 0; sign < 3; ++sign) {
            for (int joiner = 0; joiner < 3; ++joiner) {
                Chars x = t.chars[b];
                for (int k = 0; k < 3; ++k) x.bytes[x.size++] = t.sign_bytes[sign][k];
                if (joiner == 1 && sign < 2) x.bytes[x.size - 1] = sign == 0 ? 0x8A : 0x8B;  // o, oo
                if (joiner == 2 && sign == 0) x.bytes[x.size - 1] = 0x8C;                   // au
                c[(1 + 3 * sign + joiner) * 256 + b] = x;
            }
        }
    }
    return c;
}

inline constexpr std::array<Chars, ROWS * 256> BLOCK_CHARS[legacy::ENCODINGS] = {
    make_block_chars(Encoding::Tam), make_block_chars(Encoding::Tab), make_block_chars(Encoding::Bamini)};

// A block writes at most MOST bytes a byte, and its last entry is copied whole.
inline constexpr std::size_t BLOCK_ROOM = BLOCK * MOST + sizeof(Chars);

constexpr bool within(Type x, Type lo, Type hi) noexcept { return x >= lo && x <= hi; }

using blocks::Meaning;
using blocks::look;
using blocks::table;

consteval Meaning meaning(std::uint8_t (*of)(Type)) {
    return blocks::meaning([of](std::uint8_t t) { return of(static_cast<Type>(t)); });
}

consteval blocks::TypeTable type_table(Encoding e) {
    blocks::TypeTable t{};
    const Tables x = make_tables(e);
    for (int b = 0; b < 256; ++b) t[b] = x.type[b] == T_UNTRUSTED ? blocks::REFUSED : std::uint8_t{x.type[b]};
    return t;
}

inline constexpr blocks::TypeTable TAM_TYPES = type_table(Encoding::Tam);
inline constexpr blocks::TypeTable TAB_TYPES = type_table(Encoding::Tab);
inline constexpr blocks::TypeTable BAMINI_TYPES = type_table(Encoding::Bamini);
template <Encoding E>
inline constexpr const blocks::TypeTable& TYPES = E == Encoding::Tam ? TAM_TYPES : E == Encoding::Tab ? TAB_TYPES : BAMINI_TYPES;

// 0xFF for a consonant (lla included).
inline constexpr Meaning CONSONANT_MASK = meaning([](Type t) -> std::uint8_t { return within(t, T_CONSONANT, T_LLA) ? 0xFF : 0; });
// Before a consonant: the first of its three rows, 1 + 3 * sign.
inline constexpr Meaning SIGN_ROW = meaning([](Type t) -> std::uint8_t { return t == T_E ? 1 : t == T_EE ? 4 : t == T_AI ? 7 : 0; });
// Before a consonant, or two before a joined sign: which second parts the
// sign takes, 1 the aa sign (o, oo), 2 the lla glyph (au).
inline constexpr Meaning JOINS = meaning([](Type t) -> std::uint8_t { return t == T_E ? 3 : t == T_EE ? 1 : 0; });
// A second part: 1 the aa sign, 2 the lla glyph.
inline constexpr Meaning PART = meaning([](Type t) -> std::uint8_t { return within(t, T_AA, T_AA_OR_RA) ? 1 : t == T_LLA ? 2 : 0; });
// After a second part: a sign that a consonant takes makes the lla glyph a
// consonant, and Bamini's i, ii and pulli signs make its aa glyph ra.
inline constexpr Meaning LLA_FREE = meaning([](Type t) -> std::uint8_t {
    return t == T_RA_SIGN ? 0xFC : within(t, T_AA, T_SIGN) ? 0xFD : 0xFF;
});
// A sign before its consonant writes nothing.
inline constexpr Meaning PREBASE_ROW = meaning([](Type t) -> std::uint8_t { return within(t, T_E, T_AI) ? EMPTY_ROW : 0; });
// What the steps take instead, each a bit, besides untrusted bytes: a sign
// before its consonant unless a consonant follows (1), o before the lla
// glyph (2), Bamini's aa glyph before a sign that makes it ra (4), its u
// sign before the stroke (8).
inline constexpr Meaning REFUSED_HERE = meaning([](Type t) -> std::uint8_t {
    return within(t, T_E, T_AI) ? 1 : t == T_O ? 2 : t == T_AA_OR_RA ? 4 : t == T_U_SIGN ? 8 : 0;
});
// The bits of REFUSED_HERE that the byte after lets pass.
inline constexpr Meaning PASSED_AFTER = meaning([](Type t) -> std::uint8_t {
    return static_cast<std::uint8_t>((within(t, T_CONSONANT, T_LLA) ? 1 : 0) | (t == T_LLA ? 0 : 2) | (t == T_RA_SIGN ? 0 : 4) |
                                     (t == T_STROKE ? 0 : 8));
});
// A second part joined to the consonant before (the and of PART, JOINS,
// CONSONANT_MASK and LLA_FREE around it, 1 .. 3) writes nothing.
inline constexpr Meaning JOINED_ROW = blocks::meaning([](std::uint8_t joined) -> std::uint8_t { return joined != 0 ? EMPTY_ROW : 0; });
// Bamini's u forms and stroke: the u form lengthened by the stroke after it,
// the stroke after a u form nothing.  The rows come from the tables
// themselves, so that no constant row is kept in a register.
inline constexpr Meaning U_FORM_MASK = meaning([](Type t) -> std::uint8_t { return t == T_U_FORM ? 0xFF : 0; });
inline constexpr Meaning U_FORM_ROW = meaning([](Type t) -> std::uint8_t { return t == T_U_FORM ? LENGTHENED_ROW : 0; });
inline constexpr Meaning STROKE_MASK = meaning([](Type t) -> std::uint8_t { return t == T_STROKE ? 0xFF : 0; });
inline constexpr Meaning STROKE_ROW = meaning([](Type t) -> std::uint8_t { return t == T_STROKE ? EMPTY_ROW : 0; });

// The same rules for one byte, p[i], once the blocks have stopped before it:
// whether the block before wrote it already, joined to the byte before.
template <Encoding E>
bool joined_by_block(const std::uint8_t* p, std::size_t i) noexcept {
    static constexpr const Tables& T = TABLES[static_cast<int>(E)];
    const Type here = T.type[p[i]], before = T.type[p[i - 1]], before2 = T.type[p[i - 2]], after = T.type[p[i + 1]];
    if (here == T_STROKE) return before == T_U_FORM;
    if (!within(before, T_CONSONANT, T_LLA)) return false;
    const std::uint8_t joined = PART.by_type[here] & JOINS.by_type[before2] & LLA_FREE.by_type[after];
    return joined != 0;
}

// Converts blocks of BLOCK bytes from p[i] on (i >= 2, so that the two bytes
// before are at hand) while a block's length of bytes follows the block and
// `w` has BLOCK_ROOM before `end`.  Each byte's entry is chosen by its
// neighbours alone, so a unit (sign, consonant, joined sign) may straddle two
// blocks; the caller settles one cut at the end.  Stops before a block with
// anything that the steps take instead.  Returns where it stopped.
template <Encoding E>
KAVIRON_BLOCK_BODY std::size_t convert_blocks_body(const std::uint8_t* p, std::size_t i, std::size_t n, std::uint8_t*& w,
                                         const std::uint8_t* end) noexcept {
    static constexpr const std::array<Chars, ROWS * 256>& CHARS = BLOCK_CHARS[static_cast<int>(E)];
    const __m128i consonant = table(CONSONANT_MASK), sign_row = table(SIGN_ROW), joins = table(JOINS), part = table(PART),
                  lla_free = table(LLA_FREE), prebase_row = table(PREBASE_ROW), refused = table(REFUSED_HERE),
                  passed = table(PASSED_AFTER), zero = _mm_setzero_si128(), joined_row = table(JOINED_ROW);
    // The types of p[i - 2] .. p[i + 13], then of the 16 bytes after, each
    // found once: what one block looks ahead at, the next one starts with.
    __m128i low = n - i >= 2 * BLOCK ? blocks::types_of<TYPES<E>>(p + i - 2) : zero;
    while (n - i >= 2 * BLOCK && static_cast<std::size_t>(end - w) >= BLOCK_ROOM) {
        const __m128i high = blocks::types_of<TYPES<E>>(p + i + BLOCK - 2);
        const __m128i before2 = low, before = _mm_alignr_epi8(high, low, 1), here = _mm_alignr_epi8(high, low, 2),
                      after = _mm_alignr_epi8(high, low, 3), after2 = _mm_alignr_epi8(high, low, 4);
        const __m128i refuse =
            _mm_or_si128(_mm_andnot_si128(look(passed, after), look(refused, here)), blocks::refused_of<TYPES<E>>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(refuse, zero)) != 0xFFFF) break;

        // A consonant after a sign takes the sign's row, and one more for a
        // second part of the sign after it.
        const __m128i second = _mm_and_si128(_mm_and_si128(look(part, after), look(joins, before)), look(lla_free, after2));
        const __m128i takes_sign = _mm_and_si128(look(consonant, here), _mm_add_epi8(look(sign_row, before), second));
        // Nothing from a sign before its consonant, nor from a second part
        // joined to the consonant before.
        const __m128i joined = _mm_and_si128(_mm_and_si128(look(part, here), look(joins, before2)),
                                             _mm_and_si128(look(consonant, before), look(lla_free, after)));
        __m128i row = _mm_or_si128(_mm_or_si128(takes_sign, look(prebase_row, here)), look(joined_row, joined));
        if constexpr (E == Encoding::Bamini) {
            // A u form and the stroke after it: the u form lengthened, the stroke nothing.
            row = _mm_or_si128(row, _mm_and_si128(look(table(STROKE_ROW), here), look(table(U_FORM_MASK), before)));
            row = _mm_or_si128(row, _mm_and_si128(look(table(U_FORM_ROW), here), look(table(STROKE_MASK), after)));
        }

        const __m128i byte = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Each entry's offset in bytes, (row * 256 + byte) * 16, fits 16 bits.
        alignas(16) std::uint16_t offset[BLOCK];
        blocks::offsets<4>(byte, row, offset);
        // Copied through a local pointer: the bytes copied could alias `w` itself.
        w = blocks::copy_entries(CHARS.data(), offset, BLOCK, w);
        i += BLOCK;
        low = high;
    }
    return i;
}

#endif

template <Encoding E>
Progress convert(LegacyUnicodeState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    static constexpr const Tables& T = TABLES[static_cast<int>(E)];
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::uint8_t* w = out.data();
    std::uint8_t* const end = out.data() + out.size();
    std::size_t i = 0;
    // Consonant bytes from here on were read on their own, so a sign right
    // after one may join it; before, the last was (s.free_consonant).
    std::size_t free_from = 0;
    auto free_consonant_before = [&](std::size_t k) {
        return k == 0 ? s.free_consonant : k - 1 >= free_from && T.consonant[p[k - 1]];
    };
    // The byte at i + k, or -1 past the end of the text.
    auto at = [&](std::size_t k) { return i + k < n ? int{p[i + k]} : -1; };
    auto is = [&](const std::array<bool, 256>& set, int b) { return b >= 0 && set[b]; };
    // The aa sign at i + k: Bamini's aa glyph only when it is not ra.
    auto aa_at = [&](std::size_t k) {
        const int b = at(k);
        return is(T.aa, b) || (b >= 0 && T.kind[b] == AA_OR_RA && !is(T.makes_ra, at(k + 1)));
    };
#if KAVIRON_LEGACY_BLOCKS
    // Blocks are tried again from here on: past the block the steps took.
    std::size_t blocks_from = blocks::level() != blocks::Level::None ? 2 : n;
#endif
    while (i < n) {
        std::size_t room = static_cast<std::size_t>(end - w);
        if (room < RULE_ROOM + MOST) break;
#if KAVIRON_LEGACY_BLOCKS
        if (i >= blocks_from) {
            const std::size_t from = i;
            i = blocks::run_body<convert_blocks_body<E>>(p, i, n, w, end);
            if (i > from) {
                // The last block may have cut a unit: a sign before its
                // consonant wrote nothing, so the steps take it again; a
                // sign already joined to the byte before is passed over.
                if (within(T.type[p[i - 1]], T_E, T_AI) && within(T.type[p[i]], T_CONSONANT, T_LLA)) {
                    --i;
                } else if (joined_by_block<E>(p, i)) {
                    ++i;
                }
                const bool took_sign = within(T.type[p[i - 2]], T_E, T_AI);
                free_from = took_sign ? i : i - 1;
                room = static_cast<std::size_t>(end - w);
                if (room < RULE_ROOM + MOST) break;
            }
            blocks_from = i + BLOCK;
        }
#endif
        // Runs of bytes that need no rule, as many as surely fit.
        std::size_t stop = i + std::min(n - i, (room - RULE_ROOM) / MOST);
#if KAVIRON_LEGACY_BLOCKS
        stop = std::min(stop, blocks_from);
#endif
        while (i < stop && T.kind[p[i]] == PLAIN) put(w, T.chars[p[i++]]);
        if (i == stop) continue;
        // A byte of a rule; the rules look up to AHEAD bytes ahead.
        if (i + AHEAD >= n && !last) break;
        const std::uint8_t c = p[i];
        switch (T.kind[c]) {
            case PREBASE: {
                const int next = at(1);
                const bool ra = next >= 0 && T.kind[next] == AA_OR_RA && is(T.makes_ra, at(2));
                if (!is(T.consonant, next) && !ra) {
                    put(w, T.chars[c]);  // no consonant takes it: it stands alone
                    ++i;
                    break;
                }
                put(w, ra ? T.ra : T.chars[next]);
                const int sign = legacy::BYTE_CODES[static_cast<int>(E)][c].vowel - 't';
                std::memcpy(w, T.sign_bytes[sign], 3);
                w += 3;
                i += 2;
                if (sign != 2 && aa_at(0)) {
                    w[-1] = sign == 0 ? 0x8A : 0x8B;  // o, oo
                    ++i;
                } else if (sign == 0 && is(T.lla, at(0)) && !is(T.takes_consonant, at(1))) {
                    w[-1] = 0x8C;  // au
                    ++i;
                }
                free_from = i;
                break;
            }
            case VOWEL_O:
                if (is(T.lla, at(1)) && !is(T.takes_consonant, at(2))) {
                    put(w, T.au);
                    i += 2;
                } else {
                    put(w, T.chars[c]);
                    ++i;
                }
                break;
            case AA_OR_RA:
                put(w, is(T.makes_ra, at(1)) ? T.ra : T.chars[c]);
                ++i;
                break;
            case U_FORM:
                if (is(T.stroke, at(1))) {
                    put(w, T.lengthened[c]);
                    i += 2;
                } else {
                    put(w, T.chars[c]);
                    ++i;
                }
                break;
            case U_SIGN:
                if (free_consonant_before(i) && is(T.stroke, at(1))) {
                    put(w, T.uu_sign);
                    i += 2;
                } else {
                    put(w, T.chars[c]);
                    ++i;
                }
                break;
            case UNTRUSTED:
                s.untrusted.note(s.offset + i, c);
                put(w, T.chars[c]);
                ++i;
                break;
            case PLAIN:
                break;
        }
    }
    s.free_consonant = free_consonant_before(i);
    s.offset += i;
    return {i, static_cast<std::size_t>(w - out.data())};
}

}  // namespace

Progress convert_legacy_to_unicode(LegacyUnicodeState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    switch (legacy::encoding_of(s.format)) {
        case Encoding::Tam: return convert<Encoding::Tam>(s, in, out, last);
        case Encoding::Tab: return convert<Encoding::Tab>(s, in, out, last);
        case Encoding::Bamini: return convert<Encoding::Bamini>(s, in, out, last);
    }
    return {};
}

std::size_t finish(LegacyUnicodeState& s, MutableByteSpan) noexcept {
    s.free_consonant = false;
    return 0;
}

std::size_t convert_legacy_to_unicode(ByteSpan in, MutableByteSpan out, FormatCode format) noexcept {
    LegacyUnicodeState fresh;
    fresh.format = format;
    return convert_whole(fresh, in, out,
                         [](LegacyUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_legacy_to_unicode(s, i, o, l); },
                         [](LegacyUnicodeState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
