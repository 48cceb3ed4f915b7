#pragma once
// The charts of the Mylai, glyph-font, typewriter and C-DAC encodings: what
// each byte gives a reader, as a first and a second letter code, written out
// row by row in a short notation that is checked as it is compiled.  The
// font-encoding reader goes by them, and so does the one pass from these
// encodings straight to Unicode.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/formats.h"
#include "core/letter_code.h"

namespace kaviron::font {

struct Codes {
    std::uint8_t first = 0;   // 0: none (a first code 0x00 is never written)
    std::uint8_t second = 0;  // 0: none
};
using CodeChart = std::array<Codes, 256>;

consteval std::uint8_t hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    throw "bad hexadecimal digit in a code chart";
}

consteval bool is_second_code(char c) { return c >= 'm' && c <= 'z'; }

// One cell of a chart as written: "An" (ka with its inherent a), "u" (one
// first code), "+s" (a bare uu sign), "#AF" or "#AFz" (a code given in hex,
// then maybe a second code), "=" (the byte itself), "none".
consteval Codes parse_cell(const char* cell, std::size_t length, std::uint8_t byte) {
    auto text = [&](const char* word) {
        std::size_t n = 0;
        while (word[n] != '\0') ++n;
        if (n != length) return false;
        for (std::size_t k = 0; k < n; ++k)
            if (cell[k] != word[k]) return false;
        return true;
    };
    if (text("none")) return {};
    if (text("=")) return {byte, 0};
    if (cell[0] == '+') {
        if (length != 2 || !is_second_code(cell[1])) throw "bad bare sign in a code chart";
        return {0, static_cast<std::uint8_t>(cell[1])};
    }
    Codes codes;
    std::size_t rest = 1;
    if (cell[0] == '#') {
        if (length < 3) throw "short hex code in a code chart";
        codes.first = static_cast<std::uint8_t>(hex_digit(cell[1]) * 16 + hex_digit(cell[2]));
        rest = 3;
    } else {
        if (!is_letter(static_cast<std::uint8_t>(cell[0]))) throw "bad first code in a code chart";
        codes.first = static_cast<std::uint8_t>(cell[0]);
    }
    if (length == rest + 1) {
        if (!is_second_code(cell[rest])) throw "bad second code in a code chart";
        codes.second = static_cast<std::uint8_t>(cell[rest]);
    } else if (length != rest) {
        throw "overlong cell in a code chart";
    }
    return codes;
}

// A chart of rows of sixteen cells, the first row for the byte `first_byte`;
// bytes outside the rows stand for themselves.
template <std::size_t ROWS>
consteval CodeChart parse_chart(std::uint8_t first_byte, const char* const (&rows)[ROWS]) {
    if (first_byte % 16 != 0 || first_byte + ROWS * 16 > 256) throw "code chart out of range";
    CodeChart chart{};
    for (std::size_t b = 0; b < 256; ++b) chart[b] = {static_cast<std::uint8_t>(b), 0};
    for (std::size_t r = 0; r < ROWS; ++r) {
        const char* p = rows[r];
        std::size_t cells = 0;
        while (true) {
            while (*p == ' ') ++p;
            if (*p == '\0') break;
            std::size_t n = 0;
            while (p[n] != ' ' && p[n] != '\0') ++n;
            if (cells == 16) throw "more than sixteen cells in a row of a code chart";
            auto byte = static_cast<std::uint8_t>(first_byte + r * 16 + cells);
            chart[byte] = parse_cell(p, n, byte);
            ++cells;
            p += n;
        }
        if (cells != 16) throw "fewer than sixteen cells in a row of a code chart";
    }
    return chart;
}

// The charts, row by row, in the notation of parse_cell.

// The u syllables sit on the capitals of their consonants' letters ("k" ka,
// "K" ku; "w" nya, "W" nyu).
inline constexpr const char* MYLAI_ROWS[] = {
    /* 0x20 */ "=    #AF  u    z    Ro   =    =    t    =    =    =    =    =    =    =    =",
    /* 0x30 */ "=    =    =    =    =    =    =    =    =    =    q    p    +r   =    +s   =",
    /* 0x40 */ "#3A  +v   Qr   Cr   Er   +u   Ep   Eq   +r   +q   +s   Ar   Mr   Jr   Hr   x",
    /* 0x50 */ "As   Pr   Lr   Sn   Gr   s    Cs   Dr   Xn   none Or   Rn   +s   Fn   +v   v",
    /* 0x60 */ "n    +o   Qn   Cn   En   +t   +z   Bn   Vn   +p   Wn   An   Mn   Jn   Hn   w",
    /* 0x70 */ "In   Pn   Ln   Un   Gn   r    Nn   Dn   Tn   Kn   On   Rr   =    Fr   o    =",
};
static_assert(std::size(MYLAI_ROWS) == 6);
inline constexpr CodeChart MYLAI_CODES = parse_chart(0x20, MYLAI_ROWS);

// The glyphs that Tamil digits share with letters read as the letters, and
// the old ligatures of nnaa, rraa and alveolar naa as those syllables.
inline constexpr const char* GLYPH_ROWS[] = {
    /* 0x80 */ "none none none Y    Z    a    b    c    d    e    f    g    h    none none none",
    /* 0x90 */ "none i    j    k    l    m    +m   none none none #A3  #A4  #A6  none none #A9",
    /* 0xA0 */ "none An   Bn   Cn   Dn   En   Fn   Gn   Hn   In   Jn   Kn   Ln   Mn   Nn   On",
    /* 0xB0 */ "Pn   Qn   Rn   Sn   Tn   Un   none none Vn   Wn   Xn   +s   +t   +u   +v   +v",
    /* 0xC0 */ "#AE  Ar   Br   Cr   Dr   Er   Fr   Gr   Hr   Ir   Jr   Kr   Lr   Mr   Nr   Or",
    /* 0xD0 */ "Pr   Qr   Rr   +p   +p   +p   +q   +q   +q   +z   +z   +z   +z   +z   +z   +o",
    /* 0xE0 */ "#AF  As   +s   Cs   +r   Es   Fo   Qo   Ro   Is   +s   Kn   Ln   +s   #AD  +s",
    /* 0xF0 */ "Ps   #AB  #AC  n    o    p    q    r    s    t    u    v    w    x    z    #AA",
};
static_assert(std::size(GLYPH_ROWS) == 8);
inline constexpr CodeChart GLYPH_CODES = parse_chart(0x80, GLYPH_ROWS);

// No glyph for sha or ksha.
inline constexpr const char* TYPEWRITER_ROWS[] = {
    /* 0x20 */ "=    =    =    Cs   As   Js   Ls   =    =    =    Os   +s   p    =    =    z",
    /* 0x30 */ "=    =    =    =    =    =    =    =    =    =    =    +z   q    #AF  #2C  =",
    /* 0x40 */ "Ps   Kr   Eq   s    Rr   Hr   Ar   Ir   Lz   v    Gr   Jr   Er   o    +u   Or",
    /* 0x50 */ "+q   Dn   Cr   Pr   Nr   Lr   u    Qr   x    Mr   Fr   Wn   Tn   Un   Es   +s",
    /* 0x60 */ "Vn   Kn   Ep   r    Rn   Hn   An   In   +o   +v   Gn   Jn   En   n    +t   On",
    /* 0x70 */ "+p   Bn   Cn   Pn   Nn   Ln   t    Qn   w    Mn   Fn   +r   #27  +s   #60  =",
};
static_assert(std::size(TYPEWRITER_ROWS) == 6);
inline constexpr CodeChart TYPEWRITER_CODES = parse_chart(0x20, TYPEWRITER_ROWS);

// The aytham, the independent vowels, then the consonants with a (and the
// sri ligature after them), with the pulli, with i, with ii, with u and with
// uu, each a byte of its own; no sha.  The aytham's 0x40 comes before the
// vowels, as U+0B83 before U+0B85; sri ends in ii and takes no pulli.
inline constexpr const char* CDAC_ROWS[] = {
    /* 0x40 */ "z    n    o    p    q    r    s    t    u    v    w    x    An   Bn   Cn   Dn",
    /* 0x50 */ "En   Fn   Gn   Hn   In   Jn   Kn   Ln   Mn   Nn   On   Pn   Qn   Rn   Un   Wn",
    /* 0x60 */ "Tn   Vn   Xn   #AF  Az   Bz   Cz   Dz   Ez   Fz   Gz   Hz   Iz   Jz   Kz   Lz",
    /* 0x70 */ "Mz   Nz   Oz   Pz   Qz   Rz   Uz   Wz   Tz   Vz   Xz   none none none none none",
    /* 0x80 */ "none none none none none none none none none none none none none none none none",
    /* 0x90 */ "none none none none none none none none none none none none none none none none",
    /* 0xA0 */ "none Ap   Bp   Cp   Dp   Ep   Fp   Gp   Hp   Ip   Jp   Kp   Lp   Mp   Np   Op",
    /* 0xB0 */ "Pp   Qp   Rp   Up   Wp   Tp   Vp   Xp   Aq   Bq   Cq   Dq   Eq   Fq   Gq   Hq",
    /* 0xC0 */ "Iq   Jq   Kq   Lq   Mq   Nq   Oq   Pq   Qq   Rq   Uq   Wq   Tq   Vq   Xq   Ar",
    /* 0xD0 */ "Br   Cr   Dr   Er   Fr   Gr   Hr   Ir   Jr   Kr   Lr   Mr   Nr   Or   Pr   Qr",
    /* 0xE0 */ "Rr   As   Bs   Cs   Ds   Es   Fs   Gs   Hs   Is   Js   Ks   Ls   Ms   Ns   Os",
    /* 0xF0 */ "Ps   Qs   +s   +z   +o   +p   +q   +r   +s   +t   +u   +v   Pn   +r   +s   =",
};
static_assert(std::size(CDAC_ROWS) == 12);
inline constexpr CodeChart CDAC_CODES = parse_chart(0x40, CDAC_ROWS);

// A format code without a chart: every byte stands for itself.
inline constexpr CodeChart PLAIN_CODES = [] {
    CodeChart chart{};
    for (std::size_t b = 0; b < 256; ++b) chart[b] = {static_cast<std::uint8_t>(b), 0};
    return chart;
}();

constexpr const CodeChart& chart_of(FormatCode format) noexcept {
    switch (format) {
        case FMT_MYLAI: return MYLAI_CODES;
        case FMT_GLYPH: return GLYPH_CODES;
        case FMT_TYPEWRITER: return TYPEWRITER_CODES;
        case FMT_CDAC: return CDAC_CODES;
        default: return PLAIN_CODES;
    }
}

inline constexpr std::uint8_t MYLAI_UU_HOOK = 0x59;

// A bare sign drawn after the consonant: aa, i, ii, u, uu or the pulli.
constexpr bool is_sign_after(Codes c) noexcept {
    return c.first == 0 && (c.second == 'o' || c.second == 'p' || c.second == 'q' || c.second == 'r' ||
                            c.second == 's' || c.second == 'z');
}

// Latin text in glyph-font text: ASCII letters and the bytes that mean
// something to the writers in Tamil mode (a backslash opens a command, an
// underscore only separates letters, an at sign may begin a sign's name),
// which in glyph-font text are always characters of the text; and the
// printable bytes that may stand between two Latin words.
constexpr bool is_latin(std::uint8_t b) noexcept { return is_letter(b) || b == '\\' || b == '_' || b == '@'; }
constexpr bool is_latin_gap(std::uint8_t b) noexcept { return b >= 0x20 && b <= 0x7E && !is_latin(b); }
// Blanks and punctuation between two Latin words stay in the roman passage
// if there are no more of them than this.
inline constexpr std::size_t MAX_LATIN_GAP = 8;

}  // namespace kaviron::font
