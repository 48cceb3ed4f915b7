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
// it and compiles it into a per-byte dispatch table, so a typo breaks the
// build and reading never scans a comma.
#include <array>
#include <cstddef>
#include <cstdint>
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

struct Alternative {
    std::array<std::uint8_t, MAX_TOKEN_SIZE> text{};
    std::uint8_t size = 0;
    std::uint8_t code = 0;
};

// What one input byte starts.  Bytes outside '@'..'z' have no alternatives
// and stand for themselves.
struct ByteRule {
    std::uint8_t code = 0;  // the byte alone
    std::uint8_t first = 0;  // its alternatives are alternatives[first, first + count)
    std::uint8_t count = 0;
    std::uint8_t longest = 0;
    std::array<std::uint64_t, 2> seconds{};  // the second bytes of its alternatives, one bit each
};

struct TokenTable {
    std::array<ByteRule, 256> rules{};
    std::array<Alternative, MAX_ALTERNATIVES> alternatives{};

    bool may_follow(const ByteRule& rule, std::uint8_t second) const noexcept {
        return second < 0x80 && ((rule.seconds[second >> 6] >> (second & 63)) & 1) != 0;
    }
};

consteval TokenTable compile_tokens(TokenStrings entries) {
    if (!token_table_fault(entries).empty()) malformed_table(token_table_fault(entries));
    TokenTable t;
    for (std::size_t b = 0; b < 256; ++b) t.rules[b].code = static_cast<std::uint8_t>(b);
    std::size_t next = 0;
    for (std::size_t e = 0; e < TOKEN_ENTRIES; ++e) {
        const char* s = entries[e];
        std::size_t size = length_of(s), codes_at = 0, commas = 0;
        for (std::size_t k = 0; k < size; ++k) {
            if (s[k] == ',') ++commas, codes_at = k + 1;
        }
        ByteRule& rule = t.rules[FIRST_TOKEN_BYTE + e];
        rule.code = static_cast<std::uint8_t>(s[codes_at]);
        rule.first = static_cast<std::uint8_t>(next);
        rule.count = static_cast<std::uint8_t>(commas);
        std::size_t start = 0;
        for (std::size_t a = 0; a < commas; ++a, ++next) {
            Alternative& alt = t.alternatives[next];
            std::size_t k = start;
            for (; s[k] != ','; ++k) alt.text[k - start] = static_cast<std::uint8_t>(s[k]);
            alt.size = static_cast<std::uint8_t>(k - start);
            alt.code = static_cast<std::uint8_t>(s[codes_at + 1 + a]);
            if (alt.size > rule.longest) rule.longest = alt.size;
            std::uint8_t second = alt.text[1];
            rule.seconds[second >> 6] |= std::uint64_t{1} << (second & 63);
            start = k + 1;
        }
    }
    return t;
}

// Reads romanized text with the given token table: the engine behind both
// romanized readers.
Progress read_with_tokens(RomanizedState& state, const TokenTable& table, ByteSpan in, MutableByteSpan out,
                          bool last) noexcept;

}  // namespace kaviron::romanized
