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
#include "readers/legacy_unicode.h"

#include <algorithm>
#include <array>
#include <cstring>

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
    while (i < n) {
        const std::size_t room = static_cast<std::size_t>(end - w);
        if (room < RULE_ROOM + MOST) break;
        // Runs of bytes that need no rule, as many as surely fit.
        const std::size_t stop = i + std::min(n - i, (room - RULE_ROOM) / MOST);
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
