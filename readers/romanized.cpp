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
// A backslash opens a command only in Tamil mode: a roman passage is copied
// as it stands, backslashes included, up to the next Tamil switch.
// The last few codes stay held, because the cluster cap may take back the
// consonant written before a pulli.  A piece may end inside a token
// ("@piLLaiyaar" is eleven bytes), so up to ten bytes that could still grow
// into a longer token are left unread until more text comes.  A call stops
// when the room left could not take one more token's codes (seven at most).
//
// The source byte 0xB5 is a one-character roman escape: it and the byte
// after it become 0xB4, that byte, 0xB3, so a byte that would otherwise be
// read as Tamil (a letter, a backslash, 0xB3) passes through as it is.  It
// changes nothing written before it (the pulli due is written, the cluster
// cap is not applied).  At the very end of the text there is nothing to
// escape, and the 0xB5 escapes itself rather than vanish.  In a roman passage
// or a command it is copied like any other byte.
#include "readers/romanized.h"

#include <algorithm>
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

constexpr TokenTable ROMANIZED_TABLE = compile_tokens(ROMANIZED_TOKENS);

}  // namespace

const TokenTable& romanized_table() noexcept { return ROMANIZED_TABLE; }

namespace {

constexpr std::size_t HELD = RomanizedState::HELD;
static_assert(HELD >= 5, "the cluster cap reads the code four places before the new pulli");
// One token writes at most the pulli due and six codes, or the pulli and an
// escape's three codes.
constexpr std::size_t MOST_PER_TOKEN = 1 + MAX_EXPANSION_SIZE;

// The output of one call: the held codes first, then what the call writes.
// Only the last HELD codes may change (the cluster cap takes back the
// consonant before a new pulli), so those are kept for the next call, as
// OutputCursor keeps them; the cursor's bookkeeping is done here once a call.
struct Output {
    std::uint8_t* const start;
    std::uint8_t* const end;
    std::uint8_t* w;
    // Just past the last pulli due, where the cap last looked back from (or
    // where the last token began, which is never further): as OutputCursor
    // counts its window, so a call reports and holds the same codes.
    std::uint8_t* looked_back;

    std::size_t room() const noexcept { return static_cast<std::size_t>(end - w); }

    // The pulli due before a token (pulli_due is 0 or 1), then the token's
    // codes.  Two pullis already in this cluster: the new consonant takes
    // the place of the one before it.
    void token(const Action& action, unsigned pulli_due) noexcept {
        if (pulli_due != 0) {
            *w++ = PULLI;
            looked_back = w;
            if (w - start >= 5 && w[-3] == PULLI && w[-5] == PULLI) w -= 2;
        } else {
            looked_back = w;
        }
        for (std::size_t k = 0; k < action.count; ++k) *w++ = action.codes[k];
    }

    // The same for the fast path, which has room for the padding and four
    // codes behind it.  The step's codes (the pulli first when one is due)
    // go in one move where the pulli would stand, or under the cap two
    // places back, where the cluster's first pulli stands already and the
    // consonant to be replaced follows it.  `tail` holds the last four codes
    // written, the last lowest, so that the cap is decided without reading
    // back what was just stored.
    void step(const Step& s, std::uint32_t& tail) noexcept {
        constexpr std::uint32_t PULLIS = PULLI << 24 | PULLI << 8;  // two and four codes back
        const bool cap = ((tail & 0xFF00FF00u) ^ PULLIS) < s.pulli;  // both pullis there, and one due
        looked_back = w + s.pulli;
        w -= 2 * static_cast<std::size_t>(cap);
        std::memcpy(w, s.codes.data(), s.codes.size());
        w += s.count;
        const std::uint64_t kept = cap ? tail >> 16 : tail;
        tail = static_cast<std::uint32_t>(kept << 8 * s.count) | s.last_four;
    }

    // End of the call: the changeable codes stay held, the rest is reported.
    std::size_t hold(HeldOutput<HELD>& held) const noexcept {
        const std::size_t top = static_cast<std::size_t>(std::max(looked_back, w) - start);
        const std::size_t floor = top > HELD ? top - HELD : 0;
        held.size = static_cast<std::uint8_t>(static_cast<std::size_t>(w - start) - floor);
        std::memcpy(held.bytes.data(), start + floor, held.size);
        return floor;
    }
};

// Two bytes of text as by_pair counts them, the first byte lowest.
inline unsigned load_pair(const std::uint8_t* p) noexcept { return static_cast<unsigned>(p[0] | p[1] << 8); }

// Whether a pulli is due before a token: one is pending and the token's
// first code does not close the consonant itself.  0 or 1.
inline unsigned pulli_due(unsigned carry, unsigned flags) noexcept {
    static_assert(CLOSES >> 1 == PENDING);
    return (carry & ~(flags >> 1) & PENDING) >> 1;
}

}  // namespace

Progress read_with_tokens(RomanizedState& state, const TokenTable& table, ByteSpan in, MutableByteSpan out,
                          bool last) noexcept {
    Output o{out.data(), out.data() + out.size(), out.data() + state.held.size, out.data()};
    std::memcpy(o.start, state.held.bytes.data(), state.held.size);
    bool tamil = state.tamil_mode, command = state.in_command;
    // What the last code leaves behind: LETTER (no word starts here) and PENDING.
    unsigned carry = (state.after_letter ? LETTER : 0u) | (state.pending_pulli ? PENDING : 0u);
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::size_t i = 0;
    while (true) {
        // Tamil text with any token whole in hand (and the two bytes after
        // it), up to a token that changes a mode: no look-ahead to weigh.
        // Each token reads a byte or more and writes MOST_PER_TOKEN codes and
        // two of padding at most, so up to `stop` the room needs no checking.
        if (tamil && !command && n - i > MAX_TOKEN_SIZE + 1 && o.room() >= MOST_PER_TOKEN + 2 &&
            o.w - o.start >= 4) {
            const std::uint8_t* q = p + i;
            const std::uint8_t* const stop =
                p + std::min(n - MAX_TOKEN_SIZE - 1, i + (o.room() - 2) / MOST_PER_TOKEN);
            // The two bytes at q.  The next token's are picked from the two
            // pairs after q, loaded before this token's size is known, so
            // that one table load a token is all that stands between one
            // token and the next.
            unsigned key = load_pair(q);
            std::uint32_t tail = static_cast<std::uint32_t>(o.w[-1] | o.w[-2] << 8 | o.w[-3] << 16) |
                                 static_cast<std::uint32_t>(o.w[-4]) << 24;
            while (q < stop) {
                unsigned entry = table.by_pair[key];
                const unsigned after_one = load_pair(q + 1), after_two = load_pair(q + 2);
                std::size_t size = entry & TOKEN_SIZE;
                key = size == 2 ? after_two : after_one;
                if ((entry & COMPARE) != 0) [[unlikely]] {
                    const Token token = find_token(table, q, MAX_TOKEN_SIZE, true);
                    entry = action_entry(token.action, table.actions[token.action][0].flags);
                    size = token.size;
                    key = load_pair(q + size);
                }
                if ((entry & SPECIAL_ENTRY) != 0) break;
                o.step(table.steps[entry >> ACTION_SHIFT][carry], tail);
                carry = entry >> CARRY_SHIFT & (LETTER | PENDING);
                q += size;
            }
            i = static_cast<std::size_t>(q - p);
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
            *o.w++ = byte;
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
            if ((carry & PENDING) != 0) *o.w++ = PULLI;
            *o.w++ = ROMAN_ON;
            *o.w++ = escaped;
            *o.w++ = TAMIL_ON;
            carry = 0;
            i += size;
            continue;
        }
        const Action& action = forms[carry & LETTER];
        o.token(action, pulli_due(carry, flags));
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
    return {i, o.hold(state.held)};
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
