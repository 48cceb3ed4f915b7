// Letter code to UTF-8 text, composed (NFC).
//
// Tamil mode: a consonant code and the vowel code after it write the
// consonant and its vowel sign (nothing for the inherent a, U+0BCD for z);
// a consonant followed by anything else, or by the end of the text, takes
// the pulli.  Vowel codes elsewhere are independent vowels, z the aytham.
// 0xA0..0xB2 write the digit or sign of SIGN_CHARS.  Codes with no character
// of their own: the glyph codes Y, Z, a..m write U+FFFD, so the loss shows;
// the pillaiyar suzhi writes U+0B89, the letter it is drawn as.  The
// underscore separates letters and writes nothing; a backslash command is
// copied up to and including the blank or control byte that ends it.
//
// Plain bytes 0x80 and above read as Windows-1252, as text from the
// clipboard does.  In a roman passage (0xB4 .. 0xB3) ASCII is copied, and
// bytes that form a well-formed UTF-8 sequence (FOREIGN_B3 standing for
// 0xB3) are a foreign character and are written back as it.
//
// 0xB3 and 0xB4 switch modes, 0xB5..0xB8 write nothing.  Letter code read
// from romanized text carries the blank that ends a switch command ("\roman
// text"); with command_blanks set, that one blank is dropped.
//
// Where SSE2 is at hand, plain text and syllables go in blocks of 16 codes:
// each code's entry is picked by the code and its neighbours for the whole
// block at once, then the entries are copied one after another; a block
// with a code the loop leaves to the full step goes by the code-by-code loop.
#include "writers/unicode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/utf8.h"

namespace kaviron {
namespace {

using utf8::Text;
using utf8::text_of;

// Consonant codes 'A' .. 'X'.
inline constexpr char32_t CONSONANT_CHARS[][3] = {
    /* A */ {0x0B95}, /* B */ {0x0B99}, /* C */ {0x0B9A}, /* D */ {0x0B9E}, /* E */ {0x0B9F}, /* F */ {0x0BA3},
    /* G */ {0x0BA4}, /* H */ {0x0BA8}, /* I */ {0x0BAA}, /* J */ {0x0BAE}, /* K */ {0x0BAF}, /* L */ {0x0BB0},
    /* M */ {0x0BB2}, /* N */ {0x0BB5}, /* O */ {0x0BB4}, /* P */ {0x0BB3}, /* Q */ {0x0BB1}, /* R */ {0x0BA9},
    /* S */ {0x0BB6}, /* T */ {0x0BB7}, /* U */ {0x0BB8}, /* V */ {0x0BB9}, /* W */ {0x0B9C},
    /* X */ {0x0B95, 0x0BCD, 0x0BB7},
};
static_assert(std::size(CONSONANT_CHARS) == LAST_CONSONANT - FIRST_CONSONANT + 1);

// Vowel codes 'n' .. 'y' and 'z': standing alone, and after a consonant.
inline constexpr char32_t VOWEL_CHARS[][2] = {
    /* n */ {0x0B85, 0},      /* o */ {0x0B86, 0x0BBE}, /* p */ {0x0B87, 0x0BBF}, /* q */ {0x0B88, 0x0BC0},
    /* r */ {0x0B89, 0x0BC1}, /* s */ {0x0B8A, 0x0BC2}, /* t */ {0x0B8E, 0x0BC6}, /* u */ {0x0B8F, 0x0BC7},
    /* v */ {0x0B90, 0x0BC8}, /* w */ {0x0B92, 0x0BCA}, /* x */ {0x0B93, 0x0BCB}, /* y */ {0x0B94, 0x0BCC},
    /* z */ {0x0B83, 0x0BCD},
};
static_assert(std::size(VOWEL_CHARS) == PULLI - FIRST_VOWEL + 1);

// Digit and sign codes 0xA0 .. 0xB2.
inline constexpr char32_t SIGN_CHARS[][4] = {
    /* 0xA0 */ {0x0BE6}, {0x0BE7}, {0x0BE8}, {0x0BE9}, {0x0BEA}, {0x0BEB}, {0x0BEC}, {0x0BED},
               {0x0BEE}, {0x0BEF},
    /* 0xAA */ {0x0B89},  // pillaiyar suzhi: no character of its own, drawn as u
    /* 0xAB */ {0x0BF4}, {0x0BF5}, {0x0BF8}, {0x0BD0},
    /* 0xAF */ {0x0BB8, 0x0BCD, 0x0BB0, 0x0BC0},
    /* 0xB0 */ {0x0BA3, 0x0BBE}, {0x0BB1, 0x0BBE}, {0x0BA9, 0x0BBE},
};
static_assert(std::size(SIGN_CHARS) == OLD_NAA - FIRST_DIGIT + 1);

// What each code does in Tamil mode.
enum Kind : std::uint8_t { COPY, TEXT, CONSONANT, COMMAND, SEPARATOR, TO_TAMIL, TO_ROMAN, NOTHING };

// An entry copied whole; `size` bytes of it count.
struct alignas(16) Chars {
    std::uint8_t bytes[15];
    std::uint8_t size;
};

constexpr Chars chars_of(const Text& a, const Text& b = {}) {
    Chars c{};
    for (std::size_t k = 0; k < a.size; ++k) c.bytes[c.size++] = a.bytes[k];
    for (std::size_t k = 0; k < b.size; ++k) c.bytes[c.size++] = b.bytes[k];
    return c;
}

struct TamilModeTables {
    std::array<Kind, 256> kind{};
    std::array<Text, 256> text{};       // for TEXT
    std::array<Text, 24> consonant{};
    std::array<Text, 13> sign{};        // after a consonant; 'n' writes nothing
    // For the run of plain text and syllables that make most of a text: each
    // code that is COPY or TEXT, and each consonant with each vowel code.
    std::array<bool, 256> simple{};
    std::array<Chars, 256> single{};
    std::array<std::array<Chars, 13>, 24> syllable{};
};

consteval TamilModeTables make_tables() {
    TamilModeTables t;
    for (int b = 0; b < 256; ++b) {
        auto c = static_cast<std::uint8_t>(b);
        t.text[c] = text_of(utf8::windows_1252(c));
        if (c >= 0x80) t.kind[c] = TEXT;
    }
    for (int c = FIRST_CONSONANT; c <= LAST_CONSONANT; ++c) {
        const char32_t* ch = CONSONANT_CHARS[c - FIRST_CONSONANT];
        t.kind[c] = CONSONANT;
        t.consonant[c - FIRST_CONSONANT] = text_of(ch[0], ch[1], ch[2]);
    }
    for (int c : {'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'}) {
        t.kind[c] = TEXT;
        t.text[c] = text_of(utf8::REPLACEMENT);
    }
    for (int c = FIRST_VOWEL; c <= PULLI; ++c) {
        t.kind[c] = TEXT;
        t.text[c] = text_of(VOWEL_CHARS[c - FIRST_VOWEL][0]);
        t.sign[c - FIRST_VOWEL] = text_of(VOWEL_CHARS[c - FIRST_VOWEL][1]);
    }
    for (int c = FIRST_DIGIT; c <= OLD_NAA; ++c) {
        const char32_t* ch = SIGN_CHARS[c - FIRST_DIGIT];
        t.text[c] = text_of(ch[0], ch[1], ch[2], ch[3]);
    }
    t.kind[BACKSLASH] = COMMAND;
    t.kind[UNDERSCORE] = SEPARATOR;
    t.kind[TAMIL_ON] = TO_TAMIL;
    t.kind[ROMAN_ON] = TO_ROMAN;
    for (int c = CMD_RM; c <= CMD_GRANTHAM; ++c) t.kind[c] = NOTHING;
    for (int c = 0; c < 256; ++c) {
        t.simple[c] = t.kind[c] == COPY || t.kind[c] == TEXT;
        t.single[c] = t.kind[c] == COPY ? Chars{{static_cast<std::uint8_t>(c)}, 1} : chars_of(t.text[c]);
    }
    for (std::size_t c = 0; c < 24; ++c) {
        for (std::size_t v = 0; v < 13; ++v) t.syllable[c][v] = chars_of(t.consonant[c], t.sign[v]);
    }
    return t;
}

inline constexpr TamilModeTables TABLES = make_tables();

// The fast loop writes each code of plain Tamil-mode text from one entry
// chosen by the code and its neighbours, with no branch on them: a consonant
// by the vowel code after it (or the pulli, when none follows), a vowel code
// by whether a consonant before it has already written it.  Mode and command
// codes stop it.
inline constexpr std::size_t VOWELS = PULLI - FIRST_VOWEL + 1;

struct CodeInfo {
    std::uint16_t row = 0;          // where the code's entries start in FastTables::entries
    std::uint8_t by_next = 0;       // 0xFF for a consonant: its entry is chosen by the code after it
    std::uint8_t by_previous = 0;   // 1 for a vowel code: its entry is chosen by the code before it
    std::uint8_t next_vowel = VOWELS;  // as the code after a consonant: a vowel code's index, else VOWELS (the pulli)
    std::uint8_t is_consonant = 0;  // as the code before a vowel code
    std::uint8_t stops = 0;         // 1 for a code the fast loop leaves to the full step
};

struct FastTables {
    std::array<CodeInfo, 256> code{};
    std::array<Chars, 24 * (VOWELS + 1) + 2 * 256> entries{};
};

consteval FastTables make_fast_tables() {
    FastTables t;
    for (std::size_t v = 0; v < VOWELS; ++v) t.code[FIRST_VOWEL + v].next_vowel = static_cast<std::uint8_t>(v);
    std::size_t at = 0;
    for (std::size_t c = 0; c < 24; ++c) {
        CodeInfo& info = t.code[FIRST_CONSONANT + c];
        info.is_consonant = 1, info.by_next = 0xFF, info.row = static_cast<std::uint16_t>(at);
        for (std::size_t v = 0; v < VOWELS; ++v) t.entries[at++] = TABLES.syllable[c][v];
        t.entries[at++] = TABLES.syllable[c][VOWELS - 1];  // no vowel code after it: the pulli
    }
    for (int c = 0; c < 256; ++c) {
        CodeInfo& info = t.code[c];
        if (info.is_consonant) continue;
        const bool vowel = c >= FIRST_VOWEL && c <= PULLI;
        info.stops = TABLES.simple[c] ? 0 : 1;
        info.by_previous = vowel ? 1 : 0;
        info.row = static_cast<std::uint16_t>(at);
        t.entries[at++] = TABLES.single[c];
        t.entries[at++] = vowel ? Chars{} : TABLES.single[c];  // after a consonant, which wrote it
    }
    return t;
}

inline constexpr FastTables FAST = make_fast_tables();

#if defined(__SSE2__)
// The entries of the block loop: every code alone (a consonant's slot is
// unused), then nothing (a vowel code its consonant took), then every
// consonant with each vowel code, the pulli last.
inline constexpr std::size_t BLOCK = 16;
inline constexpr std::size_t TAKEN_ENTRY = 256;
inline constexpr std::size_t SYLLABLE_ENTRIES = 257;

consteval std::array<Chars, SYLLABLE_ENTRIES + 24 * VOWELS> make_block_entries() {
    std::array<Chars, SYLLABLE_ENTRIES + 24 * VOWELS> t{};
    for (std::size_t c = 0; c < 256; ++c) t[c] = TABLES.single[c];
    for (std::size_t c = 0; c < 24; ++c)
        for (std::size_t v = 0; v < VOWELS; ++v) t[SYLLABLE_ENTRIES + c * VOWELS + v] = TABLES.syllable[c][v];
    return t;
}
inline constexpr auto BLOCK_ENTRIES = make_block_entries();

inline __m128i bytes_of(std::uint8_t b) noexcept { return _mm_set1_epi8(static_cast<char>(b)); }

// 0xFF where x is in lo .. hi.
inline __m128i in_range(__m128i x, std::uint8_t lo, std::uint8_t hi) noexcept {
    const __m128i d = _mm_sub_epi8(x, bytes_of(lo));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, bytes_of(static_cast<std::uint8_t>(hi - lo))), d);
}

// Blocks of BLOCK codes from p[i] on while they end before `stop` and hold
// no code the full step takes; `after_consonant` (1 or 0) says the code
// before p[i] is a consonant that takes a vowel code at p[i].  Returns where
// it stopped, with `after_consonant` for the code there.
std::size_t run_blocks(const std::uint8_t* p, std::size_t i, std::size_t stop, std::uint8_t*& w,
                       std::size_t& after_consonant) noexcept {
    std::uint8_t* o = w;
    std::size_t carry = after_consonant;
    const __m128i zero = _mm_setzero_si128();
    while (stop - i >= BLOCK) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, bytes_of(BACKSLASH)),
                                                          _mm_cmpeq_epi8(x, bytes_of(UNDERSCORE))),
                                             in_range(x, TAMIL_ON, CMD_GRANTHAM));
        if (_mm_movemask_epi8(special) != 0) break;
        const __m128i consonant = in_range(x, FIRST_CONSONANT, LAST_CONSONANT);
        const __m128i vowel = in_range(x, FIRST_VOWEL, PULLI);
        // A consonant's column: the vowel code after it, or the pulli.
        const __m128i next_vowel = in_range(next, FIRST_VOWEL, PULLI);
        const __m128i column = _mm_or_si128(_mm_and_si128(next_vowel, _mm_sub_epi8(next, bytes_of(FIRST_VOWEL))),
                                            _mm_andnot_si128(next_vowel, bytes_of(VOWELS - 1)));
        // A vowel code right after a consonant writes nothing.
        const __m128i before = _mm_or_si128(_mm_slli_si128(consonant, 1), _mm_cvtsi32_si128(carry != 0 ? 0xFF : 0));
        const __m128i taken = _mm_and_si128(before, vowel);
        alignas(16) std::uint16_t entry[BLOCK];
        for (int half = 0; half < 2; ++half) {
            auto widen = [&](__m128i v) { return half == 0 ? _mm_unpacklo_epi8(v, zero) : _mm_unpackhi_epi8(v, zero); };
            auto mask = [&](__m128i m) { return half == 0 ? _mm_unpacklo_epi8(m, m) : _mm_unpackhi_epi8(m, m); };
            const __m128i code = widen(x);
            const __m128i syllable = _mm_add_epi16(
                _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(code, _mm_set1_epi16(FIRST_CONSONANT)), _mm_set1_epi16(VOWELS)),
                              widen(column)),
                _mm_set1_epi16(SYLLABLE_ENTRIES));
            const __m128i alone = _mm_or_si128(_mm_andnot_si128(mask(taken), code),
                                               _mm_and_si128(mask(taken), _mm_set1_epi16(TAKEN_ENTRY)));
            const __m128i c = mask(consonant);
            _mm_store_si128(reinterpret_cast<__m128i*>(entry + 8 * half),
                            _mm_or_si128(_mm_and_si128(c, syllable), _mm_andnot_si128(c, alone)));
        }
        for (std::size_t k = 0; k < BLOCK; ++k) {
            const Chars& chars = BLOCK_ENTRIES[entry[k]];
            std::memcpy(o, &chars, sizeof chars);
            o += chars.size;
        }
        carry = static_cast<std::size_t>(_mm_movemask_epi8(consonant) >> (BLOCK - 1)) & 1;
        i += BLOCK;
    }
    w = o;
    after_consonant = carry;
    return i;
}
#endif

// The longest step: a consonant with its sign (or pulli), twelve bytes each
// at most, written through fixed-size copies of a whole Text, or one Chars.
inline constexpr std::size_t STEP = 2 * sizeof(Text::bytes) + sizeof(Chars);

inline void put(std::uint8_t*& w, const Text& t) noexcept {
    std::memcpy(w, t.bytes.data(), t.bytes.size());
    w += t.size;
}

// The consonant c with the vowel code v after it; returns whether v was used.
inline bool put_syllable(std::uint8_t*& w, LetterCode c, int v) noexcept {
    put(w, TABLES.consonant[c - FIRST_CONSONANT]);
    bool vowel = v >= FIRST_VOWEL && v <= PULLI;
    put(w, TABLES.sign[vowel ? v - FIRST_VOWEL : PULLI - FIRST_VOWEL]);
    return vowel;
}

// Plain text from p[i] on, up to `stop` (before the last code: each code
// looks at the one after it) or the first code it leaves to the full step;
// returns where it stopped, past a vowel code that the consonant before it took.
std::size_t run_fast(const std::uint8_t* p, std::size_t i, std::size_t stop, std::uint8_t*& w) noexcept {
    const std::size_t start = i;
    std::size_t after_consonant = 0;  // the code before the first was written by the full step
#if defined(__SSE2__)
    i = run_blocks(p, i, stop, w, after_consonant);
#endif
    std::uint8_t* o = w;
    for (; i < stop; ++i) {
        const CodeInfo& c = FAST.code[p[i]];
        if (c.stops) break;
        const std::size_t k = c.row + (FAST.code[p[i + 1]].next_vowel & c.by_next) + (after_consonant & c.by_previous);
        const Chars& chars = FAST.entries[k];
        std::memcpy(o, &chars, sizeof chars);
        o += chars.size;
        after_consonant = c.is_consonant;
    }
    w = o;
    if (i > start && FAST.code[p[i - 1]].is_consonant && FAST.code[p[i]].next_vowel < VOWELS) ++i;
    return i;
}

}  // namespace

Progress write_unicode(UnicodeWriterState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::uint8_t* w = out.data();
    std::uint8_t* const end = out.data() + out.size();
    std::size_t i = 0;
    if (s.consonant != 0 && n != 0) {
        if (put_syllable(w, s.consonant, p[0])) i = 1;
        s.consonant = 0;
    }
    while (i < n && static_cast<std::size_t>(end - w) >= STEP) {
        if (!s.roman && !s.in_command && !s.after_switch && i + 1 < n) {
            // Plain text and whole syllables, as many codes as surely fit.
            const std::size_t stop = i + std::min(n - 1 - i, (static_cast<std::size_t>(end - w) - STEP) / sizeof(Chars));
            i = run_fast(p, i, stop, w);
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
                    for (int k = 0; k < len; ++k) *w++ = p[i + k] == FOREIGN_B3 ? 0xB3 : p[i + k];
                    i += static_cast<std::size_t>(len);
                } else {
                    put(w, TABLES.text[c]);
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
            else put(w, TABLES.text[c]);
            ++i;
            continue;
        }
        switch (TABLES.kind[c]) {
            case COPY: *w++ = c; ++i; break;
            case TEXT: put(w, TABLES.text[c]); ++i; break;
            case CONSONANT:
                if (i + 1 == n && !last) {
                    s.consonant = c;  // its vowel comes with the next piece
                    ++i;
                } else {
                    i += put_syllable(w, c, i + 1 < n ? p[i + 1] : -1) ? 2 : 1;
                }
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

std::size_t finish(UnicodeWriterState& s, MutableByteSpan out) noexcept {
    std::uint8_t* w = out.data();
    if (s.consonant != 0) put_syllable(w, s.consonant, -1);
    s = UnicodeWriterState{};
    return static_cast<std::size_t>(w - out.data());
}

std::size_t write_unicode(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(UnicodeWriterState{}, in, out,
                         [](UnicodeWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_unicode(s, i, o, l); },
                         [](UnicodeWriterState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
