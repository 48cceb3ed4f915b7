#pragma once
// Letter code to romanized Tamil: the engine shared by the Nelvi and the
// Madurai writers, which differ in three tokens and in the word rules that
// only Nelvi applies.
//
// Bytes handled: letter codes 'A'..'Z' and 'a'..'z' become tokens; digit,
// sign and command codes 0xA0..0xB8 become "@" names and backslash commands;
// every other byte is copied unchanged.  0xB4 turns roman mode on (bytes
// copied unchanged until 0xB3), and a backslash opens a command that is
// copied up to and including the next byte below 0x21.
//
// Flags carried from one piece of text to the next (RomanizedWriterState):
// Tamil mode, inside a command, the hard flag (the next stop is written
// voiceless: "k" not "g") and, for Nelvi, the start of a word.  The last
// bytes written stay held back, because Nelvi writes e + lla + a as "au"
// and so may take back an "e" or an "o" already written.
//
// A code's token depends on up to two codes after it (the pulli, a nasal's
// stop), so a piece that is not the last leaves its final two codes unread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/converter.h"
#include "core/letter_code.h"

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
};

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

// A backslash, a word of letters, exactly one blank.
consteval bool is_command_token(std::string_view t) {
    if (t.size() < 3 || t.front() != '\\' || t.back() != ' ') return false;
    for (char c : t.substr(1, t.size() - 2)) {
        if (!is_letter(static_cast<std::uint8_t>(c))) return false;
    }
    return true;
}

consteval bool is_printable_token(std::string_view t) {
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

// One token, padded, so that writing it is a fixed-size copy of its bytes.
struct Token {
    std::uint8_t size = 0;
    std::array<std::uint8_t, 15> bytes{};
};

consteval Token token_of(std::string_view s) {
    Token t;
    t.size = static_cast<std::uint8_t>(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) t.bytes[i] = static_cast<std::uint8_t>(s[i]);
    return t;
}

// What each code does besides writing its token.
enum CodeFlags : std::uint8_t {
    PLAIN = 1,         // copied unchanged; a word starts after it
    TAKES_PULLI = 2,   // 'A'..'R': the pulli after it decides the hard flag
    PULLI_HARD = 4,    // ka, ca, tta, ta, pa, rra: with the pulli, the next stop is hard
    KEEPS_HARD = 8,    // leaves the hard flag as it was (otherwise clears it)
    SETS_HARD = 16,    // plain bytes and signs: the next stop is hard
    WORD_RULE = 32,    // Nelvi decides its token from the word around it
    SWITCH = 64,       // the backslash opens a command, 0xB4 leaves Tamil mode
};

struct Scheme {
    bool word_rules;           // Nelvi's nasal, alveolar na, word-initial and au rules
    std::string_view tamil_on;  // the token of 0xB3
    std::string_view roman_on;  // the token of 0xB4
};

// Per code: its flags and its token with the hard flag off and on.
struct Tables {
    std::array<std::uint8_t, 256> flags{};
    std::array<std::array<Token, 256>, 2> tokens{};
};

consteval Tables build_tables(const Scheme& scheme) {
    if (!is_command_token(scheme.tamil_on) || !is_command_token(scheme.roman_on)) throw "bad mode token";
    Tables t;
    for (int c = 0; c < 256; ++c) {
        const auto code = static_cast<LetterCode>(c);
        if (!is_letter(code) && !is_sign_code(code)) {
            t.flags[c] = PLAIN | SETS_HARD | (code == BACKSLASH ? SWITCH : 0);
            t.tokens[0][c] = t.tokens[1][c] = Token{1, {code}};
        } else if (is_letter(code)) {
            // Glyph codes write nothing; the charts below fill in the letters.
            t.flags[c] = KEEPS_HARD;
        } else {
            t.flags[c] = SETS_HARD | (code == ROMAN_ON ? SWITCH : 0);
        }
    }
    for (const TwoForms& r : TWO_FORM_CONSONANTS) {
        t.tokens[0][r.code] = token_of(r.soft);
        t.tokens[1][r.code] = token_of(r.hard);
    }
    for (const OneToken& r : ONE_FORM_CONSONANTS) t.tokens[0][r.code] = t.tokens[1][r.code] = token_of(r.token);
    for (const OneToken& r : VOWEL_TOKENS) {
        t.tokens[0][r.code] = t.tokens[1][r.code] = token_of(r.token);
        if (r.code != PULLI) t.flags[r.code] = 0;  // a vowel leaves the next stop soft
    }
    for (const OneToken& r : SIGN_TOKENS) t.tokens[0][r.code] = t.tokens[1][r.code] = token_of(r.token);
    t.tokens[0][TAMIL_ON] = t.tokens[1][TAMIL_ON] = token_of(scheme.tamil_on);
    t.tokens[0][ROMAN_ON] = t.tokens[1][ROMAN_ON] = token_of(scheme.roman_on);

    for (LetterCode c = 'A'; c <= 'R'; ++c) t.flags[c] |= TAKES_PULLI;
    for (LetterCode c : {'A', 'C', 'E', 'G', 'I', 'Q'}) t.flags[c] |= PULLI_HARD;
    if (scheme.word_rules) {
        // A nasal leaves the next stop soft, with or without the pulli.
        for (LetterCode c : {'B', 'D', 'F', 'H'}) t.flags[c] &= static_cast<std::uint8_t>(~KEEPS_HARD);
        for (LetterCode c : {'B', 'C', 'D', 'F', 'H', 'P', 'R'}) t.flags[c] |= WORD_RULE;
    }
    return t;
}

inline constexpr Token NASAL_BEFORE_STOP = token_of("n");
inline constexpr Token NA_AT_WORD_START = token_of("Nn");
inline constexpr Token NA_BEFORE_STOP = token_of("n_");
inline constexpr Token NA_INSIDE_WORD = token_of("n");
inline constexpr Token CA_AT_WORD_START = token_of("s");
inline constexpr Token AU = token_of("au");

// A position past the end of the text holds no code and matches none.
inline constexpr int NO_CODE = -1;

// Nelvi's token for a code flagged WORD_RULE.  May take back written bytes
// (the au rule); sets `consumed` to 2 when the next code is used up too.
template <class Cursor>
const Token& word_rule_token(const Token& table_token, LetterCode c, int next, int after_next, bool word_start,
                             Cursor& o, std::size_t& consumed) noexcept {
    switch (c) {
        case 'B':
        case 'D':
        case 'F':
        case 'H':
            // A nasal before its own stop, whatever comes between, is "n";
            // so is the dental na at the start of a word.
            if (after_next == c - 1 || (c == 'H' && word_start)) return NASAL_BEFORE_STOP;
            return table_token;
        case 'R':
            if (word_start) return NA_AT_WORD_START;
            if (next == PULLI && (after_next == 'A' || after_next == 'C' || after_next == 'E' || after_next == 'G')) {
                return NA_BEFORE_STOP;
            }
            return NA_INSIDE_WORD;
        case 'C':
            return word_start ? CA_AT_WORD_START : table_token;
        case 'P': {
            // lla + a after an "e", or after an "o" that begins a word, is the
            // au sign: the "e" or "o" goes back and "au" takes its place.
            if (next != 'n' || o.window() == 0) return table_token;
            bool au = false;
            if (o.back() == 'e') {
                o.take_back();
                au = true;
            }
            std::size_t w = o.window();
            if (w != 0 && o.back() == 'o' && (w == 1 || !is_letter(o.back(1)))) {
                o.take_back();
                au = true;
            }
            if (!au) return table_token;
            consumed = 2;
            return AU;
        }
        default:
            return table_token;
    }
}

template <const Tables& T, bool WORD_RULES>
Progress write_romanized(RomanizedWriterState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    OutputCursor<ROMANIZED_HELD> o(s.held, out);
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    // Each code needs the two after it: a piece that is not the last keeps them for the next.
    const std::size_t end = last ? n : (n > 2 ? n - 2 : 0);
    bool hard = s.hard_next, word_start = s.word_start, tamil = s.tamil_mode, command = s.in_command;
    std::size_t i = 0;
    while (i < end && o.room() >= ROMANIZED_MAX_TOKEN) {
        const std::uint8_t c = p[i];
        if (!tamil || command) {
            if (c == BACKSLASH) {
                command = true;
            } else if (c < 0x21) {
                command = false;
            }
            if (c == TAMIL_ON) {
                tamil = true;
                hard = true;
            }
            if (command || !tamil) {
                o.put(c);
                hard = word_start = true;
                ++i;
                continue;
            }
            // A blank ending a command, or 0xB3 ending roman mode: handled below as in Tamil mode.
        }
        const int next = i + 1 < n ? p[i + 1] : NO_CODE;
        const std::uint8_t f = T.flags[c];
        if (next == PULLI) {
            if (f & TAKES_PULLI) {
                hard = (f & PULLI_HARD) != 0;
            } else if (c == PULLI) {
                o.put('q');  // an aytham before another: the reader's "q"
            }
        }
        const Token* t = &T.tokens[hard][c];
        std::size_t consumed = 1;
        if constexpr (WORD_RULES) {
            if (f & WORD_RULE) {
                const int after_next = i + 2 < n ? p[i + 2] : NO_CODE;
                t = &word_rule_token(*t, c, next, after_next, word_start, o, consumed);
            }
        }
        for (std::size_t k = 0; k < t->size; ++k) o.put(t->bytes[k]);
        hard = (hard && (f & KEEPS_HARD)) || (f & SETS_HARD);
        word_start = (f & PLAIN) != 0;
        if (f & SWITCH) {
            if (c == BACKSLASH) {
                command = true;
            } else {
                tamil = false;
            }
        }
        i += consumed;
    }
    s.hard_next = hard;
    s.word_start = word_start;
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
