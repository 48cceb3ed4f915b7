// Mylai, glyph-font, typewriter and C-DAC text straight to UTF-8, for a
// Unicode target.
//
// Most bytes write one fixed UTF-8 text, chosen by the byte and the types of
// the two bytes on either side: a consonant its letter (its inherent a
// writes nothing), a sign drawn after the consonant its vowel sign, so that
// the reader's taking back of the a costs nothing here; a sign drawn before
// the consonant (e, ee, ai) nothing, and the consonant after it the letter
// with that sign, made o, oo or au by an aa sign or an lla glyph after it,
// which then write nothing; a u form lengthened by a uu sign after it (or,
// in Mylai, by the hook before it).  Everything rarer (a sign that joins no
// consonant, two signs on one consonant, o before lla, bytes the Unicode
// writer treats as switches or commands, bytes that write nothing) goes
// through the reader and the Unicode writer themselves, from the last place
// where the text starts afresh: a byte that looks at nothing before it,
// after nothing that waits for it.  The same text as read_font_encoding then
// write_unicode; the tests hold them to it.
//
// Where the processor has SSSE3, the one pass takes blocks of 16 bytes, the
// types of a block found by byte shuffles; elsewhere, and around the blocks,
// it goes byte by byte by the same rules.
#include "conversion/font_unicode.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>

#include "conversion/waiting_codes.h"
#include "core/legacy/letters.h"
#include "core/letter_code.h"
#include "core/utf8.h"
#include "readers/font_charts.h"
#include "readers/legacy/blocks.h"

namespace kaviron {
namespace {

#if KAVIRON_LEGACY_BLOCKS
namespace blocks = legacy::blocks;
using blocks::Meaning;
#else
struct alignas(16) Meaning {
    std::uint8_t by_type[16];
};
#endif

// A whole entry is copied at once; `size` bytes of it count.
struct alignas(16) Chars {
    std::uint8_t bytes[15];
    std::uint8_t size;
};

constexpr void append(Chars& c, char32_t cp) {
    std::uint8_t b[4];
    const std::size_t n = utf8::encode(cp, b);
    for (std::size_t k = 0; k < n; ++k) c.bytes[c.size++] = b[k];
}

// What write_unicode writes for letter code in Tamil mode: a consonant's
// letter, a vowel's sign after it, and a code standing alone.
constexpr void append_consonant(Chars& c, LetterCode k) {
    if (k == 'X') {  // ksha: ka, pulli, ssa
        append(c, legacy::CONSONANT_CHARS[0]);
        append(c, legacy::PULLI_CHAR);
        append(c, legacy::CONSONANT_CHARS['T' - FIRST_CONSONANT]);
    } else {
        append(c, legacy::CONSONANT_CHARS[k - FIRST_CONSONANT]);
    }
}

constexpr void append_sign(Chars& c, LetterCode v) {
    if (v != FIRST_VOWEL) append(c, legacy::VOWEL_CHARS[v - FIRST_VOWEL][1]);
}

consteval void append_code(Chars& c, LetterCode x) {
    if (x >= FIRST_VOWEL && x <= PULLI) {
        append(c, legacy::VOWEL_CHARS[x - FIRST_VOWEL][0]);
    } else if (x == 'Y' || x == 'Z' || (x >= 'a' && x <= 'm')) {
        append(c, utf8::REPLACEMENT);  // a glyph code: no character of its own
    } else if (x < 0x80) {
        c.bytes[c.size++] = x;
    } else if (x >= FIRST_DIGIT && x <= FIRST_DIGIT + 9) {
        append(c, 0x0BE6 + (x - FIRST_DIGIT));
    } else if (x == PILLAIYAR_SUZHI) {
        append(c, 0x0B89);
    } else if (x == SRI) {
        for (char32_t cp : {0x0BB8, 0x0BCD, 0x0BB0, 0x0BC0}) append(c, cp);
    } else if (x >= OLD_NNAA && x <= OLD_NAA) {
        append(c, x == OLD_NNAA ? 0x0BA3 : x == OLD_RRAA ? 0x0BB1 : 0x0BA9);
        append(c, 0x0BBE);
    } else {
        for (const auto& s : legacy::SIGN_CODE_CHARS)
            if (s.code == x) return append(c, s.ch);
        append(c, utf8::windows_1252(x));
    }
}

// What the one pass knows of a byte, numbered as the rule tables below read
// them.  A byte of no type (REFUSED) always goes through the reader.
enum Type : std::uint8_t {
    T_PLAIN,      // its own text whatever is around it
    T_E, T_EE, T_AI,  // a sign drawn before its consonant
    T_CONSONANT,  // with its inherent a
    T_LLA,        // lla, also au's length mark
    T_O,          // the vowel o: an lla after it may be au's mark
    T_SYLLABLE,   // a consonant with its vowel, in one byte
    T_U_FORM,     // a consonant with u, which a uu sign after it lengthens
    T_SIGN,       // a sign drawn after its consonant: i, ii, u or the pulli
    T_UU_SIGN,
    T_AA,
    T_HOOK,       // Mylai's hook before a u form, which lengthens it
};
inline constexpr std::uint8_t REFUSED = 0xFF;
#if KAVIRON_LEGACY_BLOCKS
static_assert(REFUSED == blocks::REFUSED);
#endif

// The entries, at CHARS[row * 256 + byte]: row 0 is the byte's own text;
// rows 1 .. 9 a consonant with the e, ee or ai sign drawn before it (1 + 3 *
// sign), plus 1 when an aa sign follows (o, oo) and 2 when an lla glyph does
// (au); row 10 is nothing (a sign before its consonant, a second part joined
// to it, a uu sign lengthening the u form before it); row 11 a u form
// lengthened.
inline constexpr std::uint8_t EMPTY_ROW = 10, LENGTHENED_ROW = 11, ROWS = 12;
inline constexpr std::uint8_t NO_ROW = 0xFF;  // the byte goes through the reader

struct Tables {
    std::array<std::uint8_t, 256> type{};
    std::array<Chars, ROWS * 256> chars{};
    std::size_t most = 0;  // the longest entry
};

consteval std::uint8_t type_of(std::uint8_t b, font::Codes c, FormatCode format) {
    if (format == FMT_GLYPH && font::is_latin(b)) return T_PLAIN;  // Latin text: each byte as it is
    if (format == FMT_MYLAI && b == font::MYLAI_UU_HOOK) return T_HOOK;
    const auto [f, s] = c;
    if (f == 0 && s == 0) return REFUSED;  // writes nothing: what follows may reach past it
    if (f == 0) {
        if (s == 'o') return T_AA;
        if (s == 's') return T_UU_SIGN;
        if (s == 'p' || s == 'q' || s == 'r' || s == 'z') return T_SIGN;
        if (s == 't') return T_E;
        if (s == 'u') return T_EE;
        if (s == 'v') return T_AI;
        return T_PLAIN;  // a bare sign that joins nothing: written as it is
    }
    // Switches and commands change how the writer reads what follows.
    if ((f >= TAMIL_ON && f <= CMD_GRANTHAM) || f == BACKSLASH || f == UNDERSCORE) return REFUSED;
    if (!is_consonant(f)) return s != 0 ? REFUSED : f == 'w' ? std::uint8_t{T_O} : std::uint8_t{T_PLAIN};
    if (s == 'n') return f == 'P' ? T_LLA : T_CONSONANT;
    if (s == 'r') return T_U_FORM;
    if (s == 'o' || s == 'p' || s == 'q' || s == 's' || s == 'z') return T_SYLLABLE;
    return REFUSED;  // a consonant alone, or with a vowel no chart gives it
}

consteval Tables make_tables(FormatCode format) {
    Tables t;
    const font::CodeChart& chart = font::chart_of(format);
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const auto [f, s] = chart[b];
        const std::uint8_t type = type_of(byte, chart[b], format);
        t.type[b] = type;
        Chars own{};
        switch (type) {
            case T_PLAIN:
                if (format == FMT_GLYPH && font::is_latin(byte)) own.bytes[own.size++] = byte;
                else append_code(own, f != 0 ? f : s);
                break;
            case T_O: append_code(own, f); break;
            case T_CONSONANT:
            case T_LLA: append_consonant(own, f); break;
            case T_SYLLABLE:
            case T_U_FORM:
                append_consonant(own, f);
                append_sign(own, s);
                break;
            case T_E:
            case T_EE:
            case T_AI:
            case T_SIGN:
            case T_UU_SIGN:
            case T_AA: append_sign(own, s); break;
            default: break;
        }
        t.chars[b] = own;
        if (type == T_U_FORM) {
            if (format == FMT_MYLAI && (b < 0x20 || b > 0x7F)) throw "a Mylai u form the hook cannot reach";
            Chars longer{};
            append_consonant(longer, f);
            append_sign(longer, 's');
            t.chars[LENGTHENED_ROW * 256 + b] = longer;
        }
        if (type != T_CONSONANT && type != T_LLA) continue;
        constexpr LetterCode VOWELS[3][3] = {{'t', 'w', 'y'}, {'u', 'x', 'u'}, {'v', 'v', 'v'}};
        for (int sign = 0; sign < 3; ++sign) {
            for (int joiner = 0; joiner < 3; ++joiner) {
                Chars x{};
                append_consonant(x, f);
                append_sign(x, VOWELS[sign][joiner]);
                t.chars[(1 + 3 * sign + joiner) * 256 + b] = x;
            }
        }
    }
    for (const Chars& c : t.chars) t.most = std::max<std::size_t>(t.most, c.size);
    if (t.most > 12) throw "an entry longer than twelve bytes";
    return t;
}

inline constexpr Tables MYLAI_TABLES = make_tables(FMT_MYLAI);
inline constexpr Tables GLYPH_TABLES = make_tables(FMT_GLYPH);
inline constexpr Tables TYPEWRITER_TABLES = make_tables(FMT_TYPEWRITER);
inline constexpr Tables CDAC_TABLES = make_tables(FMT_CDAC);

template <FormatCode F>
inline constexpr const Tables& TABLES = F == FMT_MYLAI        ? MYLAI_TABLES
                                        : F == FMT_GLYPH      ? GLYPH_TABLES
                                        : F == FMT_TYPEWRITER ? TYPEWRITER_TABLES
                                                              : CDAC_TABLES;

// The rules, as tables by type: what a type means in one place around a
// byte.  The blocks apply each to 16 bytes at once by a byte shuffle, the
// lane-by-lane loop by indexing; both go by the same formulas.
template <class Of>
consteval Meaning meaning(Of of) {
    Meaning m{};
    for (int t = 0; t < 16; ++t) m.by_type[t] = static_cast<std::uint8_t>(of(t));
    return m;
}

constexpr bool consonant_type(int t) { return t == T_CONSONANT || t == T_LLA; }
constexpr bool prebase_type(int t) { return t == T_E || t == T_EE || t == T_AI; }

// 0xFF for a consonant (lla included).
inline constexpr Meaning CONSONANT_MASK = meaning([](int t) { return consonant_type(t) ? 0xFF : 0; });
// Before a consonant: the first of its three rows, 1 + 3 * sign.
inline constexpr Meaning SIGN_ROW = meaning([](int t) { return t == T_E ? 1 : t == T_EE ? 4 : t == T_AI ? 7 : 0; });
// Before a consonant, or two before a joined part: the second parts the
// sign takes, 1 the aa sign (o, oo), 2 the lla glyph (au).
inline constexpr Meaning JOINS = meaning([](int t) { return t == T_E ? 3 : t == T_EE ? 1 : 0; });
// A second part: 1 the aa sign, 2 the lla glyph.
inline constexpr Meaning PART = meaning([](int t) { return t == T_AA ? 1 : t == T_LLA ? 2 : 0; });
// After the lla glyph: a sign after it makes it a letter of its own.
inline constexpr Meaning LLA_FREE = meaning([](int t) { return t == T_SIGN || t == T_UU_SIGN || t == T_AA ? 0xFD : 0xFF; });
// A sign before its consonant writes nothing, nor does a joined part.
inline constexpr Meaning PREBASE_ROW = meaning([](int t) { return prebase_type(t) ? EMPTY_ROW : 0; });
inline constexpr Meaning JOINED_ROW = meaning([](int joined) { return joined != 0 ? EMPTY_ROW : 0; });
// A u form lengthened by the uu sign after it (or the hook before it), the
// uu sign then writing nothing (as the hook always does).
inline constexpr Meaning U_FORM_MASK = meaning([](int t) { return t == T_U_FORM ? 0xFF : 0; });
inline constexpr Meaning UU_SIGN_MASK = meaning([](int t) { return t == T_UU_SIGN ? 0xFF : 0; });
inline constexpr Meaning HOOK_MASK = meaning([](int t) { return t == T_HOOK ? 0xFF : 0; });
inline constexpr Meaning U_FORM_ROW = meaning([](int t) { return t == T_U_FORM ? LENGTHENED_ROW : 0; });
inline constexpr Meaning UU_SIGN_ROW = meaning([](int t) { return t == T_UU_SIGN ? EMPTY_ROW : 0; });

// What goes through the reader instead, each a bit.  With the byte after: a
// sign before anything but a consonant (1), the hook before anything but a
// u form (2).
inline constexpr Meaning REFUSED_AFTER = meaning([](int t) { return prebase_type(t) ? 1 : t == T_HOOK ? 2 : 0; });
inline constexpr Meaning PASSED_AFTER = meaning([](int t) { return consonant_type(t) ? 1 : t == T_U_FORM ? 2 : 0; });
// With the byte before: a sign after anything but a consonant (1), a uu
// sign after anything but a consonant or a u form (2), lla after o (4).
inline constexpr Meaning REFUSED_BEFORE = meaning([](int t) {
    return t == T_SIGN || t == T_AA ? 1 : t == T_UU_SIGN ? 2 : t == T_LLA ? 4 : 0;
});
inline constexpr Meaning PASSED_BEFORE = meaning([](int t) {
    return consonant_type(t) ? 7 : t == T_U_FORM ? 6 : t == T_O ? 0 : 4;
});
// With the two bytes before: a sign other than aa after a consonant that
// took a sign drawn before it (1), aa after a consonant that took ai (2).
inline constexpr Meaning REFUSED_TWO = meaning([](int t) { return t == T_SIGN || t == T_UU_SIGN ? 1 : t == T_AA ? 2 : 0; });
inline constexpr Meaning REFUSING_BEFORE = meaning([](int t) { return consonant_type(t) ? 3 : 0; });
inline constexpr Meaning REFUSING_TWO = meaning([](int t) { return t == T_E || t == T_EE ? 1 : t == T_AI ? 3 : 0; });

// Where the text starts afresh: a byte that looks at nothing before it,
// after one that leaves nothing waiting for it.
inline constexpr Meaning STARTS = meaning([](int t) {
    return t == T_PLAIN || t == T_CONSONANT || t == T_O || t == T_SYLLABLE || t == T_U_FORM;
});
inline constexpr Meaning LEAVES_WAITING = meaning([](int t) { return prebase_type(t) || t == T_HOOK; });

template <FormatCode F>
constexpr bool has_hook() {
    return F == FMT_MYLAI;
}

// The type of p[x] as a neighbour: a refused byte counts as plain text (its
// own lane stops the one pass).
template <FormatCode F>
inline std::uint8_t neighbour(const std::uint8_t* p, std::size_t x) noexcept {
    const std::uint8_t t = TABLES<F>.type[p[x]];
    return t == REFUSED ? std::uint8_t{T_PLAIN} : t;
}

// The row of p[k], or NO_ROW when it goes through the reader.  Bytes before
// `from`, where the text started afresh, count as plain text; p[k + 2] must
// be there.
template <FormatCode F>
inline std::uint8_t row_at(const std::uint8_t* p, std::size_t k, std::size_t from) noexcept {
    const std::uint8_t here = TABLES<F>.type[p[k]];
    if (here == REFUSED) return NO_ROW;
    const std::uint8_t before = k > from ? neighbour<F>(p, k - 1) : std::uint8_t{T_PLAIN};
    const std::uint8_t before2 = k > from + 1 ? neighbour<F>(p, k - 2) : std::uint8_t{T_PLAIN};
    const std::uint8_t after = neighbour<F>(p, k + 1), after2 = neighbour<F>(p, k + 2);
    const unsigned refuse = (REFUSED_AFTER.by_type[here] & ~PASSED_AFTER.by_type[after]) |
                            (REFUSED_BEFORE.by_type[here] & ~PASSED_BEFORE.by_type[before]) |
                            (REFUSED_TWO.by_type[here] & REFUSING_BEFORE.by_type[before] & REFUSING_TWO.by_type[before2]);
    if (refuse != 0) return NO_ROW;
    const unsigned second = PART.by_type[after] & JOINS.by_type[before] & LLA_FREE.by_type[after2];
    const unsigned takes_sign = CONSONANT_MASK.by_type[here] & ((SIGN_ROW.by_type[before] + second) & 0xFF);
    const unsigned joined =
        PART.by_type[here] & JOINS.by_type[before2] & CONSONANT_MASK.by_type[before] & LLA_FREE.by_type[after];
    unsigned row = takes_sign | PREBASE_ROW.by_type[here] | JOINED_ROW.by_type[joined];
    row |= UU_SIGN_ROW.by_type[here] & U_FORM_MASK.by_type[before];
    row |= U_FORM_ROW.by_type[here] & (UU_SIGN_MASK.by_type[after] | HOOK_MASK.by_type[before]);
    return static_cast<std::uint8_t>(row);
}

// Whether the text starts afresh at p[k] (k > `from`, where it did too).
template <FormatCode F>
inline bool starts_afresh(const std::uint8_t* p, std::size_t k) noexcept {
    const std::uint8_t here = TABLES<F>.type[p[k]], before = TABLES<F>.type[p[k - 1]];
    return here != REFUSED && STARTS.by_type[here] && (before == REFUSED || !LEAVES_WAITING.by_type[before]);
}

inline void put(std::uint8_t*& w, const Chars& c) noexcept {
    std::memcpy(w, &c, sizeof(Chars));
    w += c.size;
}

#if KAVIRON_LEGACY_BLOCKS

using blocks::BLOCK;
using blocks::look;
using blocks::table;

template <FormatCode F>
inline constexpr blocks::TypeTable TYPES = TABLES<F>.type;

// A block writes at most `most` bytes a byte, and its last entry is copied whole.
template <FormatCode F>
inline constexpr std::size_t BLOCK_ROOM = BLOCK * TABLES<F>.most + sizeof(Chars);

// The same rules for blocks of BLOCK bytes from p[i] on (the two bytes
// before it read, and at `from` or after), while a block's length of bytes
// follows the block and `w` has BLOCK_ROOM before `end`.  Stops before a
// block with a byte that goes through the reader; returns where it stopped.
template <FormatCode F>
KAVIRON_BLOCK_BODY std::size_t run_blocks_body(const std::uint8_t* p, std::size_t i, std::size_t n, std::uint8_t*& w,
                                             const std::uint8_t* end) noexcept {
    static constexpr const std::array<Chars, ROWS * 256>& CHARS = TABLES<F>.chars;
    const __m128i consonant = table(CONSONANT_MASK), sign_row = table(SIGN_ROW), joins = table(JOINS),
                  part = table(PART), lla_free = table(LLA_FREE), prebase_row = table(PREBASE_ROW),
                  joined_row = table(JOINED_ROW), refused_after = table(REFUSED_AFTER),
                  passed_after = table(PASSED_AFTER), refused_before = table(REFUSED_BEFORE),
                  passed_before = table(PASSED_BEFORE), refused_two = table(REFUSED_TWO),
                  refusing_before = table(REFUSING_BEFORE), refusing_two = table(REFUSING_TWO),
                  zero = _mm_setzero_si128();
    // The types of p[i - 2] .. p[i + 13], then of the 16 bytes after.
    __m128i low = n - i >= 2 * BLOCK ? blocks::types_of<TYPES<F>>(p + i - 2) : zero;
    std::uint8_t* o = w;
    while (n - i >= 2 * BLOCK && static_cast<std::size_t>(end - o) >= BLOCK_ROOM<F>) {
        const __m128i high = blocks::types_of<TYPES<F>>(p + i + BLOCK - 2);
        const __m128i before2 = low, before = blocks::bytes_from<1>(low, high), here = blocks::bytes_from<2>(low, high),
                      after = blocks::bytes_from<3>(low, high), after2 = blocks::bytes_from<4>(low, high);
        const __m128i consonant_before = look(consonant, before);
        const __m128i refuse = _mm_or_si128(
            _mm_or_si128(_mm_andnot_si128(look(passed_after, after), look(refused_after, here)),
                         _mm_andnot_si128(look(passed_before, before), look(refused_before, here))),
            _mm_or_si128(_mm_and_si128(_mm_and_si128(look(refused_two, here), look(refusing_before, before)),
                                       look(refusing_two, before2)),
                         blocks::refused_of<TYPES<F>>(p + i)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(refuse, zero)) != 0xFFFF) break;

        // A consonant after a sign takes the sign's row, and one more for a
        // second part of the sign after it; a sign before its consonant, and
        // a second part joined to the consonant before, write nothing.
        const __m128i second = _mm_and_si128(_mm_and_si128(look(part, after), look(joins, before)), look(lla_free, after2));
        const __m128i takes_sign = _mm_and_si128(look(consonant, here), _mm_add_epi8(look(sign_row, before), second));
        const __m128i joined = _mm_and_si128(_mm_and_si128(look(part, here), look(joins, before2)),
                                             _mm_and_si128(consonant_before, look(lla_free, after)));
        __m128i row = _mm_or_si128(_mm_or_si128(takes_sign, look(prebase_row, here)), look(joined_row, joined));
        // A u form and the uu sign after it: the u form lengthened, the sign nothing.
        row = _mm_or_si128(row, _mm_and_si128(look(table(UU_SIGN_ROW), here), look(table(U_FORM_MASK), before)));
        __m128i lengthens = look(table(UU_SIGN_MASK), after);
        if constexpr (has_hook<F>()) lengthens = _mm_or_si128(lengthens, look(table(HOOK_MASK), before));
        row = _mm_or_si128(row, _mm_and_si128(look(table(U_FORM_ROW), here), lengthens));

        alignas(16) std::uint16_t offset[BLOCK];
        blocks::offsets<4>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), row, offset);
        o = blocks::copy_entries(CHARS.data(), offset, BLOCK, o);
        i += BLOCK;
        low = high;
    }
    w = o;
    return i;
}

#endif

// The one pass from p[from] on, where the text starts afresh, while room
// lasts and two bytes follow; stops before a byte that goes through the
// reader.  Returns where it stopped (`stop`) and the last place before it
// where the text starts afresh, with `w` back at what that place's bytes
// wrote: the reader and the writer go on from there.
template <FormatCode F>
std::size_t run_one_pass(const std::uint8_t* p, std::size_t from, std::size_t n, std::uint8_t*& w,
                         const std::uint8_t* end, std::size_t& stop) noexcept {
    static constexpr const std::array<Chars, ROWS * 256>& CHARS = TABLES<F>.chars;
    const std::size_t bytes_end = n - 2;  // each byte looks two bytes ahead
    std::size_t k = from;
    std::uint8_t* o = w;
    auto by_bytes = [&](std::size_t until) {
        while (k < until && static_cast<std::size_t>(end - o) >= sizeof(Chars)) {
            const std::uint8_t row = row_at<F>(p, k, from);
            if (row == NO_ROW) return false;
            put(o, CHARS[row * 256 + p[k]]);
            ++k;
        }
        return k == until;
    };
    // The first two bytes read what came before as plain text; the blocks
    // read the bytes before them.
    bool going = by_bytes(std::min(bytes_end, from + 2));
#if KAVIRON_LEGACY_BLOCKS
    if (going && blocks::level() != blocks::Level::None) k = blocks::run_body<run_blocks_body<F>>(p, k, n, o, end);
#endif
    if (going) by_bytes(bytes_end);
    stop = k;
    std::size_t at = k;
    while (at > from && !starts_afresh<F>(p, at)) --at;
    for (std::size_t x = at; x < k; ++x) o -= CHARS[row_at<F>(p, x, from) * 256 + p[x]].size;
    w = o;
    return at;
}

// Where the reader may stop for the text to start afresh there: in
// [first, last], before n, a byte that starts afresh after one that needs
// no look-ahead; `last` if there is none.
template <FormatCode F>
std::size_t next_stop(const std::uint8_t* p, std::size_t first, std::size_t last, std::size_t n) noexcept {
    for (std::size_t j = first; j <= last && j < n; ++j) {
        const std::uint8_t before = p[j - 1];
        if (TABLES<F>.type[before] == T_LLA || (F == FMT_GLYPH && font::is_latin_gap(before))) continue;
        if (starts_afresh<F>(p, j)) return j;
    }
    return last;
}

void start_steps(FontUnicodeState& s) noexcept {
    s.afresh = false;
    s.reader = FontEncodingState{};
    s.reader.format = s.format;
    s.writer = UnicodeWriterState{};
}

// Hands the text back to the one pass, if the reader and the writer hold
// nothing that what follows could change or that changes how they read it:
// the codes the reader keeps for taking back are written now.
template <FormatCode F>
void try_afresh(FontUnicodeState& s, std::uint8_t*& w, const std::uint8_t* end) noexcept {
    const FontEncodingState& r = s.reader;
    if (s.codes_size != 0 || r.pending_vowel != 0 || r.in_latin) return;
    if (F == FMT_MYLAI && r.previous_byte == font::MYLAI_UU_HOOK) return;
    UnicodeWriterState writer = s.writer;
    std::uint8_t text[128];
    const Progress q = write_unicode(writer, ByteSpan(r.held.bytes.data(), r.held.size), text, false);
    if (q.read != r.held.size || writer.roman || writer.in_command || writer.after_switch || writer.consonant != 0) return;
    if (static_cast<std::size_t>(end - w) < q.written) return;
    std::memcpy(w, text, q.written);
    w += q.written;
    s.afresh = true;
}

// The reader goes this far at most before the one pass is tried again.
inline constexpr std::size_t STEPS = 64;

template <FormatCode F>
Progress convert(FontUnicodeState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::uint8_t* w = out.data();
    std::uint8_t* const end = out.data() + out.size();
    if (!write_waiting_codes(s, w, end)) return {0, static_cast<std::size_t>(w - out.data())};
    std::size_t i = 0;
    if (s.read_ahead) {
        i = std::min<std::size_t>(1, n);
        s.read_ahead = false;
    }
    // The reader takes the text at least this far before the one pass is tried again.
    std::size_t past = i;
    while (i < n) {
        if (s.afresh) {
            if constexpr (F != 0) {
                if (n - i > 2) {
                    std::size_t stop = i;
                    i = run_one_pass<F>(p, i, n, w, end, stop);
                    past = stop + 1;
                }
            }
            start_steps(s);
        }
        const std::size_t j = F != 0 ? next_stop<F>(p, std::max(i + 1, past), std::min(n, i + STEPS), n) : n;
        std::uint8_t* codes = s.codes.data() + s.codes_size;
        const Progress r = read_font_encoding(s.reader, ByteSpan(p + i, j - i),
                                              MutableByteSpan(codes, s.codes.size() - s.codes_size), last && j == n);
        i += r.read;
        s.codes_size = static_cast<std::uint16_t>(s.codes_size + r.written);
        if (!write_waiting_codes(s, w, end)) break;
        if (r.read == 0) break;  // it waits for the next piece
        if constexpr (F != 0) {
            if (i == j && j < n && j >= past && starts_afresh<F>(p, j)) try_afresh<F>(s, w, end);
        }
    }
    if (s.codes_size != 0 && static_cast<std::size_t>(end - w) < STEP_ROOM && i > 0) {
        --i;
        s.read_ahead = true;
    }
    return {i, static_cast<std::size_t>(w - out.data())};
}

}  // namespace

Progress convert_font_to_unicode(FontUnicodeState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    switch (s.format) {
        case FMT_MYLAI: return convert<FMT_MYLAI>(s, in, out, last);
        case FMT_GLYPH: return convert<FMT_GLYPH>(s, in, out, last);
        case FMT_TYPEWRITER: return convert<FMT_TYPEWRITER>(s, in, out, last);
        case FMT_CDAC: return convert<FMT_CDAC>(s, in, out, last);
        default: return convert<0>(s, in, out, last);
    }
}

std::size_t finish(FontUnicodeState& s, MutableByteSpan out) noexcept {
    if (s.afresh) return 0;
    // The codes still waiting, the reader's last ones, and the end of the text.
    std::array<std::uint8_t, std::tuple_size_v<decltype(s.codes)> + STEP_ROOM> rest{};
    const std::size_t codes = s.codes_size;
    std::memcpy(rest.data(), s.codes.data(), codes);
    const std::size_t held = finish(s.reader, MutableByteSpan(rest).subspan(codes));
    std::array<std::uint8_t, 12 * rest.size() + STEP_ROOM> text{};
    const Progress q = write_unicode(s.writer, ByteSpan(rest.data(), codes + held), text, true);
    std::size_t n = q.written;
    n += finish(s.writer, MutableByteSpan(text).subspan(n));
    n = std::min(n, out.size());
    std::memcpy(out.data(), text.data(), n);
    s.codes_size = 0;
    s.read_ahead = false;
    s.afresh = true;
    return n;
}

std::size_t convert_font_to_unicode(ByteSpan in, MutableByteSpan out, FormatCode format) noexcept {
    FontUnicodeState fresh;
    fresh.format = format;
    return convert_whole(fresh, in, out,
                         [](FontUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_font_to_unicode(s, i, o, l); },
                         [](FontUnicodeState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
