// Letter code to TSCII 1.7 text.
//
// A consonant code and its vowel code become TSCII in visual order, for
// every consonant alike: the e, ee and ai signs (A6, A7, A8) before the
// consonant byte, aa, i, ii (A1, A2, A3) after it; o, oo and au around it
// (A6 .. A1, A7 .. A1, A6 .. AA).  The u, uu and pulli forms, ti and tii are
// bytes of their own (CONSONANT_BYTES); the Grantha consonants take the u and
// uu signs after the consonant byte, sa and ha after their pulli form.  A
// consonant that no vowel code follows takes the pulli.  TSCII has no sha:
// a syllable of sha is one "?".
//
// Independent vowels, the aytham, digits, sri and the old ligatures have
// bytes; the month, year and as-above signs, Om and the glyph codes do not,
// and become "?".  The pillaiyar suzhi is written as the vowel u, the letter
// it is drawn as.  Foreign characters in roman passages, and plain bytes 0x80
// and above (read as Windows-1252), keep their TSCII byte where TSCII has one
// (quotes, copyright sign, the numbers ten to thousand, lone vowel signs);
// foreign dashes and the ellipsis become their ASCII look-alikes, the others
// "?".  Every "?" and look-alike is counted in `losses`.
//
// Mode codes, commands and the underscore behave as for Unicode text: 0xB3
// and 0xB4 switch (with command_blanks, dropping the blank after them),
// 0xB5..0xB8 write nothing, a backslash command is copied, the underscore is dropped.
#include "writers/tscii.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "core/utf8.h"
#include "writers/tscii_chart.h"

namespace kaviron {
namespace {

using namespace tscii_chart;

enum Kind : std::uint8_t { COPY, BYTES, CONSONANT, LOST, COMMAND, SEPARATOR, TO_TAMIL, TO_ROMAN, NOTHING };

struct Code {
    Kind kind = COPY;
    std::uint8_t bytes[2]{};   // for BYTES: one or two bytes
    char32_t lost = 0;         // for LOST: the character it stands for
};

consteval std::array<Code, 256> make_tamil_mode() {
    std::array<Code, 256> t{};
    for (int b = 0x80; b < 0x100; ++b) {
        char32_t ch = utf8::windows_1252(static_cast<std::uint8_t>(b));
        std::uint8_t tb = tscii_of(ch);
        t[b] = tb != 0 ? Code{BYTES, {tb}} : Code{LOST, {}, ch};
    }
    for (int c = FIRST_CONSONANT; c <= LAST_CONSONANT; ++c) t[c].kind = CONSONANT;
    for (int c : {'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'})
        t[c] = Code{LOST, {}, utf8::REPLACEMENT};
    for (int c = FIRST_VOWEL; c <= PULLI; ++c) t[c] = Code{BYTES, {VOWEL_BYTES[c - FIRST_VOWEL].alone}};
    for (int c = FIRST_DIGIT; c <= OLD_NAA; ++c) {
        const SignBytes& s = SIGN_BYTES[c - FIRST_DIGIT];
        t[c] = s.bytes[0] != 0 ? Code{BYTES, {s.bytes[0], s.bytes[1]}} : Code{LOST, {}, s.lost};
    }
    t[BACKSLASH].kind = COMMAND;
    t[UNDERSCORE].kind = SEPARATOR;
    t[TAMIL_ON] = Code{TO_TAMIL};
    t[ROMAN_ON] = Code{TO_ROMAN};
    for (int c = CMD_RM; c <= CMD_GRANTHAM; ++c) t[c] = Code{NOTHING};
    return t;
}

inline constexpr std::array<Code, 256> TAMIL_MODE = make_tamil_mode();

// The fast loop writes each code of plain Tamil-mode text from one table
// entry chosen by the code and its neighbours, with no branch on them: a
// consonant by the vowel code after it (or the pulli, when none follows),
// a vowel code by whether a consonant before it has already written it.
// Codes that the loop cannot write (sha and the other characters TSCII
// lacks, mode and command codes) stop it.
inline constexpr std::size_t VOWELS = PULLI - FIRST_VOWEL + 1;

// What the fast loop needs to know of a code, as the code itself, as the
// code after it and as the code before it.
struct CodeInfo {
    std::uint16_t row = 0;          // where the code's entries start in FastTables::entries
    std::uint8_t by_next = 0;       // 0xFF for a consonant: its entry is chosen by the code after it
    std::uint8_t by_previous = 0;   // 1 for a vowel code: its entry is chosen by the code before it
    std::uint8_t next_vowel = VOWELS;  // as the code after a consonant: a vowel code's index, else VOWELS (the pulli)
    std::uint8_t is_consonant = 0;  // as the code before a vowel code
    std::uint8_t line_end = 0;      // 1 for a line end, which numbers the lines of what is lost
    std::uint8_t stops = 0;         // 1 for a code the fast loop leaves to the full step
};

struct FastTables {
    std::array<CodeInfo, 256> code{};
    std::array<Bytes, 24 * (VOWELS + 1) + 2 * 256> entries{};
};

consteval FastTables make_fast_tables() {
    FastTables t;
    for (std::size_t v = 0; v < VOWELS; ++v) t.code[FIRST_VOWEL + v].next_vowel = static_cast<std::uint8_t>(v);
    t.code['\n'].line_end = 1;
    std::size_t at = 0;
    for (int c = FIRST_CONSONANT; c <= LAST_CONSONANT; ++c) {
        t.code[c].is_consonant = 1;
        t.code[c].by_next = 0xFF;
        t.code[c].row = static_cast<std::uint16_t>(at);
        for (std::size_t v = 0; v <= VOWELS; ++v) {
            Bytes b = syllable_bytes(static_cast<LetterCode>(c), static_cast<LetterCode>(v < VOWELS ? FIRST_VOWEL + v : PULLI));
            if (b.size == 0) t.code[c].stops = 1;  // sha: TSCII has none
            t.entries[at++] = b;
        }
    }
    for (int c = 0; c < 256; ++c) {
        if (t.code[c].is_consonant) continue;
        const Code& code = TAMIL_MODE[c];
        Bytes alone{};
        if (code.kind == COPY) alone = {{static_cast<std::uint8_t>(c)}, 1};
        if (code.kind == BYTES) alone = {{code.bytes[0], code.bytes[1]}, static_cast<std::uint8_t>(code.bytes[1] != 0 ? 2 : 1)};
        const bool vowel = c >= FIRST_VOWEL && c <= PULLI;
        t.code[c].row = static_cast<std::uint16_t>(at);
        t.code[c].by_previous = vowel ? 1 : 0;
        t.code[c].stops = code.kind == COPY || code.kind == BYTES ? 0 : 1;
        t.entries[at++] = alone;
        t.entries[at++] = vowel ? Bytes{{}, 0} : alone;  // after a consonant, which wrote it
    }
    return t;
}

inline constexpr FastTables FAST = make_fast_tables();

// Whole entries are copied: four bytes for at most three.
inline constexpr std::size_t STEP = 8;

// Plain text from p[i] on, up to `stop` (before the last code: each code
// looks at the one after it) or the first code it cannot write; returns
// where it stopped, past a vowel code that the consonant before it took.
std::size_t run_fast(TsciiWriterState& s, const std::uint8_t* p, std::size_t i, std::size_t stop, std::uint8_t*& w) noexcept {
    const std::size_t start = i;
    std::uint8_t* o = w;
    std::uint64_t lines = 0;
    std::size_t after_consonant = 0;  // the code before the first was written by the full step
    for (; i < stop; ++i) {
        const CodeInfo& c = FAST.code[p[i]];
        if (c.stops) break;
        const std::size_t k = c.row + (FAST.code[p[i + 1]].next_vowel & c.by_next) + (after_consonant & c.by_previous);
        const Bytes& b = FAST.entries[k];
        std::memcpy(o, &b, sizeof(Bytes));
        o += b.size;
        lines += c.line_end;
        after_consonant = c.is_consonant;
    }
    s.losses.line += lines;
    w = o;
    // A vowel code that the consonant before it wrote with it is read.
    if (i > start && FAST.code[p[i - 1]].is_consonant && FAST.code[p[i]].next_vowel < VOWELS) ++i;
    return i;
}

// The consonant c with the vowel code v after it; returns whether v was used.
bool put_syllable(std::uint8_t*& w, TsciiWriterState& s, LetterCode c, int v) noexcept {
    bool vowel = v >= FIRST_VOWEL && v <= PULLI;
    Bytes b = syllable_bytes(c, vowel ? static_cast<LetterCode>(v) : PULLI);
    if (b.size == 0) {
        s.losses.lose(0x0BB6);
        if (!s.losses.drop) *w++ = '?';
        return vowel;
    }
    std::memcpy(w, b.bytes, b.size);
    w += b.size;
    return vowel;
}

void put_char(std::uint8_t*& w, TsciiWriterState& s, char32_t ch) noexcept {
    std::uint8_t b = tscii_of(ch);
    if (b == 0) {
        s.losses.lose(ch);
        if (s.losses.drop) return;
        b = '?';
    }
    *w++ = b;
}

// A foreign character of a roman passage: its TSCII byte, else its ASCII
// look-alike, which is never longer than its UTF-8 bytes, else "?".
void put_foreign(std::uint8_t*& w, TsciiWriterState& s, char32_t ch) noexcept {
    const std::string_view like = ascii_look_alike(ch);
    if (tscii_of(ch) != 0 || like.empty()) {
        put_char(w, s, ch);
        return;
    }
    s.losses.approximate(ch);
    if (s.losses.drop) return;
    for (char b : like) *w++ = static_cast<std::uint8_t>(b);
}

}  // namespace

Progress write_tscii(TsciiWriterState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::uint8_t* w = out.data();
    std::uint8_t* const end = out.data() + out.size();
    std::size_t i = 0;
    if (s.consonant != 0 && n != 0) {
        if (put_syllable(w, s, s.consonant, p[0])) i = 1;
        s.consonant = 0;
    }
    while (i < n && static_cast<std::size_t>(end - w) >= STEP) {
        if (!s.roman && !s.in_command && !s.after_switch && i + 1 < n) {
            // Plain text and whole syllables, as many codes as surely fit.
            const std::size_t stop = i + std::min(n - 1 - i, (static_cast<std::size_t>(end - w) - STEP) / 3);
            i = run_fast(s, p, i, stop, w);
            if (i == n || static_cast<std::size_t>(end - w) < STEP) break;
        }
        std::uint8_t c = p[i];
        if (s.after_switch) {
            s.after_switch = false;
            if (c == ' ') {
                ++i;
                continue;
            }
        }
        if (c == '\n') ++s.losses.line;
        if (s.roman) {
            if (c < 0x80) {
                *w++ = c;
                ++i;
            } else if (c == TAMIL_ON) {
                s.roman = false;
                s.after_switch = s.command_blanks;
                ++i;
            } else if (c == ROMAN_ON || c == CMD_OLD || c == CMD_NEW) {
                ++i;
            } else {
                int len = utf8::well_formed_length(p + i, n - i, true);
                if (len < 0 && !last) break;  // the next piece may finish the character
                if (len > 0) {
                    put_foreign(w, s, utf8::decode(p + i, len));
                    i += static_cast<std::size_t>(len);
                } else {
                    put_char(w, s, utf8::windows_1252(c));
                    ++i;
                }
            }
            continue;
        }
        if (s.in_command) {
            if (c == TAMIL_ON || c == ROMAN_ON) {
                s.in_command = false;
                continue;  // handled below as a switch
            }
            if (c <= 0x20) s.in_command = false;
            if (c < 0x80) *w++ = c;
            else put_char(w, s, utf8::windows_1252(c));
            ++i;
            continue;
        }
        const Code& code = TAMIL_MODE[c];
        switch (code.kind) {
            case COPY: *w++ = c; ++i; break;
            case BYTES:
                *w++ = code.bytes[0];
                if (code.bytes[1] != 0) *w++ = code.bytes[1];
                ++i;
                break;
            case CONSONANT:
                if (i + 1 == n && !last) {
                    s.consonant = c;  // its vowel comes with the next piece
                    ++i;
                } else {
                    i += put_syllable(w, s, c, i + 1 < n ? p[i + 1] : -1) ? 2 : 1;
                }
                break;
            case LOST:
                s.losses.lose(code.lost);
                if (!s.losses.drop) *w++ = '?';
                ++i;
                break;
            case COMMAND: s.in_command = true; *w++ = c; ++i; break;
            case SEPARATOR: ++i; break;
            case TO_TAMIL: s.after_switch = s.command_blanks; ++i; break;
            case TO_ROMAN: s.roman = true; s.after_switch = s.command_blanks; ++i; break;
            case NOTHING: ++i; break;
        }
    }
    return {i, static_cast<std::size_t>(w - out.data())};
}

std::size_t finish(TsciiWriterState& s, MutableByteSpan out) noexcept {
    std::uint8_t* w = out.data();
    if (s.consonant != 0) put_syllable(w, s, s.consonant, -1);
    s.consonant = 0;
    return static_cast<std::size_t>(w - out.data());
}

std::size_t write_tscii(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(TsciiWriterState{}, in, out,
                         [](TsciiWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_tscii(s, i, o, l); },
                         [](TsciiWriterState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
