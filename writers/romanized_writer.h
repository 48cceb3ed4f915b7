#pragma once
// Letter code to romanized Tamil: the engine shared by the Nelvi and the
// Madurai writers, which differ in three tokens and in the word rules that
// only Nelvi applies.
//
// Bytes handled: letter codes 'A'..'Z' and 'a'..'z' become tokens; digit,
// sign and command codes 0xA0..0xB8 become "@" names and backslash commands;
// every other byte is copied unchanged.  0xB4 turns roman mode on (bytes
// copied unchanged until 0xB3, which is written as the Tamil switch), and a
// backslash in Tamil mode opens a command that is copied up to and
// including the next byte below 0x21, or up to a mode switch.  In a roman
// passage a backslash is text, and the reader reads it back as text, except
// where it begins a spelling of the Tamil switch ("\tamil"): that backslash
// is written "?" and counted as lost.
//
// Flags carried from one piece of text to the next (RomanizedWriterState):
// Tamil mode, inside a command, the hard flag (the next stop is written
// voiceless: "k" not "g") and, for Nelvi, the start of a word.  The last
// bytes written stay held back, because Nelvi writes e + lla + a as "au"
// and so may take back an "e" or an "o" already written.
//
// A code's token depends on up to two codes after it (the pulli, a nasal's
// stop), so a piece that is not the last leaves its final two codes unread,
// and a backslash in a roman passage the nine after it.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/converter.h"
#include "core/letter_code.h"
#include "writers/character_losses.h"

namespace kaviron {

// Four bytes are enough for the au rule to take back an "e", then see an
// "o" and the byte before it.
inline constexpr std::size_t ROMANIZED_HELD = 4;

struct RomanizedWriterState {
    HeldOutput<ROMANIZED_HELD> held;
    bool tamil_mode = true;
    bool in_command = false;
    bool hard_next = true;
    bool word_start = true;
    // A roman passage's text that the reader would take for the Tamil
    // switch: its backslash is written "?".  Lines are counted up to the first.
    CharacterLosses losses;
};

inline void collect_diagnostics(const RomanizedWriterState& s, Diagnostics& d) noexcept { collect_losses(s.losses, d); }

// The longest token ("@piLLaiyaar"); no code writes more.
inline constexpr std::size_t ROMANIZED_MAX_TOKEN = 11;

namespace romanized {

// The stops and nasals ka .. ma: soft form (after a vowel, a nasal, ...) and
// hard form (at the start of a word, after a sign, with the pulli, ...).
struct TwoForms {
    LetterCode code;
    std::string_view soft, hard;
};
inline constexpr TwoForms TWO_FORM_CONSONANTS[] = {
    {'A', "g", "k"},    // ka
    {'B', "NG", "NG"},  // nga
    {'C', "s", "ch"},   // ca
    {'D', "NY", "NY"},  // nya
    {'E', "d", "t"},    // tta
    {'F', "N", "N"},    // nna
    {'G', "dh", "th"},  // ta
    {'H', "nN", "nN"},  // dental na
    {'I', "b", "p"},    // pa
    {'J', "m", "m"},    // ma
};

struct OneToken {
    LetterCode code;
    std::string_view token;
};
inline constexpr OneToken ONE_FORM_CONSONANTS[] = {
    {'K', "y"},    // ya
    {'L', "r"},    // ra
    {'M', "l"},    // la
    {'N', "v"},    // va
    {'O', "zh"},   // zha
    {'P', "L"},    // lla; Nelvi writes lla + a as "au" after an "e"
    {'Q', "R"},    // rra
    {'R', "n"},    // alveolar na; Nelvi chooses "Nn", "n_" or "n" by position
    {'S', "@s"},   // sha
    {'T', "sh"},   // ssa
    {'U', "S"},    // sa
    {'V', "H"},    // ha
    {'W', "j"},    // ja
    {'X', "ksh"},  // ksha
};

// Vowels a .. au, then the pulli (or aytham), which writes nothing; two in
// a row write "q".
inline constexpr OneToken VOWEL_TOKENS[] = {
    {'n', "a"}, {'o', "aa"}, {'p', "i"}, {'q', "ee"}, {'r', "u"}, {'s', "oo"}, {'t', "e"},
    {'u', "E"}, {'v', "ai"}, {'w', "o"}, {'x', "O"},  {'y', "ow"}, {'z', ""},
};

// Digits and signs 0xA0 .. 0xB2, then the commands 0xB5 .. 0xB8; the two
// mode switches 0xB3 and 0xB4 are each scheme's own.
inline constexpr OneToken SIGN_TOKENS[] = {
    {0xA0, "@0"},          {0xA1, "@1"},        {0xA2, "@2"},       {0xA3, "@3"},
    {0xA4, "@4"},          {0xA5, "@5"},        {0xA6, "@6"},       {0xA7, "@7"},
    {0xA8, "@8"},          {0xA9, "@9"},        {0xAA, "@piLLaiyaar"}, {0xAB, "@maadham"},
    {0xAC, "@varudam"},    {0xAD, "@mElpadi"},  {0xAE, "@Om"},      {0xAF, "sri"},
    {0xB0, "@Naa"},        {0xB1, "@Raa"},      {0xB2, "@naa"},
    {0xB5, "\\rm "},       {0xB6, "\\old "},    {0xB7, "\\new "},   {0xB8, "\\grantham "},
};

// What the romanized reader takes for the Tamil switch wherever it stands,
// in a roman passage too, so no passage can hold these as text.  Each
// begins with a backslash and holds no other.
inline constexpr std::string_view TAMIL_SWITCH_SPELLINGS[] = {"\\(TAMIL)", "\\(TAMIL20)", "\\Tamil", "\\tamil", "\\bt"};
inline constexpr std::size_t LONGEST_TAMIL_SWITCH = 10;

enum class Match { NO, YES, UNDECIDED };

// Whether the text at q (`left` bytes of it in hand) begins with a Tamil
// switch; UNDECIDED when only more text can tell.
constexpr Match tamil_switch_at(const std::uint8_t* q, std::size_t left, bool last) noexcept {
    bool undecided = false;
    for (std::string_view spelling : TAMIL_SWITCH_SPELLINGS) {
        std::size_t k = 0;
        while (k < spelling.size() && k < left && q[k] == static_cast<std::uint8_t>(spelling[k])) ++k;
        if (k == spelling.size()) return Match::YES;
        if (k == left && !last) undecided = true;
    }
    return undecided ? Match::UNDECIDED : Match::NO;
}

consteval bool tamil_switches_are_well_formed() {
    for (std::string_view spelling : TAMIL_SWITCH_SPELLINGS) {
        if (spelling.size() > LONGEST_TAMIL_SWITCH || spelling.size() < 2 || spelling[0] != '\\' ||
            spelling.substr(1).find('\\') != std::string_view::npos) {
            return false;
        }
    }
    return LONGEST_TAMIL_SWITCH <= MAX_LOOKAHEAD;
}
static_assert(tamil_switches_are_well_formed());

// A backslash, a word of letters, exactly one blank.
constexpr bool is_command_token(std::string_view t) {
    if (t.size() < 3 || t.front() != '\\' || t.back() != ' ') return false;
    for (char c : t.substr(1, t.size() - 2)) {
        if (!is_letter(static_cast<std::uint8_t>(c))) return false;
    }
    return true;
}

constexpr bool is_printable_token(std::string_view t) {
    if (t.size() > ROMANIZED_MAX_TOKEN) return false;
    for (char c : t) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

// The charts cover their codes in order, one row each, with printable
// tokens, hard forms only where the consonant has two, and the digit and
// command tokens in their fixed shapes.
consteval bool charts_are_well_formed() {
    LetterCode next = 'A';
    for (const TwoForms& r : TWO_FORM_CONSONANTS) {
        if (r.code != next++ || r.soft.empty() || !is_printable_token(r.soft) || !is_printable_token(r.hard)) {
            return false;
        }
    }
    for (const OneToken& r : ONE_FORM_CONSONANTS) {
        if (r.code != next++ || r.token.empty() || !is_printable_token(r.token)) return false;
    }
    if (next != LAST_CONSONANT + 1) return false;
    next = FIRST_VOWEL;
    for (const OneToken& r : VOWEL_TOKENS) {
        if (r.code != next++ || !is_printable_token(r.token) || r.token.empty() != (r.code == PULLI)) return false;
    }
    next = FIRST_DIGIT;
    for (const OneToken& r : SIGN_TOKENS) {
        if (next == TAMIL_ON) next = CMD_RM;
        if (r.code != next++ || r.token.empty() || !is_printable_token(r.token)) return false;
        if (r.code <= FIRST_DIGIT + 9 &&
            (r.token.size() != 2 || r.token[0] != '@' || r.token[1] != '0' + (r.code - FIRST_DIGIT))) {
            return false;
        }
        if (r.code >= CMD_RM && !is_command_token(r.token)) return false;
    }
    return next == CMD_GRANTHAM + 1;
}
static_assert(charts_are_well_formed());

// What a code writes and leaves behind, for one combination of the flags
// and look-ahead that decide it; padded to 16 bytes so that writing it is
// one fixed-size copy (the bytes past `size` land in room the step owns and
// are overwritten by the next one).
struct alignas(16) Entry {
    std::array<std::uint8_t, 12> token{};
    std::uint8_t rare = 0;  // a rule the table cannot hold: RARE_* below
    std::uint8_t pad = 0;
    std::uint8_t next = 0;  // the flags after this code: HARD_BIT | WORD_START_BIT
    std::uint8_t size = 0;
};
static_assert(sizeof(Entry) == 16 && ROMANIZED_MAX_TOKEN <= 12);

// Writing an entry copies all 16 bytes, so a step needs that much room.
inline constexpr std::size_t PADDED_STEP = sizeof(Entry);

// The flags sit at their place in an entry's key (below), so the loop
// uses them without a shift.
inline constexpr std::uint8_t HARD_BIT = 2, WORD_START_BIT = 4;
inline constexpr std::uint8_t RARE_COMMAND = 1, RARE_ROMAN = 2, RARE_LLA = 4;

struct Scheme {
    bool word_rules;            // Nelvi's nasal, alveolar na, word-initial and au rules
    std::string_view tamil_on;  // the token of 0xB3
    std::string_view roman_on;  // the token of 0xB4
};

// The key of a code's entry: the code, then the flags and the look-ahead
// that can change what it writes.  Madurai needs only the hard flag and the
// pulli; Nelvi also the start of a word and whether the code after next is
// a stop that the code's nasal rule names.
inline constexpr unsigned PULLI_NEXT_BIT = 1;  // then HARD_BIT, WORD_START_BIT, BEFORE_STOP_BIT
inline constexpr unsigned BEFORE_STOP_BIT = 8;
constexpr unsigned key_bits(bool word_rules) { return word_rules ? 4 : 2; }
// The flags a scheme carries: Madurai has no word start.
constexpr std::uint8_t kept_flags(bool word_rules) { return word_rules ? HARD_BIT | WORD_START_BIT : HARD_BIT; }

// A consonant and the vowel or pulli after it, most of any Tamil text, is
// one entry, numbered after the codes' own: 256 + the consonant's place in
// 1..24 times 16 + the second code's place in 1..13 (a .. au, the pulli).
// Its key's flags are the consonant's, its pulli and stop bits those of the
// code after the pair.  Lla + a is no pair: it may be the au sign.
inline constexpr std::size_t PAIRS = 25 * 16;
// An entry's place: the flag and look-ahead bits above the code's or pair's
// number, so that the entries of the common flags lie close together.
inline constexpr std::size_t NUMBERS = 1024;
static_assert(256 + PAIRS <= NUMBERS);
constexpr std::size_t entry_at(std::size_t number, std::size_t bits) { return number | bits << 10; }

constexpr bool is_pair(bool word_rules, LetterCode c, LetterCode v) {
    return (static_cast<std::uint8_t>(c - FIRST_CONSONANT) <= LAST_CONSONANT - FIRST_CONSONANT) &
           (static_cast<std::uint8_t>(v - FIRST_VOWEL) <= PULLI - FIRST_VOWEL) & !(word_rules && c == 'P' && v == 'n');
}
constexpr std::size_t pair_number(LetterCode c, LetterCode v) {
    return 256 + (std::size_t{c} - FIRST_CONSONANT + 1) * 16 + (std::size_t{v} - FIRST_VOWEL + 1);
}

template <bool WORD_RULES>
struct Tables {
    std::array<Entry, NUMBERS << key_bits(WORD_RULES)> entries{};
    // The flags after a code, by the code and the pulli after it, as
    // (flags & low byte) | high byte: the entries' `next` in a form that
    // needs no load after the flags are known, which keeps the loop fast.
    std::array<std::uint16_t, (256 + PAIRS) * 2> next_flags{};
    // The stops after next that change a code: ka for nga, ca for nya, tta
    // for nna, ta for the dental na, and all four for the alveolar na.
    // before_stop[code * 8 + stop_class[after next]] is BEFORE_STOP_BIT or 0.
    std::array<std::uint8_t, 256> stop_class{};
    std::array<std::uint8_t, 256 * 8> before_stop{};
    // The rare marks that the next code can make real: lla only before a.
    std::array<std::uint8_t, 256> rare_before{};
};

constexpr Entry entry_of(std::string_view token, std::uint8_t next, std::uint8_t rare) {
    Entry e;
    for (std::size_t i = 0; i < token.size(); ++i) e.token[i] = static_cast<std::uint8_t>(token[i]);
    e.size = static_cast<std::uint8_t>(token.size());
    e.next = next;
    e.rare = rare;
    return e;
}

constexpr std::string_view chart_token(const OneToken* begin, const OneToken* end, LetterCode c) {
    for (const OneToken* r = begin; r != end; ++r) {
        if (r->code == c) return r->token;
    }
    return {};
}

// What one code writes, and the flags after it, by the rules: the pulli
// look-ahead, the hard or soft form, and for Nelvi the nasal before its
// stop, the alveolar na by position and the word-initial ca and dental na.
template <bool WORD_RULES>
constexpr Entry rule_entry(const Scheme& scheme, LetterCode c, bool hard, bool word_start, bool pulli_next,
                           bool before_stop) {
    if (!is_letter(c) && !is_sign_code(c)) {
        // Copied; the byte after it starts a word with a hard stop.
        Entry e = entry_of("", kept_flags(WORD_RULES), c == BACKSLASH ? RARE_COMMAND : 0);
        e.token[0] = c;
        e.size = 1;
        return e;
    }
    if (is_sign_code(c)) {
        std::string_view token = c == TAMIL_ON   ? scheme.tamil_on
                                 : c == ROMAN_ON ? scheme.roman_on
                                                 : chart_token(std::begin(SIGN_TOKENS), std::end(SIGN_TOKENS), c);
        return entry_of(token, HARD_BIT, c == ROMAN_ON ? RARE_ROMAN : 0);
    }
    const bool nasal = c == 'B' || c == 'D' || c == 'F' || c == 'H';
    if (pulli_next && c >= 'A' && c <= 'R') {
        hard = c == 'A' || c == 'C' || c == 'E' || c == 'G' || c == 'I' || c == 'Q';
    }
    std::string_view token;
    if (c >= 'A' && c <= 'J') {
        token = hard ? TWO_FORM_CONSONANTS[c - 'A'].hard : TWO_FORM_CONSONANTS[c - 'A'].soft;
    } else if (c <= LAST_CONSONANT) {
        token = chart_token(std::begin(ONE_FORM_CONSONANTS), std::end(ONE_FORM_CONSONANTS), c);
    } else {
        token = chart_token(std::begin(VOWEL_TOKENS), std::end(VOWEL_TOKENS), c);  // glyph codes: nothing
    }
    if (c == PULLI && pulli_next) token = "q";
    bool next_hard = hard && !is_vowel(c);
    std::uint8_t rare = 0;
    if (WORD_RULES) {
        if (nasal) {
            next_hard = false;
            if (before_stop) token = "n";
        }
        if (c == 'R') token = word_start ? "Nn" : pulli_next && before_stop ? "n_" : "n";
        if (word_start && c == 'C') token = "s";
        if (word_start && c == 'H') token = "n";
        if (c == 'P') rare = RARE_LLA;
    }
    return entry_of(token, next_hard ? HARD_BIT : 0, rare);
}

template <bool WORD_RULES>
constexpr Tables<WORD_RULES> build_tables(const Scheme& scheme) {
    if (scheme.word_rules != WORD_RULES || !is_command_token(scheme.tamil_on) || !is_command_token(scheme.roman_on)) {
        throw "bad scheme";
    }
    Tables<WORD_RULES> t;
    for (std::size_t key = 0; key < (std::size_t{256} << key_bits(WORD_RULES)); ++key) {
        t.entries[entry_at(key >> key_bits(WORD_RULES), key & ((1u << key_bits(WORD_RULES)) - 1))] = rule_entry<WORD_RULES>(
            scheme, static_cast<LetterCode>(key >> key_bits(WORD_RULES)), (key & HARD_BIT) != 0,
            WORD_RULES && (key & WORD_START_BIT) != 0, (key & PULLI_NEXT_BIT) != 0,
            WORD_RULES && (key & BEFORE_STOP_BIT) != 0);
    }
    for (std::size_t c = 0; c < 256; ++c) {
        for (unsigned pulli = 0; pulli < 2; ++pulli) {
            const std::uint8_t after_soft = t.entries[entry_at(c, pulli)].next;
            const std::uint8_t after_hard = t.entries[entry_at(c, pulli | HARD_BIT)].next;
            // The word start and the stop after next never change the flags after a code.
            for (std::size_t other = 0; other < (std::size_t{1} << key_bits(WORD_RULES)); other += 4) {
                if (t.entries[entry_at(c, pulli | other)].next != after_soft ||
                    t.entries[entry_at(c, pulli | other | HARD_BIT)].next != after_hard) {
                    throw "flags depend on more than the hard flag";
                }
            }
            if ((after_soft & ~after_hard) != 0) throw "a hard flag that turns off the next one";
            const auto keep = static_cast<std::uint8_t>(after_hard ^ after_soft);
            t.next_flags[c * 2 + pulli] = static_cast<std::uint16_t>(keep | after_soft << 8);
        }
    }
    t.rare_before.fill(RARE_COMMAND | RARE_ROMAN);
    t.rare_before['n'] |= RARE_LLA;
    t.stop_class['A'] = 1, t.stop_class['C'] = 2, t.stop_class['E'] = 3, t.stop_class['G'] = 4;
    t.before_stop['B' * 8 + 1] = t.before_stop['D' * 8 + 2] = BEFORE_STOP_BIT;
    t.before_stop['F' * 8 + 3] = t.before_stop['H' * 8 + 4] = BEFORE_STOP_BIT;
    for (std::size_t k = 1; k <= 4; ++k) t.before_stop['R' * 8 + k] = BEFORE_STOP_BIT;
    for (LetterCode c = FIRST_CONSONANT; c <= LAST_CONSONANT; ++c) {
        for (LetterCode v = FIRST_VOWEL; v <= PULLI; ++v) {
            const std::size_t pair = pair_number(c, v);
            if ((t.entries[entry_at(c, 0)].rare & t.rare_before[v]) != 0) {
                if (c != 'P' || v != 'n') throw "a pair the loop does not know for one";
                continue;
            }
            const unsigned pulli_second = v == PULLI;
            for (std::size_t bits = 0; bits < (std::size_t{1} << key_bits(WORD_RULES)); ++bits) {
                // The first code's key: its own flags and stop, the pulli when the second is one.
                const std::size_t first_key = entry_at(c, (bits & ~std::size_t{PULLI_NEXT_BIT}) | pulli_second);
                const Entry& first = t.entries[first_key];
                // The second code's: the flags the first leaves, the pulli after the pair.
                const std::size_t second_key = entry_at(v, first.next | (bits & PULLI_NEXT_BIT));
                const Entry& second = t.entries[second_key];
                if (second.rare != 0 || t.before_stop[std::size_t{v} * 8 + 1] != 0) throw "a pair's second code has a rule";
                Entry e = first;
                for (std::size_t k = 0; k < second.size; ++k) e.token[e.size + k] = second.token[k];
                e.size = static_cast<std::uint8_t>(first.size + second.size);
                e.next = second.next;
                e.rare = 0;
                t.entries[entry_at(pair, bits)] = e;
            }
            for (unsigned pulli = 0; pulli < 2; ++pulli) {
                // (flags & k1 | s1) & k2 | s2 = flags & (k1 & k2) | (s1 & k2 | s2)
                const unsigned one = t.next_flags[std::size_t{c} * 2 + pulli_second];
                const unsigned two = t.next_flags[std::size_t{v} * 2 + pulli];
                const unsigned keep = one & two & 0xFF;
                const unsigned set = ((one >> 8) & two) | (two >> 8);
                t.next_flags[pair * 2 + pulli] = static_cast<std::uint16_t>(keep | set << 8);
            }
        }
    }
    return t;
}

inline constexpr Entry AU = entry_of("au", 0, 0);

// lla + a after the vowel "e", or after an "o" that begins a word, is the au sign:
// the "e" or "o" goes back and "au" takes the place of both codes.  True
// when it took something back.
template <class Cursor>
bool take_back_for_au(Cursor& o) noexcept {
    if (o.window() == 0) return false;
    bool au = false;
    // Only the vowel e's own "e": the second letter of "ee" (ii) stays.
    if (o.back() == 'e' && !(o.window() >= 2 && o.back(1) == 'e')) {
        o.take_back();
        au = true;
    }
    std::size_t w = o.window();
    if (w != 0 && o.back() == 'o' && (w == 1 || !is_letter(o.back(1)))) {
        o.take_back();
        au = true;
    }
    return au;
}

inline constexpr std::size_t BLOCK = 64;

// Whether a pair begins at each of b[0 .. 63], as bit k; reads b[0 .. 64].
template <bool WORD_RULES>
std::uint64_t pair_starts(const std::uint8_t* b) noexcept {
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    for (std::size_t k = 0; k < BLOCK; k += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k + 1));
        // Signed compares: the bytes from 0x80 are below every letter.
        const __m128i consonant = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(FIRST_CONSONANT - 1)),
                                                _mm_cmplt_epi8(x, _mm_set1_epi8(LAST_CONSONANT + 1)));
        const __m128i second = _mm_and_si128(_mm_cmpgt_epi8(y, _mm_set1_epi8(FIRST_VOWEL - 1)),
                                             _mm_cmplt_epi8(y, _mm_set1_epi8(PULLI + 1)));
        __m128i pair = _mm_and_si128(consonant, second);
        if (WORD_RULES) {
            const __m128i lla_a = _mm_and_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('P')), _mm_cmpeq_epi8(y, _mm_set1_epi8('n')));
            pair = _mm_andnot_si128(lla_a, pair);
        }
        bits |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(pair))) << k;
    }
#else
    for (std::size_t k = 0; k < BLOCK; ++k) bits |= std::uint64_t{is_pair(WORD_RULES, b[k], b[k + 1])} << k;
#endif
    return bits;
}

template <bool WORD_RULES, const Tables<WORD_RULES>& T>
Progress write_romanized(RomanizedWriterState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    OutputCursor<ROMANIZED_HELD> o(s.held, out);
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    unsigned flags = ((s.hard_next ? HARD_BIT : 0) | (s.word_start ? WORD_START_BIT : 0)) & kept_flags(WORD_RULES);
    bool tamil = s.tamil_mode, command = s.in_command;
    bool copying = command || !tamil;
    std::uint8_t* base = nullptr;  // the cursor's position when `w` took over from it
    std::uint8_t* w = nullptr;

    // Roman mode or a command: copies p[at] and returns COPIED, or returns
    // TO_TAMIL when p[at] ends the copying and is to be handled as in Tamil
    // mode, or WAIT when a backslash of a roman passage needs more text to
    // tell whether the reader would take it for the Tamil switch.  A mode
    // switch ends a command; a backslash opens one only in Tamil mode.
    enum Copied { TO_TAMIL, COPIED, WAIT };
    auto copied = [&](std::size_t at) __attribute__((always_inline)) {
        std::uint8_t c = p[at];
        if (c == TAMIL_ON || (c == ROMAN_ON && tamil)) {
            command = false;
        } else if (c == BACKSLASH && tamil) {
            command = true;
        } else if (c == BACKSLASH && !command) [[unlikely]] {
            const Match m = tamil_switch_at(p + at, n - at, last);
            if (m == Match::UNDECIDED) return WAIT;
            if (m == Match::YES) {
                s.losses.line += static_cast<std::uint64_t>(std::count(p, p + at, '\n'));
                s.losses.lose(BACKSLASH);
                if (s.losses.drop) {
                    flags = kept_flags(WORD_RULES);
                    return COPIED;
                }
                c = '?';
            }
        } else if (c < 0x21) {
            command = false;
        }
        if (c == TAMIL_ON) {
            tamil = true;
            flags |= HARD_BIT;
        }
        copying = command || !tamil;
        if (!copying) return TO_TAMIL;
        *w++ = c;
        flags = kept_flags(WORD_RULES);
        return COPIED;
    };

    // One code in Tamil mode, or with `pair` a consonant and the vowel or
    // pulli after it, q[1] and q[2] the two codes after the first; returns
    // how many codes it used up.  Inlined into both loops below, so that the
    // flags stay in registers.
    auto step = [&](const std::uint8_t* q, std::size_t pair) __attribute__((always_inline)) -> std::size_t {
        const std::uint8_t c = q[0], second = q[1];
        // A pair or one code, chosen without a branch: which comes next
        // cannot be foretold.  Only a pair's first code has the stop rule,
        // so the stop bit is the same for both.
        const std::size_t number = c ^ ((c ^ pair_number(c, second)) & (std::size_t{0} - pair));
        const unsigned pulli_next = q[1 + pair] == PULLI;
        std::size_t bits = flags | pulli_next;
        if constexpr (WORD_RULES) bits |= T.before_stop[std::size_t{c} * 8 + T.stop_class[q[2]]];
        const Entry* e = &T.entries[entry_at(number, bits)];
        const unsigned next = T.next_flags[number * 2 + pulli_next];
        flags = (flags & next) | (next >> 8);
        std::size_t used = 1 + pair;
        if (const unsigned rare = e->rare & T.rare_before[q[1]]) [[unlikely]] {
            if (rare == RARE_COMMAND) {
                command = copying = true;
            } else if (rare == RARE_ROMAN) {
                tamil = false;
                copying = true;
            } else {
                o.advance(static_cast<std::size_t>(w - base));
                if (take_back_for_au(o)) {
                    e = &AU;
                    used = 2;
                }
                base = w = o.write_area();
            }
        }
        std::memcpy(w, e, sizeof(Entry));
        w += e->size;
        return used;
    };

    // Codes whose two look-ahead codes are in this piece; a piece that is
    // not the last keeps the rest for the next.
    const std::size_t full = n > 2 ? n - 2 : 0;
    std::size_t i = 0;
    bool waiting = false;  // a backslash of a roman passage waits for the next piece
    while (i < full && o.room() >= PADDED_STEP && !waiting) {
        // Steps that fit in the room left, each writing at most one token.
        const std::size_t stop = std::min(full, i + (o.room() - PADDED_STEP) / ROMANIZED_MAX_TOKEN + 1);
        base = w = o.write_area();
        while (i < stop) {
            if (copying) [[unlikely]] {
                const Copied c = copied(i);
                if (c == COPIED) {
                    ++i;
                    continue;
                }
                if (c == WAIT) {
                    waiting = true;
                    break;
                }
            }
            if (i + BLOCK <= stop) {
                // A block of codes in Tamil mode.  A pair's second code (a
                // vowel or the pulli) never begins one, so where the steps
                // begin is known for the whole block at once, and the loop
                // walks them without waiting for each step's length.  The
                // stop leaves room for a step at every code of the block.
                const std::uint8_t* b = p + i;
                const std::uint64_t pairs = pair_starts<WORD_RULES>(b);
                std::uint64_t starts = ~(pairs << 1);
                std::size_t end = BLOCK + (pairs >> (BLOCK - 1));
                while (starts != 0) {
                    const auto k = static_cast<unsigned>(std::countr_zero(starts));
                    starts &= starts - 1;
                    const std::size_t pair = (pairs >> k) & 1;
                    const std::size_t used = step(b + k, pair);
                    // A command, a roman passage or the au sign: the rest by the step alone.
                    if (copying || used != 1 + pair) [[unlikely]] {
                        end = k + used;
                        break;
                    }
                }
                i += end;
                continue;
            }
            i += step(p + i, is_pair(WORD_RULES, p[i], p[i + 1]));
        }
        o.advance(static_cast<std::size_t>(w - base));
    }
    // At the end of the text the last codes see no code after them; a zero
    // byte there matches none of the codes the rules look for.
    while (last && i >= full && i < n && o.room() >= PADDED_STEP) {
        const std::uint8_t q[3] = {p[i], i + 1 < n ? p[i + 1] : std::uint8_t{0}, std::uint8_t{0}};
        base = w = o.write_area();
        if (copying && copied(i) == COPIED) {
            ++i;
        } else {
            i += step(q, is_pair(WORD_RULES, q[0], q[1]));
        }
        o.advance(static_cast<std::size_t>(w - base));
    }
    if (s.losses.lost.count == 0) s.losses.line += static_cast<std::uint64_t>(std::count(p, p + i, '\n'));
    s.hard_next = (flags & HARD_BIT) != 0;
    s.word_start = (flags & WORD_START_BIT) != 0;
    s.tamil_mode = tamil;
    s.in_command = command;
    return {i, o.hold()};
}

inline std::size_t finish_romanized(RomanizedWriterState& s, MutableByteSpan out) noexcept {
    return OutputCursor<ROMANIZED_HELD>(s.held, out).release();
}

}  // namespace romanized

// Eleven bytes ("@piLLaiyaar") per code at most.
constexpr std::size_t romanized_max_output(std::size_t n) noexcept { return ROMANIZED_MAX_TOKEN * n; }

}  // namespace kaviron
