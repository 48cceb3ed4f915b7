// Romanized Tamil text (the Nelvi and Madurai schemes) to letter code.
//
// Bytes '@'..'z' start tokens from ROMANIZED_TOKENS, the longest match
// winning; a code from 0xC0 to 0xDE stands for a run of codes in EXPANSIONS
// (conjuncts such as "nth", vowel clusters such as "ei", verb endings such
// as "kiraan").  Every other byte is plain and written as it stands.  Around
// the lookup the reader writes the pulli after a consonant that no vowel
// follows, gives a word-initial "n" its dental form and caps consonant
// clusters at two pullis in a row.
//
// Flags carried from one piece of text to the next (RomanizedState): Tamil
// or roman mode, an unrecognised backslash command being copied, a pulli
// due, and whether the last code was a letter (so whether a word begins).
// The last few codes stay held, because the cluster cap may take back the
// consonant written before a pulli.  A piece may end inside a token
// ("@piLLaiyaar" is eleven bytes), so up to ten bytes that could still grow
// into a longer token are left unread until more text comes.
//
// The source byte 0xB5 is a one-character roman escape: it and the byte
// after it become 0xB4, that byte, 0xB3, so a byte that would otherwise be
// read as Tamil (a letter, a backslash, 0xB3) passes through as it is.  It
// changes nothing written before it (the pulli due is written, the cluster
// cap is not applied).  At the very end of the text there is nothing to
// escape, and the 0xB5 escapes itself rather than vanish.  In a roman passage
// or a command it is copied like any other byte.
#include "readers/romanized.h"

#include <cstring>
#include <iterator>

#include "core/letter_code.h"
#include "readers/romanized_tokens.h"

namespace kaviron {
namespace romanized {
namespace {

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

// The codes each expansion stands for, from 0xC0 on.
inline constexpr const char* EXPANSIONS[] = {
    /* 0xC0 */ "tKz", "pKw", "pKr", "pKn", "pKw", "pKr", "rNn", "rNt",
    /* 0xC8 */ "rKp", "rNw", "zI", "RzQ", "BzA", "DzC", "DzW", "BzB",
    /* 0xD0 */ "HzG", "FzE", "GzG", "QzQ", "LzAzA", "LzCzC", "LzEzE", "LzGzG",
    /* 0xD8 */ "LzIzI", "ApQoR", "ApQoP", "ApQoL", "ApQnGr", "ApQuR", "ApQoK",
};
static_assert(std::size(EXPANSIONS) == EXPANSION_ENTRIES);

struct Expansion {
    std::uint8_t size = 0;
    std::array<std::uint8_t, MAX_EXPANSION_SIZE> codes{};
};

consteval std::array<Expansion, EXPANSION_ENTRIES> compile_expansions(ExpansionStrings entries) {
    if (!expansion_table_fault(entries).empty()) malformed_table(expansion_table_fault(entries));
    std::array<Expansion, EXPANSION_ENTRIES> out{};
    for (std::size_t e = 0; e < EXPANSION_ENTRIES; ++e) {
        out[e].size = static_cast<std::uint8_t>(length_of(entries[e]));
        for (std::size_t k = 0; k < out[e].size; ++k) out[e].codes[k] = static_cast<std::uint8_t>(entries[e][k]);
    }
    return out;
}

constexpr TokenTable ROMANIZED_TABLE = compile_tokens(ROMANIZED_TOKENS);
constexpr std::array<Expansion, EXPANSION_ENTRIES> EXPANSION_CODES = compile_expansions(EXPANSIONS);

constexpr std::size_t HELD = RomanizedState::HELD;
static_assert(HELD >= 5, "the cluster cap reads the code four places before the new pulli");
// One token writes at most the pulli due and six codes, or the pulli and an
// escape's three codes.
constexpr std::size_t MOST_PER_TOKEN = 1 + MAX_EXPANSION_SIZE;

// Codes that close a consonant themselves: the vowels, the pulli and the
// glyph codes 'l' and 'm'.
constexpr bool in_vowel_class(std::uint8_t c) noexcept { return c >= 'l' && c <= 'z'; }

struct Token {
    std::uint8_t code;
    std::size_t size;  // 0: the bytes left may still begin a longer token
};

// The token at p[0], with `left` bytes of text in hand.  The first
// alternative that matches is the longest; one that the bytes in hand only
// begin is undecided, and unless the text ends there it must wait.
inline Token match(const TokenTable& table, const ByteRule& rule, const std::uint8_t* p, std::size_t left,
                   bool last) noexcept {
    if (left < 2) return {rule.code, last ? std::size_t{1} : 0};
    if (!table.may_follow(rule, p[1])) return {rule.code, 1};
    const Alternative* alt = &table.alternatives[rule.first];
    for (const Alternative* end = alt + rule.count; alt != end; ++alt) {
        if (alt->text[1] != p[1]) continue;
        if (alt->size <= left) {
            if (std::memcmp(p + 2, alt->text.data() + 2, alt->size - 2u) == 0) return {alt->code, alt->size};
        } else if (!last && std::memcmp(p + 2, alt->text.data() + 2, left - 2) == 0) {
            return {rule.code, 0};
        }
    }
    return {rule.code, 1};
}

}  // namespace

Progress read_with_tokens(RomanizedState& state, const TokenTable& table, ByteSpan in, MutableByteSpan out,
                          bool last) noexcept {
    OutputCursor<HELD> o(state.held, out);
    bool tamil = state.tamil_mode, command = state.in_command;
    bool pending = state.pending_pulli, after_letter = state.after_letter;
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::size_t i = 0;
    while (i < n && o.room() >= MOST_PER_TOKEN) {
        const std::uint8_t byte = p[i];
        const ByteRule& rule = table.rules[byte];
        Token token{rule.code, 1};
        if (rule.count != 0) {
            token = match(table, rule, p + i, n - i, last);
            if (token.size == 0) break;
        }
        std::uint8_t code = token.code;
        const Expansion* expansion = nullptr;
        if (code >= FIRST_EXPANSION && byte <= LAST_TOKEN_BYTE) {
            expansion = &EXPANSION_CODES[code - FIRST_EXPANSION];
            code = expansion->codes[0];
        }
        if (byte < FIRST_TOKEN_BYTE || byte > LAST_TOKEN_BYTE) after_letter = false;
        if (code == TAMIL_ON) {
            tamil = true;
            pending = false;
            after_letter = false;
        }

        // Roman passages and unrecognised commands are copied byte by byte;
        // only the mode and command codes found there still count.
        if (!tamil || command) {
            o.put(byte);
            if (command && code < FIRST_CONSONANT) command = false;
            if (code == BACKSLASH) command = true;
            if (code == ROMAN_ON) {
                pending = false;
                tamil = false;
            }
            ++i;
            continue;
        }

        if (byte == CMD_RM) {
            std::uint8_t escaped = CMD_RM;
            if (n - i >= 2) {
                escaped = p[i + 1];
                token.size = 2;
            } else if (!last) {
                break;  // the byte it escapes is still to come
            }
            if (pending) o.put(PULLI);
            o.put(ROMAN_ON);
            o.put(escaped);
            o.put(TAMIL_ON);
            pending = false;
            after_letter = false;
            i += token.size;
            continue;
        }

        // A word-initial "n" is the dental na; "N..." keeps its own na.
        if (!after_letter && code == 'R' && byte != 'N') code = 'H';
        if (pending && !in_vowel_class(code)) {
            o.put(PULLI);
            // Two pullis already in this cluster: the new consonant takes
            // the place of the one before it.
            if (o.window() >= 5 && o.back(2) == PULLI && o.back(4) == PULLI) {
                o.take_back();
                o.take_back();
            }
        }
        o.put(code);
        if (expansion != nullptr) {
            for (std::size_t k = 1; k < expansion->size; ++k) o.put(expansion->codes[k]);
            code = expansion->codes[expansion->size - 1];
        }
        after_letter = is_letter(code) != 0;
        pending = after_letter && code < 'm';
        if (code == BACKSLASH) command = true;
        if (code == ROMAN_ON) tamil = false;
        i += token.size;
    }
    state.tamil_mode = tamil;
    state.in_command = command;
    state.pending_pulli = pending;
    state.after_letter = after_letter;
    return {i, o.hold()};
}

}  // namespace romanized

Progress read_romanized(RomanizedState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    return romanized::read_with_tokens(state, romanized::ROMANIZED_TABLE, in, out, last);
}

std::size_t finish(RomanizedState& state, MutableByteSpan out) noexcept {
    OutputCursor<romanized::HELD> o(state.held, out);
    if (state.pending_pulli) o.put(PULLI);
    state.pending_pulli = false;
    return o.release();
}

std::size_t read_romanized(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(
        RomanizedState{}, in, out,
        [](RomanizedState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_romanized(s, i, o, l); },
        [](RomanizedState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
