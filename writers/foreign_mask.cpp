// Letter code to letter code: every foreign character becomes "?", or
// the ASCII look-alike of a typographic one ("..." for an ellipsis, '"' for
// curly double quotes, "--" for an em dash).
//
// Foreign characters sit in roman passages (0xB4 .. 0xB3) as UTF-8, with
// FOREIGN_B3 for the byte 0xB3 (core/letter_code.h).  In front of the
// glyph-font writer, and so of the Mylai, typewriter and C-DAC targets, this
// pass replaces each of them and counts them, the look-alikes apart, with
// the character and line of the first, so the program can warn once.  A
// look-alike is never longer than the character's UTF-8 bytes.  Plain bytes
// 0x80 and above that form no UTF-8 sequence are the source's own and stay
// as they are.  A character cut by the end of a piece waits (up to three
// bytes) for the next.
//
// In Tamil mode, outside backslash commands, the codes in `missing` become
// "?" as well, counted as the character they stand for: the digits, signs
// and glyph pieces that the Mylai, typewriter and C-DAC fonts do not draw,
// and sha, which the typewriter and C-DAC lack; a syllable of sha is one
// "?", so its vowel code goes with it (`drop_vowel`).  Every other byte
// passes unchanged.
//
// Most letter code is Tamil text with nothing to replace, so where SSE2 is
// at hand it goes through in blocks of 16 bytes, copied whole and their line
// ends counted, until a block holds a byte that may need the rules: a byte
// of 0x80 or above (signs, switches, foreign bytes), a backslash, or one in
// the ranges of the missing codes below 0x80.  That block and the bytes up
// to a block on go by the byte-by-byte loop, which stays the reference.
#include "writers/foreign_mask.h"

#include <bit>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/letter_code.h"
#include "core/utf8.h"

namespace kaviron {
namespace {

// The character a missing letter code stands for.
constexpr char32_t character_of(LetterCode c) noexcept {
    if (c >= FIRST_DIGIT && c < FIRST_DIGIT + 10) return 0x0BE6 + (c - FIRST_DIGIT);
    switch (c) {
        case MONTH_SIGN: return 0x0BF4;
        case YEAR_SIGN: return 0x0BF5;
        case AS_ABOVE_SIGN: return 0x0BF8;
        case OM_SIGN: return 0x0BD0;
        case 'S': return 0x0BB6;
        default: return utf8::REPLACEMENT;  // a glyph piece
    }
}

bool is_missing(const ForeignMaskState& s, std::uint8_t c) noexcept { return (s.missing[c >> 6] >> (c & 63)) & 1; }

void add_missing(ForeignMaskState& s, std::initializer_list<LetterCode> codes) noexcept {
    for (LetterCode c : codes) s.missing[c >> 6] |= std::uint64_t{1} << (c & 63);
}

#if defined(__SSE2__)
inline constexpr std::size_t BLOCK = 16;

// Where the block loop looks for missing codes below 0x80: two ranges, one
// for the consonants and one for the other codes, each empty (lo > hi) when
// none is missing there.  Letters the target has lie between them.
struct MissingRanges {
    std::uint8_t lo[2] = {1, 1}, hi[2] = {0, 0};
};

MissingRanges missing_ranges(const ForeignMaskState& s) noexcept {
    constexpr std::uint64_t CONSONANTS = std::uint64_t{0xFFFFFF} << (FIRST_CONSONANT - 64);
    MissingRanges r;
    const std::uint64_t consonants = s.missing[1] & CONSONANTS;
    if (consonants != 0) {
        r.lo[0] = static_cast<std::uint8_t>(64 + std::countr_zero(consonants));
        r.hi[0] = static_cast<std::uint8_t>(127 - std::countl_zero(consonants));
    }
    const std::uint64_t other[2] = {s.missing[0], s.missing[1] & ~CONSONANTS};
    if ((other[0] | other[1]) != 0) {
        r.lo[1] = static_cast<std::uint8_t>(other[0] != 0 ? std::countr_zero(other[0]) : 64 + std::countr_zero(other[1]));
        r.hi[1] = static_cast<std::uint8_t>(other[1] != 0 ? 127 - std::countl_zero(other[1]) : 63 - std::countl_zero(other[0]));
    }
    return r;
}

// 0xFF where x is in lo .. hi.
inline __m128i in_range(__m128i x, std::uint8_t lo, std::uint8_t hi) noexcept {
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(lo)));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
}

// Copies blocks of BLOCK bytes from p[i] on while none may need a rule and
// room lasts; counts their line ends.  Returns where it stopped.
std::size_t copy_blocks(ForeignMaskState& s, const MissingRanges& missing, const std::uint8_t* p, std::size_t i,
                        std::size_t n, std::uint8_t* out, std::size_t& w, std::size_t room) noexcept {
    const __m128i backslash = _mm_set1_epi8(static_cast<char>(BACKSLASH));
    const __m128i line_end = _mm_set1_epi8('\n');
    std::uint64_t lines = 0;
    while (n - i >= BLOCK && room - w >= BLOCK) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i special = _mm_cmpeq_epi8(x, backslash);
        for (int k = 0; k < 2; ++k) {
            if (missing.lo[k] <= missing.hi[k]) special = _mm_or_si128(special, in_range(x, missing.lo[k], missing.hi[k]));
        }
        // Bytes of 0x80 and above show in the movemask of x itself.
        if (_mm_movemask_epi8(_mm_or_si128(x, special)) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + w), x);
        lines += static_cast<unsigned>(std::popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, line_end)))));
        i += BLOCK;
        w += BLOCK;
    }
    s.losses.line += lines;
    return i;
}
#endif

}  // namespace

ForeignMaskState foreign_mask_for(FormatCode target) noexcept {
    ForeignMaskState s;
    if (target != FMT_MYLAI && target != FMT_TYPEWRITER && target != FMT_CDAC) return s;
    // The Tamil digits three, four, six and nine have glyphs of their own in
    // the glyph font but not in these fonts; nor have the month, year and
    // as-above signs, Om and the glyph pieces.  (One, two, five, seven and
    // eight are drawn with the glyphs of letters, zero with the ASCII digit.)
    add_missing(s, {FIRST_DIGIT + 3, FIRST_DIGIT + 4, FIRST_DIGIT + 6, FIRST_DIGIT + 9, MONTH_SIGN, YEAR_SIGN,
                    AS_ABOVE_SIGN, OM_SIGN});
    add_missing(s, {'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'});
    if (target != FMT_MYLAI) add_missing(s, {'S'});
    return s;
}

Progress mask_foreign(ForeignMaskState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::size_t i = 0;
    std::size_t w = 0;
#if defined(__SSE2__)
    const MissingRanges missing = missing_ranges(s);
    std::size_t blocks_from = 0;  // blocks are tried again from here on
#endif
    while (i < n && w < out.size()) {
#if defined(__SSE2__)
        if (i >= blocks_from && !s.drop_vowel && !s.roman && !s.in_command) {
            i = copy_blocks(s, missing, p, i, n, out.data(), w, out.size());
            if (i == n || w == out.size()) break;
            blocks_from = i + BLOCK;  // this block, and the bytes up to a block on, go one by one
        }
#endif
        std::uint8_t c = p[i];
        if (s.drop_vowel) {
            s.drop_vowel = false;
            if (is_vowel(c) || c == PULLI) {
                ++i;
                continue;
            }
        }
        if (c == '\n') ++s.losses.line;
        if (c == TAMIL_ON || c == ROMAN_ON) s.in_command = false;
        if (c == TAMIL_ON) s.roman = false;
        else if (c == ROMAN_ON) s.roman = true;
        else if (s.roman && c >= 0xC2) {
            int len = utf8::well_formed_length(p + i, n - i, true);
            if (len < 0 && !last) break;
            if (len > 0) {
                const char32_t ch = utf8::decode(p + i, len);
                const std::string_view like = ascii_look_alike(ch);
                if (like.empty()) {
                    s.losses.lose(ch);
                    if (!s.losses.drop) out[w++] = '?';
                } else if (out.size() - w < like.size()) {
                    break;  // the look-alike goes whole into the next room
                } else {
                    s.losses.approximate(ch);
                    if (!s.losses.drop) {
                        for (char b : like) out[w++] = static_cast<std::uint8_t>(b);
                    }
                }
                i += static_cast<std::size_t>(len);
                continue;
            }
        } else if (!s.roman) {
            if (c == BACKSLASH) s.in_command = true;
            if (c <= 0x20) s.in_command = false;
            if (!s.in_command && is_missing(s, c)) {
                s.drop_vowel = is_consonant(c);
                s.losses.lose(character_of(c));
                if (!s.losses.drop) out[w++] = '?';
                ++i;
                continue;
            }
        }
        out[w++] = c;
        ++i;
    }
    return {i, w};
}

std::size_t finish(ForeignMaskState& s, MutableByteSpan) noexcept {
    s.drop_vowel = false;
    return 0;
}

std::size_t mask_foreign(ByteSpan in, MutableByteSpan out, FormatCode target) noexcept {
    return convert_whole(foreign_mask_for(target), in, out,
                         [](ForeignMaskState& s, ByteSpan i, MutableByteSpan o, bool l) { return mask_foreign(s, i, o, l); },
                         [](ForeignMaskState& s, MutableByteSpan o) { return finish(s, o); });
}

std::size_t mask_foreign(ByteSpan in, MutableByteSpan out) noexcept { return mask_foreign(in, out, FMT_GLYPH); }

}  // namespace kaviron
