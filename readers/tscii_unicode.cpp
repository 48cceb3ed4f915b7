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
#include "readers/tscii_unicode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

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
    for (int b = 0x83; b <= 0x87; ++b) t.kind[b] = CONSONANT;
    for (int b = 0xB8; b <= 0xC9; ++b) t.kind[b] = CONSONANT;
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

consteval std::array<SignBytes, 3 * 256> make_signs() {
    std::array<SignBytes, 3 * 256> t{};
    for (int sign = 0xA6; sign <= 0xA8; ++sign) {
        const std::uint8_t* own = TABLES.chars[sign].bytes;
        for (int next = 0; next < 256; ++next) {
            const bool joins = sign != 0xA8 && (next == 0xA1 || next == 0xAA);
            const std::uint8_t last = !joins ? own[2] : next == 0xAA ? 0x8C : sign == 0xA6 ? 0x8A : 0x8B;  // au, o, oo
            t[(sign - 0xA6) * 256 + next] = {{own[0], own[1], last}, static_cast<std::uint8_t>(joins ? 2 : 1)};
        }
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
    while (i < n) {
        // Runs of bytes that need no rule, as many as surely fit.
        std::size_t room = static_cast<std::size_t>(end - w);
        if (room < RULE_ROOM + MOST) break;
        std::size_t stop = i + std::min(n - i, (room - RULE_ROOM) / MOST);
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
    s = TsciiUnicodeState{};
    return 0;
}

std::size_t convert_tscii_to_unicode(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(TsciiUnicodeState{}, in, out,
                         [](TsciiUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_tscii_to_unicode(s, i, o, l); },
                         [](TsciiUnicodeState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
