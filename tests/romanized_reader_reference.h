#pragma once
// The romanized readers as they were before their engine was rebuilt for
// speed: token tables, compile step and engine copied unchanged, so that
// the rebuilt readers can be checked against them byte for byte, in every
// state and with every room.  Not to be edited except to follow a change of
// meaning made on purpose in the readers themselves.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "core/converter.h"
#include "core/letter_code.h"
#include "readers/romanized.h"

namespace kaviron::testing::romanized_reference {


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

// The dispatch form of a token table.  Reading looks up the first byte's row
// and the second byte's column, which settles most tokens at once; only a
// group whose first alternative is longer than two bytes is compared further.
// Every token then comes down to an action, in two forms: [0] at the start
// of a word, where "n" is the dental na, and [1] after a letter.
struct TokenTable {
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
    return t;
}

namespace detail {

// Each entry: the alternatives, each followed by a comma, then the code for
// the byte alone and the code for each alternative.
inline constexpr const char* ROMANIZED_TOKENS[] = {
    /* 0x40 @ */ "@piLLaiyaar,@maadham,@varudam,@mElpadi,@Om,@OM,@s,@Naa,@Raa,@naa,"
                 "@0,@1,@2,@3,@4,@5,@6,@7,@8,@9,"
                 "@\xAA\xAB\xAC\xAD\xAE\xAE" "S" "\xB0\xB1\xB2\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9",
    /* 0x41 A */ "o",
    /* 0x42 B */ "I",
    /* 0x43 C */ "Ch,CH,CCC",
    /* 0x44 D */ "Dh,DH,EGG",
    /* 0x45 E */ "EE,uq",
    /* 0x46 F */ "\xCA",
    /* 0x47 G */ "a",
    /* 0x48 H */ "V",
    /* 0x49 I */ "q",
    /* 0x4A J */ "W",
    /* 0x4B K */ "Ksh,Ks,AXX",
    /* 0x4C L */ "Lh,PO",
    /* 0x4D M */ "J",
    /* 0x4E N */ "NG,NY,Nn,FBDR",
    /* 0x4F O */ "OO,OW,xsy",
    /* 0x50 P */ "Ph,I\xCA",
    /* 0x51 Q */ "z",
    /* 0x52 R */ "Q",
    /* 0x53 S */ "Shri,Sri,SHRI,SRI,Sh,SH,U\xAF\xAF\xAF\xAF" "TT",
    /* 0x54 T */ "Th,TH,EGG",
    /* 0x55 U */ "s",
    /* 0x56 V */ "N",
    /* 0x57 W */ "N",
    /* 0x58 X */ "X",
    /* 0x59 Y */ "K",
    /* 0x5A Z */ "Zh,PP",
    /* 0x5B [ */ "[",
    // "\rm" is the roman command, so it gives the command code 0xB5 that the
    // romanized writers spell "\rm"; read as the old alveolar naa ligature
    // 0xB2 it would put a Tamil letter where a command stood.
    /* 0x5C \ */ "\\(TAMIL),\\(TAMIL20),\\Tamil,\\tamil,\\bt,"
                 "\\(ROMAN),\\(ROMAN20),\\roman,\\endtamil,\\et,"
                 "\\rm,\\old,\\OLD,\\new,\\NEW,\\grantham,\\GRANTHAM,"
                 "\\\xB3\xB3\xB3\xB3\xB3\xB4\xB4\xB4\xB4\xB4\xB5\xB6\xB6\xB7\xB7\xB8\xB8",
    /* 0x5D ] */ "]",
    /* 0x5E ^ */ "^",
    /* 0x5F _ */ "_",
    /* 0x60 ` */ "`",
    /* 0x61 a */ "aa,ae,ai,ao,au,nouvyy",
    /* 0x62 b */ "I",
    /* 0x63 c */ "ch,CC",
    /* 0x64 d */ "dh,EG",
    /* 0x65 e */ "ea,ee,ei,eo,eu,tuq\xC0\xC1\xC2",
    /* 0x66 f */ "\xCA",
    /* 0x67 g */ "giraan,giraaL,giraar,giradhu,girEn,giraay,A\xD9\xDA\xDB\xDC\xDD\xDE",
    /* 0x68 h */ "A",
    /* 0x69 i */ "ia,ie,ii,io,iu,p\xC3" "qq\xC4\xC5",
    /* 0x6A j */ "W",
    /* 0x6B k */ "ksh,ks,kiraan,kiraaL,kiraar,kiradhu,kirEn,kiraay,AXX\xD9\xDA\xDB\xDC\xDD\xDE",
    /* 0x6C l */ "lh,MO",
    /* 0x6D m */ "J",
    /* 0x6E n */ "n^,ndr,ngg,ngk,nych,nyc,nyj,nng,ngng,nth,ndh,nN,ng,nk,nch,nc,ns,nj,nd,nt,nr,"
                 "RH\xCB\xCC\xCC\xCD\xCD\xCE\xCF\xCF\xD0\xD0" "H\xCC\xCC\xCD\xCD\xCD\xCE\xD1\xD1\xCB",
    /* 0x6F o */ "oo,ow,wsy",
    /* 0x70 p */ "ph,I\xCA",
    /* 0x71 q */ "z",
    /* 0x72 r */ "rkk,rk,rchch,rch,rcc,rc,rthth,rth,rtth,rtt,rt,rpp,rp,"
                 "L\xD4\xD4\xD5\xD5\xD5\xD5\xD7\xD7\xD7\xD6\xD6\xD8\xD8",
    /* 0x73 s */ "shri,sri,sree,sh,C\xAF\xAF\xAF" "T",
    /* 0x74 t */ "tth,th,tr,E\xD2" "G\xD3",
    /* 0x75 u */ "ua,ue,ui,uo,uu,r\xC6\xC7\xC8\xC9" "s",
    /* 0x76 v */ "N",
    /* 0x77 w */ "N",
    /* 0x78 x */ "X",
    /* 0x79 y */ "K",
    /* 0x7A z */ "zh,OO",
};
static_assert(std::size(ROMANIZED_TOKENS) == TOKEN_ENTRIES);

constexpr TokenTable ROMANIZED_TABLE = compile_tokens(ROMANIZED_TOKENS);

// Each entry: the alternatives, each followed by a comma, then the code for
// the byte alone and the code for each alternative.
inline constexpr const char* UNIVERSITY_TOKENS[] = {
    /* 0x40 @ */ "@",
    /* 0x41 A */ "Aa,Ai,Au,Ah,novyz",
    /* 0x42 B */ "I",
    /* 0x43 C */ "Ch,CH,CCC",
    /* 0x44 D */ "Dh,DH,EGG",
    /* 0x45 E */ "Ee,tu",
    /* 0x46 F */ "\xCA",
    /* 0x47 G */ "a",
    /* 0x48 H */ "V",
    /* 0x49 I */ "Ii,pq",
    /* 0x4A J */ "W",
    /* 0x4B K */ "Ksh,Ks,AXX",
    /* 0x4C L */ "Lh,L2,POO",
    /* 0x4D M */ "J",
    /* 0x4E N */ "NG,NY,Nn,N2,RBDRF",
    /* 0x4F O */ "Oo,OW,wxy",
    /* 0x50 P */ "Ph,I\xCA",
    /* 0x51 Q */ "z",
    /* 0x52 R */ "Q",
    /* 0x53 S */ "Shri,Sri,SHRI,SRI,Sh,SH,U\xAF\xAF\xAF\xAF" "TT",
    /* 0x54 T */ "Th,TH,EGG",
    /* 0x55 U */ "Uu,rs",
    /* 0x56 V */ "N",
    /* 0x57 W */ "N",
    /* 0x58 X */ "X",
    /* 0x59 Y */ "K",
    /* 0x5A Z */ "Zh,PP",
    /* 0x5B [ */ "[",
    // "\rm" gives the command code 0xB5, as in the other romanized reader.
    /* 0x5C \ */ "\\(TAMIL),\\(TAMIL20),\\Tamil,\\tamil,\\bt,"
                 "\\(ROMAN),\\(ROMAN20),\\roman,\\endtamil,\\et,"
                 "\\rm,\\old,\\OLD,\\new,\\NEW,\\grantham,\\GRANTHAM,"
                 "\\\xB3\xB3\xB3\xB3\xB3\xB4\xB4\xB4\xB4\xB4\xB5\xB6\xB6\xB7\xB7\xB8\xB8",
    /* 0x5D ] */ "]",
    /* 0x5E ^ */ "^",
    /* 0x5F _ */ "_",
    /* 0x60 ` */ "`",
    /* 0x61 a */ "aa,ae,ai,ao,au,nouvyy",
    /* 0x62 b */ "I",
    /* 0x63 c */ "ch,CC",
    /* 0x64 d */ "dh,GG",
    /* 0x65 e */ "ea,ee,ei,eo,eu,tuu\xC0\xC1\xC2",
    /* 0x66 f */ "\xCA",
    /* 0x67 g */ "giraan,giraaL,giraar,giradhu,girEn,giraay,A\xD9\xDA\xDB\xDC\xDD\xDE",
    /* 0x68 h */ "V",
    /* 0x69 i */ "ia,ie,ii,io,iu,p\xC3" "qq\xC4\xC5",
    /* 0x6A j */ "W",
    /* 0x6B k */ "ksh,ks,kiraan,kiraaL,kiraar,kiradhu,kirEn,kiraay,AXX\xD9\xDA\xDB\xDC\xDD\xDE",
    /* 0x6C l */ "lh,MO",
    /* 0x6D m */ "J",
    /* 0x6E n */ "n^,ndr,ngg,ngk,nych,nyc,nyj,nng,ngng,nth,ndh,nN,ng,nk,nch,nc,nj,nd,nt,nr,"
                 "RH\xCB\xCC\xCC\xCD\xCD\xCE\xCF\xCF\xD0\xD0" "H\xCC\xCC\xCD\xCD\xCE\xD1\xD1\xCB",
    /* 0x6F o */ "oo,ow,wxy",
    /* 0x70 p */ "ph,I\xCA",
    /* 0x71 q */ "z",
    /* 0x72 r */ "rkk,rk,rchch,rch,rcc,rc,rthth,rth,rtth,rtt,rt,rpp,rp,"
                 "L\xD4\xD4\xD5\xD5\xD5\xD5\xD7\xD7\xD7\xD6\xD6\xD8\xD8",
    /* 0x73 s */ "shri,sri,sree,sh,C\xAF\xAF\xAF" "T",
    /* 0x74 t */ "tth,th,tr,E\xD2" "G\xD3",
    /* 0x75 u */ "ua,ue,ui,uo,uu,r\xC6\xC7\xC8\xC9" "s",
    /* 0x76 v */ "N",
    /* 0x77 w */ "N",
    /* 0x78 x */ "X",
    /* 0x79 y */ "K",
    /* 0x7A z */ "zh,OO",
};
static_assert(std::size(UNIVERSITY_TOKENS) == TOKEN_ENTRIES);

constexpr TokenTable UNIVERSITY_TABLE = compile_tokens(UNIVERSITY_TOKENS);

constexpr std::size_t HELD = RomanizedState::HELD;
static_assert(HELD >= 5, "the cluster cap reads the code four places before the new pulli");
// One token writes at most the pulli due and six codes, or the pulli and an
// escape's three codes.
constexpr std::size_t MOST_PER_TOKEN = 1 + MAX_EXPANSION_SIZE;

struct Token {
    std::uint16_t action;
    std::size_t size;  // 0: the bytes in hand may still begin a longer token
};

// A group's alternatives against the text, `left` bytes of it in hand.  The
// first that matches is the longest; one that the bytes in hand only begin
// is undecided, and unless the text ends there reading must wait for more.
Token match_group(const TokenTable& table, const Group& group, const std::uint8_t* p, std::size_t left,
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

// Writes a token's codes, with the pulli due before them.
inline void write_action(OutputCursor<HELD>& o, const Action& action, bool pulli_due) noexcept {
    if (pulli_due) {
        o.put(PULLI);
        // Two pullis already in this cluster: the new consonant takes the
        // place of the one before it.
        if (o.window() >= 5 && o.back(2) == PULLI && o.back(4) == PULLI) {
            o.take_back();
            o.take_back();
        }
    }
    o.put(action.codes[0]);
    for (std::size_t k = 1; k < action.count; ++k) o.put(action.codes[k]);
}

inline Progress read_with_tokens(RomanizedState& state, const TokenTable& table, ByteSpan in, MutableByteSpan out,
                          bool last) noexcept {
    OutputCursor<HELD> o(state.held, out);
    bool tamil = state.tamil_mode, command = state.in_command;
    // What the last code leaves behind: LETTER (no word starts here) and PENDING.
    unsigned carry = (state.after_letter ? LETTER : 0u) | (state.pending_pulli ? PENDING : 0u);
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::size_t i = 0;
    while (true) {
        // Tamil text with any token whole in hand: no look-ahead to weigh,
        // no mode to change.
        if (tamil && !command && n - i > MAX_TOKEN_SIZE) {
            // Each token reads a byte or more and writes MOST_PER_TOKEN codes
            // at most, so up to `stop` the room needs no checking.
            const std::size_t stop = std::min(n - MAX_TOKEN_SIZE, i + o.room() / MOST_PER_TOKEN);
            while (i < stop) {
                const Token token = find_token(table, p + i, MAX_TOKEN_SIZE, true);
                const std::array<Action, 2>& forms = table.actions[token.action];
                const unsigned flags = forms[0].flags;
                if ((flags & SPECIAL) != 0) break;
                write_action(o, forms[carry & LETTER], (carry & PENDING) != 0 && (flags & CLOSES) == 0);
                carry = flags & (LETTER | PENDING);
                i += token.size;
            }
        }
        if (i == n || o.room() < MOST_PER_TOKEN) break;

        // Any one token, in any mode.
        const std::uint8_t byte = p[i];
        const Token token = find_token(table, p + i, n - i, last);
        if (token.size == 0) break;
        const std::array<Action, 2>& forms = table.actions[token.action];
        const unsigned flags = forms[0].flags;
        const std::uint8_t code = forms[0].codes[0];
        if (byte < FIRST_TOKEN_BYTE || byte > LAST_TOKEN_BYTE) carry &= ~unsigned{LETTER};
        if (code == TAMIL_ON) {
            tamil = true;
            carry = 0;
        }
        // Roman passages and unrecognised commands are copied byte by byte;
        // only the mode and command codes found there still count.
        if (!tamil || command) {
            o.put(byte);
            if (command && code < FIRST_CONSONANT) command = false;
            // In a roman passage a backslash is text: only a Tamil switch ends it.
            if (code == BACKSLASH && tamil) command = true;
            if (code == ROMAN_ON) {
                carry &= ~unsigned{PENDING};
                tamil = false;
            }
            ++i;
            continue;
        }
        if ((flags & SPECIAL) != 0 && byte == CMD_RM) {
            std::uint8_t escaped = CMD_RM;
            std::size_t size = 1;
            if (n - i >= 2) {
                escaped = p[i + 1];
                size = 2;
            } else if (!last) {
                break;  // the byte it escapes is still to come
            }
            if ((carry & PENDING) != 0) o.put(PULLI);
            o.put(ROMAN_ON);
            o.put(escaped);
            o.put(TAMIL_ON);
            carry = 0;
            i += size;
            continue;
        }
        const Action& action = forms[carry & LETTER];
        write_action(o, action, (carry & PENDING) != 0 && (flags & CLOSES) == 0);
        carry = flags & (LETTER | PENDING);
        const std::uint8_t end = action.codes[action.count - 1];
        if (end == BACKSLASH) command = true;
        if (end == ROMAN_ON) tamil = false;
        i += token.size;
    }
    state.tamil_mode = tamil;
    state.in_command = command;
    state.pending_pulli = (carry & PENDING) != 0;
    state.after_letter = (carry & LETTER) != 0;
    return {i, o.hold()};
}

}  // namespace detail

// The reference readers, step form: the same state type as the live ones.
inline Progress read_romanized(RomanizedState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    return detail::read_with_tokens(state, detail::ROMANIZED_TABLE, in, out, last);
}
inline Progress read_university(RomanizedState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    return detail::read_with_tokens(state, detail::UNIVERSITY_TABLE, in, out, last);
}

}  // namespace kaviron::testing::romanized_reference
