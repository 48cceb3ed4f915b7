// Letter code to TAM, TAB and Bamini text.
//
// Each syllable is written as its encoding's font draws it, with the bytes
// looked up in the same charts the reader reads (readers/legacy/), so that
// whatever this writes reads back as it was: the syllable's own ligature
// where the chart has one (கி, கு, கூ, க், ஸ்ரீ); otherwise the consonant's
// glyph with the sign glyphs in drawing order: the e, ee and ai signs
// before it, aa, i, ii, u, uu and the pulli after it, o, oo and au around
// it (au's second part is the lla glyph).  Bamini lengthens the u forms of
// ya, pa, va and of nna, ta, na, alveolar na, la, rra with a stroke after
// them (UU_STROKES); its other consonants without a uu form (nga, nya, lla
// and the Grantha letters) take the separate uu sign, as nga and nya take
// the separate u sign.  Ksha without a glyph of its own is ka with the
// pulli, then ssa with the vowel's signs around it.  A consonant that no
// vowel code follows takes the pulli.
//
// Independent vowels, the aytham and the signs an encoding has are bytes;
// au is o and the lla glyph.  The pillaiyar suzhi is written as the vowel
// u, the letter it is drawn as; the old ligatures as the consonant with aa.
// Whatever an encoding lacks, sha, Tamil digits, Om, glyph codes, Latin
// letters in TAM and Bamini, becomes "?" and is counted in `losses`; so do
// characters of roman passages and plain bytes 0x80 and above (read as
// Windows-1252) that the chart has no byte for, but that a foreign dash,
// ellipsis, quote or no-break space becomes its ASCII look-alike where the
// encoding holds that ASCII, counted apart.  With `losses.drop` both write
// nothing and are counted all the same.  Bytes that the reader does not
// trust are never written.
//
// Mode codes, commands and the underscore behave as for TSCII: 0xB3 and
// 0xB4 switch (with command_blanks, dropping the blank after them),
// 0xB5..0xB8 write nothing, a backslash command is copied, the underscore
// is dropped.
#include "writers/legacy.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/utf8.h"
#include "core/legacy/charts.h"
#include "core/legacy/letters.h"

namespace kaviron {
namespace {

using legacy::Encoding;
using legacy::Glyph;
using legacy::Kind;
using legacy::Role;

// Up to seven bytes, copied as one word; size 0: none.
struct Bytes {
    std::uint8_t bytes[7];
    std::uint8_t size;
};
static_assert(sizeof(Bytes) == 8);

constexpr Bytes operator+(Bytes a, const Bytes& b) {
    if (a.size == 0 || b.size == 0 || a.size + b.size > 7) return {};
    for (std::size_t k = 0; k < b.size; ++k) a.bytes[a.size++] = b.bytes[k];
    return a;
}

constexpr Bytes one(int b) { return b < 0 ? Bytes{} : Bytes{{static_cast<std::uint8_t>(b)}, 1}; }

// Every glyph of a chart by what it stands for, to look bytes up in: one
// character (ASCII or the Tamil block), two characters of the Tamil block,
// and the few longer or other glyphs in a list.  Each entry is a byte, with
// HAS_ROLE set when the glyph has a role as well; -1 when none.  Untrusted
// bytes are never taken.
inline constexpr std::int16_t HAS_ROLE = 0x100;
inline constexpr char32_t TAMIL_BLOCK = 0x0B80;

struct Inverse {
    std::array<std::int16_t, 128> ascii{};
    std::array<std::int16_t, 128> tamil{};
    std::array<std::int16_t, 128 * 128> pairs{};
    std::array<std::uint8_t, 256> others{};  // bytes of the other glyphs
    int other_count = 0;
};

constexpr bool in_tamil_block(char32_t c) { return c >= TAMIL_BLOCK && c < TAMIL_BLOCK + 128; }

// The byte without a role first, then the lowest.
constexpr void keep(std::int16_t& slot, int b, bool role) {
    const std::int16_t entry = static_cast<std::int16_t>(b | (role ? HAS_ROLE : 0));
    if (slot < 0 || ((slot & HAS_ROLE) && !role)) slot = entry;
}

consteval Inverse make_inverse(Encoding e) {
    Inverse v;
    v.ascii.fill(-1);
    v.tamil.fill(-1);
    v.pairs.fill(-1);
    for (int b = 0; b < 256; ++b) {
        const Glyph g = legacy::glyph_at(e, static_cast<std::uint8_t>(b));
        if (!g.trusted) continue;
        const bool role = g.role != Role::None;
        if (g.size == 1 && g.chars[0] < 0x80) {
            keep(v.ascii[g.chars[0]], b, role);
        } else if (g.size == 1 && in_tamil_block(g.chars[0])) {
            keep(v.tamil[g.chars[0] - TAMIL_BLOCK], b, role);
        } else if (g.size == 2 && in_tamil_block(g.chars[0]) && in_tamil_block(g.chars[1])) {
            keep(v.pairs[(g.chars[0] - TAMIL_BLOCK) * 128 + (g.chars[1] - TAMIL_BLOCK)], b, role);
        } else {
            v.others[v.other_count++] = static_cast<std::uint8_t>(b);
        }
    }
    return v;
}

inline constexpr Inverse INVERSE[legacy::ENCODINGS] = {make_inverse(Encoding::Tam), make_inverse(Encoding::Tab),
                                                        make_inverse(Encoding::Bamini)};

// The byte whose glyph is exactly `chars`, the one without a role first,
// then the lowest; -1 when there is none.
constexpr int find(Encoding e, std::initializer_list<char32_t> chars) {
    const Inverse& v = INVERSE[static_cast<int>(e)];
    const char32_t* c = chars.begin();
    std::int16_t found = -1;
    if (chars.size() == 1 && c[0] < 0x80) {
        found = v.ascii[c[0]];
    } else if (chars.size() == 1 && in_tamil_block(c[0])) {
        found = v.tamil[c[0] - TAMIL_BLOCK];
    } else if (chars.size() == 2 && in_tamil_block(c[0]) && in_tamil_block(c[1])) {
        found = v.pairs[(c[0] - TAMIL_BLOCK) * 128 + (c[1] - TAMIL_BLOCK)];
    } else {
        for (int k = 0; k < v.other_count; ++k) {
            const Glyph g = legacy::glyph_at(e, v.others[k]);
            if (g.size == chars.size() && std::equal(chars.begin(), chars.end(), g.chars)) keep(found, v.others[k], g.role != Role::None);
        }
    }
    return found < 0 ? -1 : found & 0xFF;
}

constexpr int find_role(Encoding e, Role role) {
    for (int b = 0; b < 256; ++b) {
        const Glyph g = legacy::glyph_at(e, static_cast<std::uint8_t>(b));
        if (g.trusted && g.role == role) return b;
    }
    return -1;
}

// Bamini's stroke that lengthens a u form to uu, by consonant: 0x2B after
// ya, pa and va, 0x7D after nna, ta, na, alveolar na, la and rra.
inline constexpr struct {
    LetterCode consonant;
    std::uint8_t stroke;
} UU_STROKES[] = {{'K', 0x2B}, {'I', 0x2B}, {'N', 0x2B}, {'F', 0x7D}, {'G', 0x7D},
                  {'H', 0x7D}, {'R', 0x7D}, {'M', 0x7D}, {'Q', 0x7D}};

constexpr Bytes consonant_bytes(Encoding e, LetterCode c, char32_t sign = 0) {
    if (c == 'X') {
        const char32_t ka = 0x0B95, ssa = 0x0BB7, pulli = legacy::PULLI_CHAR;
        return one(sign != 0 ? find(e, {ka, pulli, ssa, sign}) : find(e, {ka, pulli, ssa}));
    }
    const char32_t ch = legacy::CONSONANT_CHARS[c - FIRST_CONSONANT];
    return one(sign != 0 ? find(e, {ch, sign}) : find(e, {ch}));
}

constexpr Bytes sign_bytes(Encoding e, LetterCode v) { return one(find(e, {legacy::VOWEL_CHARS[v - FIRST_VOWEL][1]})); }

// The consonant c with the vowel code v (a vowel, or z).
constexpr Bytes syllable_bytes(Encoding e, LetterCode c, LetterCode v) {
    const char32_t sign = v == 'n' ? 0 : legacy::VOWEL_CHARS[v - FIRST_VOWEL][1];
    if (v != 'n') {
        if (Bytes whole = consonant_bytes(e, c, sign); whole.size != 0) return whole;
    }
    if (c == 'X' && consonant_bytes(e, 'X').size == 0) return syllable_bytes(e, 'A', PULLI) + syllable_bytes(e, 'T', v);
    const Bytes base = consonant_bytes(e, c);
    if (base.size == 0) return {};
    switch (v) {
        case 'n': return base;
        case 't': case 'u': case 'v': return sign_bytes(e, v) + base;
        case 'w': return sign_bytes(e, 't') + base + sign_bytes(e, 'o');
        case 'x': return sign_bytes(e, 'u') + base + sign_bytes(e, 'o');
        case 'y': return sign_bytes(e, 't') + base + one(find_role(e, Role::LengthMark));
        case 's':
            for (const auto& s : UU_STROKES) {
                if (s.consonant == c && find_role(e, Role::Completion) >= 0) return consonant_bytes(e, c, 0x0BC1) + one(s.stroke);
            }
            return base + sign_bytes(e, v);
        default: return base + sign_bytes(e, v);
    }
}

// An independent vowel, or the aytham.
constexpr Bytes vowel_bytes(Encoding e, LetterCode v) {
    if (v == 'y' && find(e, {0x0B94}) < 0) return vowel_bytes(e, 'w') + one(find_role(e, Role::LengthMark));
    return one(find(e, {legacy::VOWEL_CHARS[v - FIRST_VOWEL][0]}));
}

// Digit and sign codes 0xA0 .. 0xB2: their bytes, or what is lost.
struct SignCode {
    Bytes bytes;
    char32_t lost;
};

constexpr SignCode sign_code_bytes(Encoding e, LetterCode c) {
    if (c <= FIRST_DIGIT + 9) {
        const char32_t digit = 0x0BE6 + (c - FIRST_DIGIT);
        return {one(find(e, {digit})), digit};
    }
    switch (c) {
        case PILLAIYAR_SUZHI: return {vowel_bytes(e, 'r'), 0};  // drawn as u
        case SRI: {
            const Bytes whole = one(find(e, {0x0BB8, legacy::PULLI_CHAR, 0x0BB0, 0x0BC0}));
            return {whole.size != 0 ? whole : syllable_bytes(e, 'U', PULLI) + syllable_bytes(e, 'L', 'q'), 0x0BB8};
        }
        case OLD_NNAA: return {syllable_bytes(e, 'F', 'o'), 0};
        case OLD_RRAA: return {syllable_bytes(e, 'Q', 'o'), 0};
        case OLD_NAA: return {syllable_bytes(e, 'R', 'o'), 0};
        default:
            for (const auto& s : legacy::SIGN_CODE_CHARS) {
                if (s.code == c) return {one(find(e, {s.ch})), s.ch};
            }
            return {{}, utf8::REPLACEMENT};
    }
}

enum CodeKind : std::uint8_t { BYTES, CONSONANT, LOST, COMMAND, SEPARATOR, TO_TAMIL, TO_ROMAN, NOTHING };

struct Code {
    CodeKind kind = LOST;
    Bytes bytes{};       // for BYTES
    char32_t lost = 0;   // for LOST: the character it stands for
};

constexpr Code char_code(Encoding e, char32_t ch) {
    const int b = find(e, {ch});
    return b >= 0 ? Code{BYTES, one(b), 0} : Code{LOST, {}, ch};
}

// What each code does in Tamil mode.
consteval std::array<Code, 256> make_tamil_mode(Encoding e) {
    std::array<Code, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = char_code(e, utf8::windows_1252(static_cast<std::uint8_t>(c)));
    for (int c = FIRST_CONSONANT; c <= LAST_CONSONANT; ++c) t[c].kind = CONSONANT;
    for (int c : {'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'}) t[c] = Code{LOST, {}, utf8::REPLACEMENT};
    for (int c = FIRST_VOWEL; c <= PULLI; ++c) t[c] = Code{BYTES, vowel_bytes(e, static_cast<LetterCode>(c)), 0};
    for (int c = FIRST_DIGIT; c <= OLD_NAA; ++c) {
        const SignCode s = sign_code_bytes(e, static_cast<LetterCode>(c));
        t[c] = s.bytes.size != 0 ? Code{BYTES, s.bytes, 0} : Code{LOST, {}, s.lost};
    }
    t[BACKSLASH] = Code{COMMAND, one(find(e, {BACKSLASH})), '\\'};
    t[UNDERSCORE] = Code{SEPARATOR};
    t[TAMIL_ON] = Code{TO_TAMIL};
    t[ROMAN_ON] = Code{TO_ROMAN};
    for (int c = CMD_RM; c <= CMD_GRANTHAM; ++c) t[c] = Code{NOTHING};
    return t;
}

inline constexpr std::array<Code, 256> TAMIL_MODE[legacy::ENCODINGS] = {
    make_tamil_mode(Encoding::Tam), make_tamil_mode(Encoding::Tab), make_tamil_mode(Encoding::Bamini)};

// ASCII outside Tamil mode (roman passages, commands): the byte, or LOST.
consteval std::array<Code, 128> make_ascii(Encoding e) {
    std::array<Code, 128> t{};
    for (int c = 0; c < 128; ++c) t[c] = char_code(e, static_cast<char32_t>(c));
    return t;
}

inline constexpr std::array<Code, 128> ASCII[legacy::ENCODINGS] = {
    make_ascii(Encoding::Tam), make_ascii(Encoding::Tab), make_ascii(Encoding::Bamini)};

// The characters beyond ASCII that a chart holds on their own, for foreign
// characters: quotes, symbols, lone signs.
struct CharByte {
    char32_t ch = 0;
    std::uint8_t byte = 0;
};

consteval std::array<CharByte, 64> make_char_bytes(Encoding e) {
    std::array<CharByte, 64> t{};
    std::size_t n = 0;
    for (int b = 0; b < 256; ++b) {
        const Glyph g = legacy::glyph_at(e, static_cast<std::uint8_t>(b));
        if (g.size != 1 || g.chars[0] < 0x80 || find(e, {g.chars[0]}) != b) continue;
        if (n == t.size()) throw "more single characters than CharByte rows";
        t[n++] = {g.chars[0], static_cast<std::uint8_t>(b)};
    }
    return t;
}

inline constexpr std::array<CharByte, 64> CHAR_BYTES[legacy::ENCODINGS] = {
    make_char_bytes(Encoding::Tam), make_char_bytes(Encoding::Tab), make_char_bytes(Encoding::Bamini)};

// The fast loop writes each code of plain Tamil-mode text from one table
// entry chosen by the code and its neighbours, with no branch on them, as
// the TSCII writer does: a consonant by the vowel code after it (or the
// pulli, when none follows), a vowel code by whether a consonant before it
// has already written it.  Codes that the loop cannot write (what the
// encoding lacks, mode and command codes) stop it.
inline constexpr std::size_t VOWELS = PULLI - FIRST_VOWEL + 1;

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

consteval FastTables make_fast_tables(Encoding e) {
    FastTables t;
    // Every row assigned, not left to the array's value-initialization,
    // which g++ gets wrong in constant evaluation of a second table.
    for (CodeInfo& c : t.code) c = CodeInfo{};
    const std::array<Code, 256> tamil = make_tamil_mode(e);
    for (std::size_t v = 0; v < VOWELS; ++v) t.code[FIRST_VOWEL + v].next_vowel = static_cast<std::uint8_t>(v);
    t.code['\n'].line_end = 1;
    std::size_t at = 0;
    for (int c = FIRST_CONSONANT; c <= LAST_CONSONANT; ++c) {
        t.code[c].is_consonant = 1;
        t.code[c].by_next = 0xFF;
        t.code[c].row = static_cast<std::uint16_t>(at);
        for (std::size_t v = 0; v <= VOWELS; ++v) {
            Bytes b = syllable_bytes(e, static_cast<LetterCode>(c), static_cast<LetterCode>(v < VOWELS ? FIRST_VOWEL + v : PULLI));
            if (b.size == 0) t.code[c].stops = 1;  // sha: none of the three has it
            t.entries[at++] = b;
        }
    }
    for (int c = 0; c < 256; ++c) {
        if (t.code[c].is_consonant) continue;
        const Code& code = tamil[c];
        const bool vowel = c >= FIRST_VOWEL && c <= PULLI;
        t.code[c].row = static_cast<std::uint16_t>(at);
        t.code[c].by_previous = vowel ? 1 : 0;
        t.code[c].stops = code.kind == BYTES ? 0 : 1;
        t.entries[at++] = code.bytes;
        t.entries[at++] = vowel ? Bytes{} : code.bytes;  // after a consonant, which wrote it
    }
    return t;
}

inline constexpr FastTables FAST[legacy::ENCODINGS] = {
    make_fast_tables(Encoding::Tam), make_fast_tables(Encoding::Tab), make_fast_tables(Encoding::Bamini)};

// Whole entries are copied: eight bytes for at most seven.
inline constexpr std::size_t STEP = 16;

struct Tables {
    const FastTables& fast;
    const std::array<Code, 256>& tamil;
    const std::array<Code, 128>& ascii;
    const std::array<CharByte, 64>& chars;
};

// Plain text from p[i] on, up to `stop` (before the last code: each code
// looks at the one after it) or the first code it cannot write; returns
// where it stopped, past a vowel code that the consonant before it took.
template <Encoding E>
std::size_t run_fast(LegacyWriterState& s, const std::uint8_t* p, std::size_t i, std::size_t stop, std::uint8_t*& w) noexcept {
    static constexpr const FastTables& fast = FAST[static_cast<int>(E)];
    const std::size_t start = i;
    std::uint8_t* o = w;
    std::uint64_t lines = 0;
    std::size_t after_consonant = 0;  // the code before the first was written by the full step
    for (; i < stop; ++i) {
        const CodeInfo& c = fast.code[p[i]];
        if (c.stops) break;
        const std::size_t k = c.row + (fast.code[p[i + 1]].next_vowel & c.by_next) + (after_consonant & c.by_previous);
        const Bytes& b = fast.entries[k];
        std::memcpy(o, &b, sizeof(Bytes));
        o += b.size;
        lines += c.line_end;
        after_consonant = c.is_consonant;
    }
    s.losses.line += lines;
    w = o;
    // A vowel code that the consonant before it wrote with it is read.
    if (i > start && fast.code[p[i - 1]].is_consonant && fast.code[p[i]].next_vowel < VOWELS) ++i;
    return i;
}

void put_lost(std::uint8_t*& w, LegacyWriterState& s, char32_t ch) noexcept {
    s.losses.lose(ch);
    if (!s.losses.drop) *w++ = '?';
}

void put_bytes(std::uint8_t*& w, const Bytes& b) noexcept {
    std::memcpy(w, &b, sizeof(Bytes));
    w += b.size;
}

void put_code(std::uint8_t*& w, LegacyWriterState& s, const Code& code) noexcept {
    if (code.kind == LOST) put_lost(w, s, code.lost);
    else put_bytes(w, code.bytes);
}

void put_char(std::uint8_t*& w, LegacyWriterState& s, const Tables& t, char32_t ch) noexcept {
    if (ch < 0x80) {
        put_code(w, s, t.ascii[ch]);
        return;
    }
    for (const CharByte& x : t.chars) {
        if (x.ch == 0) break;
        if (x.ch == ch) {
            *w++ = x.byte;
            return;
        }
    }
    put_lost(w, s, ch);
}

// A foreign character of a roman passage: its byte, else its ASCII
// look-alike where the encoding holds that ASCII (never longer than the
// character's UTF-8 bytes), else "?".
void put_foreign(std::uint8_t*& w, LegacyWriterState& s, const Tables& t, char32_t ch) noexcept {
    const std::string_view like = ascii_look_alike(ch);
    bool held = !like.empty();
    for (const CharByte& x : t.chars) {
        if (x.ch == 0) break;
        if (x.ch == ch) held = false;
    }
    for (char c : like) held = held && t.ascii[static_cast<std::uint8_t>(c)].kind == BYTES;
    if (!held) {
        put_char(w, s, t, ch);
        return;
    }
    s.losses.approximate(ch);
    if (s.losses.drop) return;
    for (char c : like) put_bytes(w, t.ascii[static_cast<std::uint8_t>(c)].bytes);
}

// The consonant c with the vowel code v after it; returns whether v was used.
bool put_syllable(std::uint8_t*& w, LegacyWriterState& s, const FastTables& fast, LetterCode c, int v) noexcept {
    const bool vowel = v >= FIRST_VOWEL && v <= PULLI;
    const Bytes& b = fast.entries[fast.code[c].row + (vowel ? v - FIRST_VOWEL : VOWELS)];
    if (b.size == 0) put_lost(w, s, 0x0BB6);  // sha
    else put_bytes(w, b);
    return vowel;
}

template <Encoding E>
Progress write(LegacyWriterState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    static constexpr int X = static_cast<int>(E);
    const Tables t{FAST[X], TAMIL_MODE[X], ASCII[X], CHAR_BYTES[X]};
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::uint8_t* w = out.data();
    std::uint8_t* const end = out.data() + out.size();
    std::size_t i = 0;
    if (s.consonant != 0 && n != 0) {
        if (put_syllable(w, s, t.fast, s.consonant, p[0])) i = 1;
        s.consonant = 0;
    }
    while (i < n && static_cast<std::size_t>(end - w) >= STEP) {
        if (!s.roman && !s.in_command && !s.after_switch && i + 1 < n) {
            // Plain text and whole syllables, as many codes as surely fit.
            const std::size_t stop = i + std::min(n - 1 - i, (static_cast<std::size_t>(end - w) - STEP) / 5);
            i = run_fast<E>(s, p, i, stop, w);
            if (i == n || static_cast<std::size_t>(end - w) < STEP) break;
        }
        const std::uint8_t c = p[i];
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
                put_code(w, s, t.ascii[c]);
                ++i;
            } else if (c == TAMIL_ON) {
                s.roman = false;
                s.after_switch = s.command_blanks;
                ++i;
            } else if (c == ROMAN_ON || c == CMD_OLD || c == CMD_NEW) {
                ++i;
            } else {
                const int len = utf8::well_formed_length(p + i, n - i, true);
                if (len < 0 && !last) break;  // the next piece may finish the character
                if (len > 0) {
                    put_foreign(w, s, t, utf8::decode(p + i, len));
                    i += static_cast<std::size_t>(len);
                } else {
                    put_char(w, s, t, utf8::windows_1252(c));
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
            if (c < 0x80) put_code(w, s, t.ascii[c]);
            else put_char(w, s, t, utf8::windows_1252(c));
            ++i;
            continue;
        }
        const Code& code = t.tamil[c];
        switch (code.kind) {
            case BYTES: put_bytes(w, code.bytes); ++i; break;
            case CONSONANT:
                if (i + 1 == n && !last) {
                    s.consonant = c;  // its vowel comes with the next piece
                    ++i;
                } else {
                    i += put_syllable(w, s, t.fast, c, i + 1 < n ? p[i + 1] : -1) ? 2 : 1;
                }
                break;
            case LOST: put_lost(w, s, code.lost); ++i; break;
            case COMMAND: s.in_command = true; put_code(w, s, t.ascii[c]); ++i; break;
            case SEPARATOR: ++i; break;
            case TO_TAMIL: s.after_switch = s.command_blanks; ++i; break;
            case TO_ROMAN: s.roman = true; s.after_switch = s.command_blanks; ++i; break;
            case NOTHING: ++i; break;
        }
    }
    return {i, static_cast<std::size_t>(w - out.data())};
}

}  // namespace

Progress write_legacy(LegacyWriterState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    switch (legacy::encoding_of(s.format)) {
        case Encoding::Tam: return write<Encoding::Tam>(s, in, out, last);
        case Encoding::Tab: return write<Encoding::Tab>(s, in, out, last);
        case Encoding::Bamini: return write<Encoding::Bamini>(s, in, out, last);
    }
    return {};
}

std::size_t finish(LegacyWriterState& s, MutableByteSpan out) noexcept {
    std::uint8_t* w = out.data();
    if (s.consonant != 0) put_syllable(w, s, FAST[static_cast<int>(legacy::encoding_of(s.format))], s.consonant, -1);
    s.consonant = 0;
    return static_cast<std::size_t>(w - out.data());
}

std::size_t write_legacy(ByteSpan in, MutableByteSpan out, FormatCode format) noexcept {
    LegacyWriterState fresh;
    fresh.format = format;
    return convert_whole(fresh, in, out,
                         [](LegacyWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_legacy(s, i, o, l); },
                         [](LegacyWriterState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
