#pragma once
// Token tables of the romanized readers, and the reading engine they share.
//
// A token table has one entry for each input byte from '@' to 'z'.  An entry
// is one string: the longer tokens that begin with the entry's byte (its
// alternatives, tried in order), each followed by a comma, then one code for
// the byte alone and one for each alternative.  "Ch,CH,CCC" reads "Ch" and
// "CH" as ca, and "C" alone as ca too.  A code from 0xC0 to 0xDE names a run
// of codes in the expansion table.
//
// The string form is what people read and edit.  A compile-time walk checks
// it and compiles it into a dispatch table by first and second byte, with
// each token's codes spelt out in advance, so a typo breaks the build and
// reading never scans a comma.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "core/converter.h"
#include "core/letter_code.h"
#include "readers/romanized.h"

namespace kaviron::romanized {

inline constexpr std::uint8_t FIRST_TOKEN_BYTE = '@';
inline constexpr std::uint8_t LAST_TOKEN_BYTE = 'z';
inline constexpr std::size_t TOKEN_ENTRIES = LAST_TOKEN_BYTE - FIRST_TOKEN_BYTE + 1;
inline constexpr std::uint8_t FIRST_EXPANSION = 0xC0;
inline constexpr std::uint8_t LAST_EXPANSION = 0xDE;
inline constexpr std::size_t EXPANSION_ENTRIES = LAST_EXPANSION - FIRST_EXPANSION + 1;
inline constexpr std::size_t MAX_TOKEN_SIZE = 11;  // "@piLLaiyaar"
inline constexpr std::size_t MAX_EXPANSION_SIZE = 6;
inline constexpr std::size_t MAX_ALTERNATIVES = 160;

using TokenStrings = std::span<const char* const, TOKEN_ENTRIES>;
using ExpansionStrings = std::span<const char* const, EXPANSION_ENTRIES>;

// A code an entry may give: a letter or a byte standing for itself in the
// table's own range, a digit, sign, mode or command code, or an expansion.
constexpr bool is_token_code(std::uint8_t c) noexcept {
    return (c >= FIRST_TOKEN_BYTE && c <= LAST_TOKEN_BYTE) || is_sign_code(c) ||
           (c >= FIRST_EXPANSION && c <= LAST_EXPANSION);
}

constexpr std::size_t length_of(const char* s) noexcept {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

// Why a token table is malformed, or "" when it is sound.  Each alternative
// must begin with its entry's byte, be two to MAX_TOKEN_SIZE ASCII bytes long
// and never follow a shorter alternative that is its own beginning (or the
// first match would not be the longest); the codes, one more than the
// commas, must all be codes the reader knows.
constexpr std::string_view token_table_fault(TokenStrings entries) noexcept {
    std::size_t total = 0;
    for (std::size_t e = 0; e < TOKEN_ENTRIES; ++e) {
        const char* s = entries[e];
        if (s == nullptr) return "an entry is missing";
        const auto byte = static_cast<char>(FIRST_TOKEN_BYTE + e);
        std::size_t size = length_of(s);
        std::size_t commas = 0, codes_at = 0;
        for (std::size_t k = 0; k < size; ++k) {
            if (s[k] == ',') ++commas, codes_at = k + 1;
        }
        if (size - codes_at != commas + 1) return "the codes are not one more than the alternatives";
        for (std::size_t k = codes_at; k < size; ++k) {
            if (!is_token_code(static_cast<std::uint8_t>(s[k]))) return "a code is out of range";
        }
        total += commas;
        std::size_t start = 0;
        for (std::size_t a = 0; a < commas; ++a) {
            std::size_t end = start;
            while (s[end] != ',') ++end;
            std::string_view alt(s + start, end - start);
            if (alt.size() < 2) return "an alternative is shorter than two bytes";
            if (alt.size() > MAX_TOKEN_SIZE) return "an alternative is too long";
            if (alt[0] != byte) return "an alternative does not begin with its entry's byte";
            for (char c : alt) {
                if (static_cast<std::uint8_t>(c) >= 0x80) return "an alternative is not ASCII";
            }
            std::string_view before(s, start);
            while (!before.empty()) {
                std::size_t comma = before.find(',');
                if (alt.starts_with(before.substr(0, comma))) {
                    return "an alternative follows a shorter one that is its own beginning";
                }
                before.remove_prefix(comma + 1);
            }
            start = end + 1;
        }
    }
    if (total > MAX_ALTERNATIVES) return "too many alternatives";
    return "";
}

// Why an expansion table is malformed, or "" when it is sound: every entry
// is two to MAX_EXPANSION_SIZE Tamil letter codes.
constexpr std::string_view expansion_table_fault(ExpansionStrings entries) noexcept {
    for (const char* s : entries) {
        if (s == nullptr) return "an entry is missing";
        std::size_t size = length_of(s);
        if (size < 2 || size > MAX_EXPANSION_SIZE) return "an expansion is not two to six codes long";
        for (std::size_t k = 0; k < size; ++k) {
            auto c = static_cast<std::uint8_t>(s[k]);
            if (!is_consonant(c) && !is_vowel(c) && c != PULLI) return "an expansion code is not a letter code";
        }
    }
    return "";
}

// Not constexpr: reaching it during the compile-time walk stops the build.
inline void malformed_table(std::string_view) noexcept {}

// The codes of each expansion, from 0xC0 on; shared by both romanized readers.
inline constexpr const char* EXPANSIONS[] = {
    /* 0xC0 */ "tKz", "pKw", "pKr", "pKn", "pKw", "pKr", "rNn", "rNt",
    /* 0xC8 */ "rKp", "rNw", "zI", "RzQ", "BzA", "DzC", "DzW", "BzB",
    /* 0xD0 */ "HzG", "FzE", "GzG", "QzQ", "LzAzA", "LzCzC", "LzEzE", "LzGzG",
    /* 0xD8 */ "LzIzI", "ApQoR", "ApQoP", "ApQoL", "ApQnGr", "ApQuR", "ApQoK",
};
static_assert(std::size(EXPANSIONS) == EXPANSION_ENTRIES);
static_assert(expansion_table_fault(EXPANSIONS).empty());

// What a token writes in Tamil mode: its codes (an expansion spelt out) and
// what they leave behind.
struct Action {
    std::array<std::uint8_t, MAX_EXPANSION_SIZE> codes{};
    std::uint8_t count = 0;
    std::uint8_t flags = 0;
};
inline constexpr std::uint8_t LETTER = 1;   // the last code is a letter: no word begins after it
inline constexpr std::uint8_t PENDING = 2;  // the last code is a consonant that needs its pulli
inline constexpr std::uint8_t CLOSES = 4;   // the first code is in the vowel class: no pulli before it
inline constexpr std::uint8_t SPECIAL = 8;  // switches a mode, opens a command or escapes a byte

// Codes that close a consonant themselves: the vowels, the pulli and the
// glyph codes 'l' and 'm'.
constexpr bool in_vowel_class(std::uint8_t c) noexcept { return c >= 'l' && c <= 'z'; }

struct Alternative {
    std::array<std::uint8_t, MAX_TOKEN_SIZE> text{};
    std::uint8_t size = 0;
    std::uint16_t action = 0;
};

// The alternatives that begin with the same two bytes, in table order:
// alternatives[first, first + count).  Only these can match once the
// second byte is known.
struct Group {
    std::uint8_t first = 0;
    std::uint8_t count = 0;
    std::uint16_t pair = 0;  // if no longer one matches: the pair's own action (+1), or 0 for the byte alone
    std::array<std::uint64_t, 2> thirds{};  // the third bytes of its longer alternatives, a bit each
};

inline constexpr std::size_t MAX_ROWS = 32;  // bytes that start longer tokens, and the empty row 0
inline constexpr std::size_t MAX_ACTIONS = 256 + MAX_ALTERNATIVES;
inline constexpr std::uint16_t GROUP = 0x8000;

// What a token writes in Tamil mode after what the code before it left
// behind (LETTER | PENDING, the index into TokenTable::steps): the pulli due,
// if one is, then the form of its codes for that place, padded to eight so
// that they are stored in one move.
struct alignas(16) Step {
    std::array<std::uint8_t, 8> codes{};
    std::uint32_t last_four = 0;  // the last four codes (or fewer), the last lowest
    std::uint8_t count = 0;       // the codes that count, the pulli included
    std::uint8_t pulli = 0;       // 1 when the first code is the pulli due
};
static_assert(sizeof(Step) == 16 && 1 + MAX_EXPANSION_SIZE <= 8);

// A pair entry: all the fast path needs of the token that two bytes begin.
inline constexpr std::uint16_t TOKEN_SIZE = 3;      // 1 or 2
inline constexpr std::uint16_t COMPARE = 4;         // the pair begins a longer token: compare the group
inline constexpr unsigned CARRY_SHIFT = 4;          // what the token leaves behind, LETTER | PENDING
inline constexpr std::uint16_t SPECIAL_ENTRY = 64;  // the action is SPECIAL
inline constexpr unsigned ACTION_SHIFT = 7;
static_assert(MAX_ACTIONS << ACTION_SHIFT <= 0xFFFF, "an action, shifted, must fit a pair entry");

// The fields of a pair entry that come from the action; the size and
// COMPARE are added to them.
constexpr std::uint16_t action_entry(std::size_t action, unsigned flags) noexcept {
    return static_cast<std::uint16_t>(action << ACTION_SHIFT | (flags & SPECIAL ? SPECIAL_ENTRY : 0) |
                                      (flags & (LETTER | PENDING)) << CARRY_SHIFT);
}

// The dispatch form of a token table.  Reading looks up the entry of a
// token's first two bytes, which settles most tokens at once; only a group
// whose first alternative is longer than two bytes is compared further.
// Every token then comes down to an action, in two forms: [0] at the start
// of a word, where "n" is the dental na, and [1] after a letter.
struct TokenTable {
    // The token at any two bytes of text, by their value as a little-endian
    // 16-bit number (first byte low): the entry of the pair when it is a
    // token, else of the first byte alone; COMPARE is added when the pair
    // begins a longer token.
    std::array<std::uint16_t, 256 * 256> by_pair{};
    std::array<std::array<Step, 4>, MAX_ACTIONS> steps{};
    std::array<std::uint8_t, 256> row{};  // row 0, all empty, for bytes that start no longer token
    // 0: the first byte alone; below GROUP: one more than the action of the
    // two-byte token; from GROUP on: the group to compare.
    std::array<std::array<std::uint16_t, 256>, MAX_ROWS> pairs{};
    std::array<Group, MAX_ALTERNATIVES> groups{};
    std::array<Alternative, MAX_ALTERNATIVES> alternatives{};
    std::array<std::array<Action, 2>, MAX_ACTIONS> actions{};  // a byte alone is the action of its value
};

consteval std::array<Action, 2> compile_action(std::uint8_t code, std::uint8_t byte, bool alone) {
    Action a;
    if (code >= FIRST_EXPANSION && code <= LAST_EXPANSION && byte <= LAST_TOKEN_BYTE) {
        const char* e = EXPANSIONS[code - FIRST_EXPANSION];
        for (; e[a.count] != '\0'; ++a.count) a.codes[a.count] = static_cast<std::uint8_t>(e[a.count]);
    } else {
        a.codes[a.count++] = code;
    }
    const std::uint8_t first = a.codes[0], end = a.codes[a.count - 1];
    if (in_vowel_class(first)) a.flags |= CLOSES;
    if (is_letter(end)) a.flags |= LETTER;
    if (is_letter(end) && end < 'm') a.flags |= PENDING;
    if (first == TAMIL_ON || end == ROMAN_ON || end == BACKSLASH || (alone && byte == CMD_RM)) a.flags |= SPECIAL;
    Action initial = a;
    if (first == 'R' && byte != 'N') initial.codes[0] = 'H';
    return {initial, a};
}

consteval TokenTable compile_tokens(TokenStrings entries) {
    if (!token_table_fault(entries).empty()) malformed_table(token_table_fault(entries));
    TokenTable t;
    for (std::size_t b = 0; b < 256; ++b) {
        auto byte = static_cast<std::uint8_t>(b);
        t.actions[b] = compile_action(byte, byte, true);
    }
    std::size_t rows = 1, groups = 0, next = 0, actions = 256;
    for (std::size_t e = 0; e < TOKEN_ENTRIES; ++e) {
        const char* s = entries[e];
        std::size_t size = length_of(s), codes_at = 0, commas = 0;
        for (std::size_t k = 0; k < size; ++k) {
            if (s[k] == ',') ++commas, codes_at = k + 1;
        }
        const auto byte = static_cast<std::uint8_t>(FIRST_TOKEN_BYTE + e);
        t.actions[byte] = compile_action(static_cast<std::uint8_t>(s[codes_at]), byte, true);
        if (commas == 0) continue;
        if (rows == MAX_ROWS) malformed_table("too many bytes start longer tokens");
        t.row[byte] = static_cast<std::uint8_t>(rows);
        auto& columns = t.pairs[rows++];
        Alternative alts[MAX_ALTERNATIVES] = {};
        std::size_t start = 0;
        for (std::size_t a = 0; a < commas; ++a, ++actions) {
            std::size_t k = start;
            for (; s[k] != ','; ++k) alts[a].text[k - start] = static_cast<std::uint8_t>(s[k]);
            alts[a].size = static_cast<std::uint8_t>(k - start);
            alts[a].action = static_cast<std::uint16_t>(actions);
            t.actions[actions] = compile_action(static_cast<std::uint8_t>(s[codes_at + 1 + a]), byte, false);
            start = k + 1;
        }
        // Group by second byte, keeping table order within each group.
        for (std::size_t a = 0; a < commas; ++a) {
            std::uint8_t second = alts[a].text[1];
            if (columns[second] != 0) continue;
            if (alts[a].size == 2) {
                // The first alternative to try is the pair itself, so no other can follow it.
                columns[second] = static_cast<std::uint16_t>(alts[a].action + 1);
                continue;
            }
            columns[second] = static_cast<std::uint16_t>(GROUP + groups);
            Group& g = t.groups[groups++];
            g.first = static_cast<std::uint8_t>(next);
            for (std::size_t b = a; b < commas; ++b) {
                if (alts[b].text[1] != second) continue;
                t.alternatives[next++] = alts[b], ++g.count;
                if (alts[b].size == 2) {
                    g.pair = static_cast<std::uint16_t>(alts[b].action + 1);
                } else {
                    std::uint8_t third = alts[b].text[2];
                    g.thirds[third >> 6] |= std::uint64_t{1} << (third & 63);
                }
            }
        }
    }
    // Every pair as its first byte alone, then the pairs that are tokens or
    // begin one.  Kept to a few steps a pair: compilers cap the work of a
    // constant evaluation.
    std::uint16_t* const cells = t.by_pair.data();
    for (std::size_t first = 0; first < 256; ++first) {
        cells[first] = static_cast<std::uint16_t>(action_entry(first, t.actions[first][0].flags) | 1);
    }
    for (std::size_t at = 256; at < 256 * 256; ++at) cells[at] = cells[at - 256];
    for (std::size_t first = FIRST_TOKEN_BYTE; first <= LAST_TOKEN_BYTE; ++first) {
        if (t.row[first] == 0) continue;
        const std::uint16_t* const columns = t.pairs[t.row[first]].data();
        for (std::size_t second = 0; second < 0x80; ++second) {  // alternatives are ASCII
            const std::uint16_t v = columns[second];
            if (v == 0) continue;
            const std::uint16_t pair = v >= GROUP ? t.groups[v - GROUP].pair : v;
            const std::size_t action = pair == 0 ? first : pair - 1u;
            cells[first | second << 8] = static_cast<std::uint16_t>(action_entry(action, t.actions[action][0].flags) |
                                                                    (pair == 0 ? 1 : 2) | (v >= GROUP ? COMPARE : 0));
        }
    }
    for (std::size_t a = 0; a < actions; ++a) {
        for (std::uint8_t carry = 0; carry < 4; ++carry) {
            const Action& form = t.actions[a][carry & LETTER];
            Step& step = t.steps[a][carry];
            step.pulli = (carry & PENDING) != 0 && (form.flags & CLOSES) == 0;
            if (step.pulli != 0) step.codes[step.count++] = PULLI;
            for (std::size_t k = 0; k < form.count; ++k) step.codes[step.count++] = form.codes[k];
            for (std::size_t k = 0; k < step.count && k < 4; ++k) {
                step.last_four |= static_cast<std::uint32_t>(step.codes[step.count - 1 - k]) << 8 * k;
            }
        }
    }
    return t;
}

struct Token {
    std::uint16_t action;
    std::size_t size;  // 0: the bytes in hand may still begin a longer token
};

// A group's alternatives against the text, `left` bytes of it in hand.  The
// first that matches is the longest; one that the bytes in hand only begin
// is undecided, and unless the text ends there reading must wait for more.
inline Token match_group(const TokenTable& table, const Group& group, const std::uint8_t* p, std::size_t left,
                  bool last) noexcept {
    for (std::size_t a = group.first; a < group.first + group.count; ++a) {
        const Alternative& alt = table.alternatives[a];
        std::size_t k = 2, size = alt.size;
        while (k < size && k < left && p[k] == alt.text[k]) ++k;
        if (k == size) return {alt.action, size};
        if (k == left && !last) return {0, 0};
    }
    return {p[0], 1};
}

// The token at p[0], with `left` (at least one) bytes of text in hand.
inline Token find_token(const TokenTable& table, const std::uint8_t* p, std::size_t left, bool last) noexcept {
    const std::uint8_t byte = p[0];
    if (left < 2) return {byte, table.row[byte] != 0 && !last ? std::size_t{0} : 1};
    const std::uint16_t v = table.pairs[table.row[byte]][p[1]];
    if (v >= GROUP) [[unlikely]] {
        const Group& group = table.groups[v - GROUP];
        // Most often the third byte already rules out every longer alternative.
        if (left >= 3 && (p[2] >= 0x80 || ((group.thirds[p[2] >> 6] >> (p[2] & 63)) & 1) == 0)) {
            if (group.pair == 0) return {byte, 1};
            return {static_cast<std::uint16_t>(group.pair - 1), 2};
        }
        return match_group(table, group, p, left, last);
    }
    if (v == 0) return {byte, 1};
    return {static_cast<std::uint16_t>(v - 1), 2};
}

// Reads romanized text with the given token table: the engine behind both
// romanized readers.
Progress read_with_tokens(RomanizedState& state, const TokenTable& table, ByteSpan in, MutableByteSpan out,
                          bool last) noexcept;

// The token tables of the two readers, for the one pass into Unicode.
const TokenTable& romanized_table() noexcept;
const TokenTable& university_table() noexcept;

}  // namespace kaviron::romanized
