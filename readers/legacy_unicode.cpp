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
// Where SSE2 is at hand, most text goes through in blocks of 16 bytes, each
// byte's output chosen by its class and the classes of the two bytes on
// either side; a block with anything rarer (a sign that no consonant
// follows, an untrusted byte, Bamini's ra before a sign or stroke after a
// lone u sign) goes through the byte-by-byte steps.
#include "readers/legacy_unicode.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/utf8.h"
#include "readers/legacy/codes.h"

namespace kaviron {
namespace {

using legacy::Act;
using legacy::ByteCode;
using legacy::Encoding;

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

// What the blocks know of a byte.  An untrusted byte is CONSONANT | PREBASE,
// which no other byte is.
enum Class : std::uint8_t {
    CONSONANT = 1, PREBASE_SIGN = 2, E_SIGN = 4, EE_SIGN = 8, AA_SIGN = 16, LLA = 32, LETTER_O = 64, TAKES = 128,
};
enum Class2 : std::uint8_t { AA_OR_RA_GLYPH = 1, RA_SIGN = 2, STROKE = 4, U_FORM_GLYPH = 8, U_SIGN_GLYPH = 16 };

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
    std::array<std::uint8_t, 256> cls{};  // Class bits, for the blocks
    std::array<std::uint8_t, 256> cls2{}; // Class2 bits (Bamini)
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
        std::uint8_t k = 0;
        if (t.consonant[b] || x.act == Act::Untrusted) k |= CONSONANT;
        if (x.act == Act::Prebase || x.act == Act::Untrusted) k |= PREBASE_SIGN;
        if (x.act == Act::Prebase && x.vowel == 't') k |= E_SIGN;
        if (x.act == Act::Prebase && x.vowel == 'u') k |= EE_SIGN;
        if (t.aa[b] || x.act == Act::AaOrRa) k |= AA_SIGN;
        if (t.lla[b]) k |= LLA;
        if (x.act == Act::Letter && x.code == 'w') k |= LETTER_O;
        if (t.takes_consonant[b]) k |= TAKES;
        t.cls[b] = k;
        t.cls2[b] = static_cast<std::uint8_t>((x.act == Act::AaOrRa ? AA_OR_RA_GLYPH : 0) | (t.makes_ra[b] ? RA_SIGN : 0) |
                                              (t.stroke[b] ? STROKE : 0));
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
        if (t.kind[b] == U_FORM) t.cls2[b] |= U_FORM_GLYPH;
        if (t.kind[b] == U_SIGN) t.cls2[b] |= U_SIGN_GLYPH;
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

#if defined(__SSE2__)

// The blocks.  Each byte of a block writes one entry of BLOCK_CHARS, at
// BLOCK_CHARS[row * 256 + byte]: row 0 is the byte's own text; rows 1 .. 9
// are a consonant with the e, ee or ai sign drawn before it (1 + 3 * sign),
// plus 1 when an aa sign follows the consonant and 2 when the lla glyph
// does as au's mark; the others are nothing (a sign before its consonant,
// an aa sign or lla joined to it), a u form lengthened by the stroke after
// it, and au for the vowel o with the lla glyph.
inline constexpr std::size_t BLOCK = 16;
inline constexpr std::uint8_t EMPTY_ROW = 10, LENGTHENED_ROW = 11, AU_ROW = 12, ROWS = 13;

consteval std::array<Chars, ROWS * 256> make_block_chars(Encoding e) {
    const Tables t = make_tables(e);
    std::array<Chars, ROWS * 256> c{};
    for (int b = 0; b < 256; ++b) {
        c[b] = t.chars[b];
        c[LENGTHENED_ROW * 256 + b] = t.kind[b] == U_FORM ? t.lengthened[b] : t.chars[b];
        c[AU_ROW * 256 + b] = t.au;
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

inline __m128i load(const std::uint8_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i bytes_of(std::uint8_t b) noexcept { return _mm_set1_epi8(static_cast<char>(b)); }
// 0xFF where x has every bit of `bits`.
inline __m128i has(__m128i x, std::uint8_t bits) noexcept {
    return _mm_cmpeq_epi8(_mm_and_si128(x, bytes_of(bits)), bytes_of(bits));
}
inline __m128i both(__m128i a, __m128i b) noexcept { return _mm_and_si128(a, b); }
inline __m128i either(__m128i a, __m128i b) noexcept { return _mm_or_si128(a, b); }
inline __m128i but_not(__m128i a, __m128i b) noexcept { return _mm_andnot_si128(b, a); }

// A consonant and a prebase sign; an untrusted byte, which has both bits, is neither.
inline __m128i consonant_in(__m128i x) noexcept { return but_not(has(x, CONSONANT), has(x, PREBASE_SIGN)); }
inline __m128i prebase_in(__m128i x) noexcept { return but_not(has(x, PREBASE_SIGN), has(x, CONSONANT)); }

// The same rules for one byte, p[i], once the blocks have stopped before it:
// whether the block before wrote it already, joined to the consonant before.
template <Encoding E>
bool joined_by_block(const std::uint8_t* p, std::size_t i) noexcept {
    static constexpr const Tables& T = TABLES[static_cast<int>(E)];
    const std::uint8_t c = T.cls[p[i]], before = T.cls[p[i - 1]], before2 = T.cls[p[i - 2]], after = T.cls[p[i + 1]];
    const bool consonant_before = (before & (CONSONANT | PREBASE_SIGN)) == CONSONANT;
    const bool ra = (T.cls2[p[i]] & AA_OR_RA_GLYPH) && (T.cls2[p[i + 1]] & RA_SIGN);
    if ((c & AA_SIGN) && !ra && consonant_before && (before2 & (E_SIGN | EE_SIGN))) return true;
    if ((c & LLA) && !(after & TAKES) && ((consonant_before && (before2 & E_SIGN)) || (before & LETTER_O))) return true;
    return (T.cls2[p[i]] & STROKE) && (T.cls2[p[i - 1]] & U_FORM_GLYPH);
}

// Converts blocks of BLOCK bytes from p[i] on (i >= 2, so that the two bytes
// before are at hand) while two bytes follow the block and `w` has
// BLOCK_ROOM before `end`.  Each byte's entry is chosen by its neighbours
// alone, so a unit (sign, consonant, joined sign) may straddle two blocks;
// the caller settles one cut at the end.  Returns where it stopped.
template <Encoding E>
std::size_t convert_blocks(const std::uint8_t* p, std::size_t i, std::size_t n, std::uint8_t*& w,
                           const std::uint8_t* end) noexcept {
    static constexpr const Tables& T = TABLES[static_cast<int>(E)];
    static constexpr const std::array<Chars, ROWS * 256>& CHARS = BLOCK_CHARS[static_cast<int>(E)];
    static constexpr bool BAMINI = E == Encoding::Bamini;
    alignas(16) std::uint8_t cls[BLOCK + 4];
    alignas(16) std::uint8_t cls2[BLOCK + 4];
    while (n - i > BLOCK + 1 && static_cast<std::size_t>(end - w) >= BLOCK_ROOM) {
        for (std::size_t k = 0; k < BLOCK + 4; ++k) cls[k] = T.cls[p[i - 2 + k]];
        const __m128i before2 = load(cls), before = load(cls + 1), here = load(cls + 2), after = load(cls + 3),
                      after2 = load(cls + 4);
        const __m128i prebase_here = prebase_in(here), consonant_here = consonant_in(here);
        const __m128i consonant_after = consonant_in(after), consonant_before = consonant_in(before);
        __m128i refuse = either(both(has(here, CONSONANT), has(here, PREBASE_SIGN)), but_not(prebase_here, consonant_after));
        __m128i not_ra_after = _mm_set1_epi8(-1), lengthened = _mm_setzero_si128(), stroke_joined = _mm_setzero_si128();
        if constexpr (BAMINI) {
            for (std::size_t k = 0; k < BLOCK + 4; ++k) cls2[k] = T.cls2[p[i - 2 + k]];
            const __m128i before_2 = load(cls2 + 1), here_2 = load(cls2 + 2), after_2 = load(cls2 + 3), after2_2 = load(cls2 + 4);
            refuse = either(refuse, either(both(has(here_2, U_SIGN_GLYPH), has(after_2, STROKE)),
                                           both(has(here_2, AA_OR_RA_GLYPH), has(after_2, RA_SIGN))));
            not_ra_after = _mm_xor_si128(both(has(after_2, AA_OR_RA_GLYPH), has(after2_2, RA_SIGN)), _mm_set1_epi8(-1));
            lengthened = both(has(here_2, U_FORM_GLYPH), has(after_2, STROKE));
            stroke_joined = both(has(here_2, STROKE), has(before_2, U_FORM_GLYPH));
        }
        if (_mm_movemask_epi8(refuse) != 0) break;

        // A consonant after a sign takes the sign's row.
        const __m128i prebase_before = prebase_in(before);
        const __m128i e_before = has(before, E_SIGN), ee_before = has(before, EE_SIGN);
        const __m128i ai_before = but_not(prebase_before, either(e_before, ee_before));
        const __m128i aa_joins = both(both(has(after, AA_SIGN), not_ra_after), _mm_xor_si128(ai_before, _mm_set1_epi8(-1)));
        const __m128i lla_joins = but_not(both(has(after, LLA), e_before), has(after2, TAKES));
        const __m128i sign_row = _mm_add_epi8(
            _mm_add_epi8(bytes_of(1), either(both(ee_before, bytes_of(3)), both(ai_before, bytes_of(6)))),
            either(both(aa_joins, bytes_of(1)), both(lla_joins, bytes_of(2))));
        const __m128i takes_sign = both(consonant_here, prebase_before);
        // Nothing from a sign before its consonant, nor from an aa sign or
        // lla glyph joined to the consonant before, nor from a stroke
        // joined to the u form before.
        const __m128i e_or_ee_before2 = either(has(before2, E_SIGN), has(before2, EE_SIGN));
        const __m128i lla_free = but_not(has(here, LLA), has(after, TAKES));
        const __m128i empty = either(
            either(prebase_here, both(both(has(here, AA_SIGN), consonant_before), e_or_ee_before2)),
            either(both(lla_free, either(both(consonant_before, has(before2, E_SIGN)), has(before, LETTER_O))), stroke_joined));
        const __m128i au = but_not(both(has(here, LETTER_O), has(after, LLA)), has(after2, TAKES));
        const __m128i row = either(either(both(takes_sign, sign_row), both(empty, bytes_of(EMPTY_ROW))),
                                   either(both(au, bytes_of(AU_ROW)), both(lengthened, bytes_of(LENGTHENED_ROW))));

        const __m128i byte = load(p + i);
        alignas(16) std::uint16_t entry[BLOCK];
        _mm_store_si128(reinterpret_cast<__m128i*>(entry), _mm_unpacklo_epi8(byte, row));
        _mm_store_si128(reinterpret_cast<__m128i*>(entry + 8), _mm_unpackhi_epi8(byte, row));
        for (std::size_t k = 0; k < BLOCK; ++k) {
            const Chars& c = CHARS[entry[k]];
            std::memcpy(w, &c, sizeof c);
            w += c.size;
        }
        i += BLOCK;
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
            i = convert_blocks<E>(p, i, n, w, end);
            if (i > from) {
                // The last block may have cut a unit: a sign before its
                // consonant wrote nothing, so the steps take it again; a
                // sign already joined to the byte before is passed over.
                if ((T.cls[p[i - 1]] & (CONSONANT | PREBASE_SIGN)) == PREBASE_SIGN &&
                    (T.cls[p[i]] & (CONSONANT | PREBASE_SIGN)) == CONSONANT) {
                    --i;
                } else if (joined_by_block<E>(p, i)) {
                    ++i;
                }
                const bool took_sign = (T.cls[p[i - 2]] & (CONSONANT | PREBASE_SIGN)) == PREBASE_SIGN;
                free_from = took_sign ? i : i - 1;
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
