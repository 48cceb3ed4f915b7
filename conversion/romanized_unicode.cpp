// Romanized text (Nelvi, Madurai, University) straight to UTF-8.
//
// The one pass reads tokens as the romanized reader's own loop does, by the
// pair of bytes that begins each, and for each token and what the token
// before it left behind (a letter, a pulli pending) copies one entry: the
// UTF-8 that the Unicode writer writes for the token's codes.  A consonant
// writes its letter; its vowel sign, or its pulli, comes with the token
// after it, whose entry for a pending pulli begins with that sign.  The
// entries are made at start-up by the Unicode writer itself, so they cannot
// drift from it.  Everything rarer goes through the reader and the writer
// themselves: commands and switches, roman passages, the escape byte, a
// token that leaves a glyph code pending or writes more than an entry
// holds, and the last bytes of a piece, which could still grow into a
// longer token.  The cluster cap (a third pulli in a row takes back the
// consonant before it) the one pass applies itself, taking back that
// consonant's letter.  A pair that begins a longer token is mostly settled
// by its third byte, from a table made at start-up.  The text goes by blocks
// of 64 bytes: the pair entry at every byte first, lookups that wait on
// nothing, then the tokens, whose starts follow from where two-byte tokens
// begin, so no lookup waits on the token before.  The one pass hands the
// reader the last four codes (the cap looks back at them) and takes the
// text back once the reader is in Tamil text again with nothing held that
// the writer has not written.  The same text as
// read_romanized (or read_university) then write_unicode; the tests hold
// them to it.
#include "conversion/romanized_unicode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "conversion/waiting_codes.h"
#include "core/letter_code.h"
#include "readers/romanized_tokens.h"

namespace kaviron {
namespace {

using namespace romanized;

// The codes two and four back that, with a pulli due, put a token under the
// cluster cap.
inline constexpr std::uint32_t PULLIS = PULLI << 24 | PULLI << 8;

// What one token writes after what the token before it left behind: the
// UTF-8 bytes, and the letter codes as the reader's Step counts them, for
// the cluster cap.  The bytes are copied whole; `size` of them count.
struct alignas(32) Entry {
    std::uint8_t bytes[16];
    // The one pass keeps the last four codes XOR PULLIS (`marked`), and sets
    // the token aside when (marked & 0xFF00FF00) is below this: never (0),
    // under the cluster cap (1: a pulli due, two pullis back and four back),
    // always (0xFFFFFFFF: the token goes through the reader, or its pair
    // begins a longer token).
    std::uint32_t rare;
    std::uint32_t last_four;  // the last four codes, the last lowest
    // What the token's codes make of `marked` shifted by `shift`, XORed in:
    // last_four ^ PULLIS, and PULLIS shifted out of the codes before.
    std::uint32_t last_four_marked;
    std::uint8_t size;
    std::uint8_t shift;  // 8 times the codes, the pulli due included
    std::uint8_t stop;   // 1 when the token goes through the reader
    std::uint8_t unused;
};
static_assert(sizeof(Entry) == 32);

// Most bytes an entry that does not stop writes.
inline constexpr std::size_t MOST = sizeof(Entry::bytes);

struct Letter {
    std::uint8_t bytes[16];
    std::uint8_t size;
};

// The one pass's own pair entries: the token's size (TOKEN_SIZE, 1 or 2;
// 3 from `triple`), what it leaves behind times the size of an Entry
// (CARRY_BITS), and its action times the size of an action's four entries,
// so that its entry's offset is two masks and an add away.  A pair that
// begins a longer token has the pair's own size, and in place of the rest
// its slot in `triple`: the low bits where the carry would be, the high
// ones added to LONGER as its action, whose entries are all rare.  The
// slot's row in `triple`, by the third byte, settles most such tokens;
// TRIPLE_UNDECIDED there sends the token to the reader's own comparison.
inline constexpr unsigned ENTRY_SHIFT = 5;  // log2 sizeof(Entry)
inline constexpr unsigned CARRY_BITS = (LETTER | PENDING) << ENTRY_SHIFT;
inline constexpr unsigned SLOT_SHIFT = ENTRY_SHIFT + 2;
inline constexpr unsigned ACTION_BITS = 0xFFFFu << SLOT_SHIFT & 0xFFFFu;
inline constexpr std::uint16_t TRIPLE_UNDECIDED = COMPARE;
inline constexpr std::size_t LONGER = MAX_ACTIONS;
inline constexpr unsigned SLOT_LOW = SLOT_SHIFT - 2;  // bits of a slot above the size
inline constexpr unsigned SLOT_MASK = (1u << SLOT_LOW) - 1;
// A slot for each pair that begins a group of longer alternatives, of
// which there are no more than alternatives.
inline constexpr std::size_t LONGER_ROWS = (MAX_ALTERNATIVES + SLOT_MASK) >> SLOT_LOW;
static_assert((LONGER + LONGER_ROWS) << SLOT_SHIFT <= 0x10000);

constexpr std::uint16_t longer_entry(std::size_t slot, std::size_t size) noexcept {
    return static_cast<std::uint16_t>((LONGER + (slot >> SLOT_LOW)) << SLOT_SHIFT | (slot & SLOT_MASK) << 2 | size);
}
constexpr bool is_longer(unsigned entry) noexcept { return entry >= LONGER << SLOT_SHIFT; }
constexpr std::size_t slot_of(unsigned entry) noexcept {
    return ((entry >> SLOT_SHIFT) - LONGER) << SLOT_LOW | (entry >> 2 & SLOT_MASK);
}

constexpr std::uint16_t pair_entry(const TokenTable& tokens, std::size_t action, std::size_t size) noexcept {
    return static_cast<std::uint16_t>(action << SLOT_SHIFT | (tokens.actions[action][0].flags & (LETTER | PENDING)) << ENTRY_SHIFT |
                                      size);
}

struct Tables {
    const TokenTable* tokens = nullptr;
    std::array<std::uint16_t, 256 * 256> pair{};  // the reader's pair entries, as above
    std::vector<std::uint16_t> triple;            // 256 entries a slot, by the third byte
    std::array<std::array<Entry, 4>, LONGER + LONGER_ROWS> entries{};
    std::array<Letter, LAST_CONSONANT - FIRST_CONSONANT + 1> letter{};  // a consonant's letter alone
    Letter pulli{};  // the pulli sign after a consonant
};

// What the Unicode writer, as a romanized source sets it up, writes for
// letter code standing alone.
std::size_t writer_text(const std::uint8_t* codes, std::size_t n, std::uint8_t* text, std::size_t room) noexcept {
    UnicodeWriterState w;
    w.command_blanks = true;
    const Progress q = write_unicode(w, ByteSpan(codes, n), MutableByteSpan(text, room), true);
    if (q.read != n) return room + 1;  // cannot happen: room is ample
    return q.written + finish(w, MutableByteSpan(text + q.written, room - q.written));
}

std::unique_ptr<Tables> make_tables(const TokenTable& tokens) {
    auto made = std::make_unique<Tables>();
    Tables& t = *made;
    t.tokens = &tokens;
    // Each pair that begins a longer token, with each third byte: the token,
    // when three bytes decide it.
    for (std::size_t key = 0; key < t.pair.size(); ++key) {
        const std::uint16_t entry = tokens.by_pair[key];
        t.pair[key] = pair_entry(tokens, entry >> ACTION_SHIFT, entry & TOKEN_SIZE);
        if ((entry & COMPARE) == 0) continue;
        const std::size_t slot = t.triple.size() / 256;
        t.pair[key] = longer_entry(slot, entry & TOKEN_SIZE);
        t.triple.resize(256 * (slot + 1));
        for (unsigned third = 0; third < 256; ++third) {
            const std::uint8_t three[] = {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
                                          static_cast<std::uint8_t>(third)};
            const Token token = find_token(tokens, three, 3, false);
            t.triple[256 * slot + third] =
                token.size == 0 ? TRIPLE_UNDECIDED : pair_entry(tokens, token.action, token.size);
        }
    }
    for (std::size_t row = LONGER; row < LONGER + LONGER_ROWS; ++row)
        for (Entry& e : t.entries[row]) e.rare = 0xFFFFFFFF;
    std::uint8_t text[256];
    constexpr std::uint8_t KA = FIRST_CONSONANT;
    for (LetterCode c = FIRST_CONSONANT; c <= LAST_CONSONANT; ++c) {
        const std::uint8_t codes[] = {c, FIRST_VOWEL};  // the inherent a writes no sign
        Letter& l = t.letter[c - FIRST_CONSONANT];
        l.size = static_cast<std::uint8_t>(std::min(writer_text(codes, 2, text, sizeof text), sizeof l.bytes));
        std::memcpy(l.bytes, text, l.size);
    }
    {
        const std::uint8_t codes[] = {KA, PULLI};
        const std::size_t n = writer_text(codes, 2, text, sizeof text);
        const std::size_t ka = t.letter[0].size;
        t.pulli.size = static_cast<std::uint8_t>(n - ka);
        std::memcpy(t.pulli.bytes, text + ka, t.pulli.size);
    }
    for (std::size_t a = 0; a < MAX_ACTIONS; ++a) {
        const unsigned flags = tokens.actions[a][0].flags;
        for (unsigned carry = 0; carry < 4; ++carry) {
            const Step& step = tokens.steps[a][carry];
            Entry& e = t.entries[a][carry];
            e.last_four = step.last_four;
            e.last_four_marked =
                step.last_four ^ PULLIS ^ static_cast<std::uint32_t>(std::uint64_t{PULLIS} << 8 * step.count);
            e.shift = static_cast<std::uint8_t>(8 * step.count);
            e.rare = step.pulli;
            e.stop = (flags & SPECIAL) != 0 || step.count == 0;
            // Codes that switch the writer's modes, and a glyph code left
            // pending (its pulli is no sign of a consonant), go through the
            // reader and the writer.
            for (std::size_t k = 0; k < step.count; ++k) {
                const std::uint8_t c = step.codes[k];
                if (c == BACKSLASH || c >= TAMIL_ON) e.stop = 1;
            }
            const std::uint8_t end = step.count != 0 ? step.codes[step.count - 1] : 0;
            if ((flags & PENDING) != 0 && !is_consonant(end)) e.stop = 1;
            if (e.stop) {
                e.rare = 0xFFFFFFFF;
                continue;
            }
            // After a pending consonant (ka stands for any), and with the
            // inherent a after a consonant at the end, whose sign comes with
            // the next token.
            std::uint8_t codes[16];
            std::size_t n = 0;
            const bool after = (carry & PENDING) != 0;
            if (after) codes[n++] = KA;
            for (std::size_t k = 0; k < step.count; ++k) codes[n++] = step.codes[k];
            if (is_consonant(end)) codes[n++] = FIRST_VOWEL;
            std::size_t size = writer_text(codes, n, text, sizeof text);
            const std::size_t from = after ? t.letter[0].size : 0;
            if (size > sizeof text || size - from > MOST) {
                e.stop = 1;
                e.rare = 0xFFFFFFFF;
                continue;
            }
            e.size = static_cast<std::uint8_t>(size - from);
            std::memcpy(e.bytes, text + from, e.size);
        }
    }
    return made;
}

const Tables& tables_for(FormatCode format) noexcept {
    static const std::unique_ptr<Tables> romanized_tables = make_tables(romanized_table());
    static const std::unique_ptr<Tables> university_tables = make_tables(university_table());
    return format == FMT_UNIVERSITY ? *university_tables : *romanized_tables;
}

inline unsigned load_pair(const std::uint8_t* p) noexcept { return static_cast<unsigned>(p[0] | p[1] << 8); }

const Letter& letter_of(const Tables& t, std::uint32_t tail) noexcept {
    return t.letter[(tail & 0xFF) - FIRST_CONSONANT];
}

enum class Stopped { End, Room, Token };

// The entry of a pair entry's token after what the last token left behind
// (`carry`, as CARRY_BITS).
inline const Entry& entry_of(const Tables& t, unsigned entry, unsigned carry) noexcept {
    static_assert(sizeof(t.entries[0]) == 1u << SLOT_SHIFT);
    return *reinterpret_cast<const Entry*>(reinterpret_cast<const std::uint8_t*>(t.entries.data()) +
                                           (entry & ACTION_BITS) + carry);
}

// The token at q when its pair begins a longer one: its entry, with its
// size as far as TOKEN_SIZE holds it, and its size.
struct Settled {
    unsigned entry;
    std::size_t size;
};

Settled settle(const Tables& t, const std::uint8_t* q, unsigned longer) noexcept {
    const unsigned entry = t.triple[256 * slot_of(longer) + q[2]];
    if ((entry & COMPARE) != 0) [[unlikely]] {
        const Token token = find_token(*t.tokens, q, MAX_TOKEN_SIZE, true);
        return {pair_entry(*t.tokens, token.action, std::min<std::size_t>(token.size, TOKEN_SIZE)), token.size};
    }
    return {entry, entry & TOKEN_SIZE};
}

// Where the one pass has written to, and what the last token left behind.
struct Written {
    std::uint8_t* o;
    unsigned c;   // as CARRY_BITS
    std::uint32_t tl;  // the last four codes, the last lowest
};

// A token that is not simply copied: one whose pair begins a longer token,
// one that goes through the reader, or one under the cluster cap (a third
// pulli in a row takes back the consonant before it, whose letter is the
// last thing written, and the token follows the pulli before that
// consonant).  Returns the token's size, or 0, `to` untouched, when it goes
// through the reader.
[[gnu::noinline]] std::size_t aside(const Tables& t, Written& to, unsigned entry, const std::uint8_t* q) noexcept {
    std::size_t size = entry & TOKEN_SIZE;
    if (is_longer(entry)) {
        const Settled s = settle(t, q, entry);
        entry = s.entry;
        size = s.size;
    }
    const Entry& e = entry_of(t, entry, to.c);
    if (((to.tl & 0xFF00FF00u) ^ PULLIS) < e.rare) {
        if (e.stop != 0) return 0;
        const Entry& after_pulli = entry_of(t, entry, to.c & LETTER << ENTRY_SHIFT);
        to.o -= t.letter[(to.tl & 0xFF) - FIRST_CONSONANT].size;
        std::memcpy(to.o, after_pulli.bytes, MOST);
        to.o += after_pulli.size;
        to.tl = static_cast<std::uint32_t>(static_cast<std::uint64_t>(to.tl >> 16) << e.shift) | e.last_four;
    } else {
        std::memcpy(to.o, e.bytes, MOST);
        to.o += e.size;
        to.tl = static_cast<std::uint32_t>(static_cast<std::uint64_t>(to.tl) << e.shift) | e.last_four;
    }
    to.c = entry & CARRY_BITS;
    return size;
}

// Positions of a block of text, a bit each.
inline constexpr std::size_t BLOCK = 64;

// Which positions of a block begin a token, given those where a two-byte
// token would begin (`twos`), the first position beginning one.  A run of
// such positions begins a token at every other position from its first,
// and at the position after the run when the run's last begins one; the
// sum carries through the runs that begin at an odd position, which flips
// their parity.
constexpr std::uint64_t token_starts(std::uint64_t twos) noexcept {
    constexpr std::uint64_t EVEN = 0x5555555555555555u;
    const std::uint64_t follows = twos << 1;
    const std::uint64_t from_odd = twos & ~EVEN & ~follows;
    const std::uint64_t from_even = from_odd + twos;
    return ~((EVEN ^ from_even << 1) & follows);
}

// Bit 1 (a size of two) of each entry of a block.
inline std::uint64_t twos_of(const std::uint16_t* at) noexcept {
    std::uint64_t twos = 0;
#if defined(__SSE2__)
    for (std::size_t j = 0; j < BLOCK; j += 16) {
        const __m128i a = _mm_slli_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(at + j)), 14);
        const __m128i b = _mm_slli_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(at + j + 8)), 14);
        twos |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(a, b)))) << j;
    }
#else
    for (std::size_t j = 0; j < BLOCK; ++j) twos |= static_cast<std::uint64_t>(at[j] >> 1 & 1) << j;
#endif
    return twos;
}

// The one pass from p[i] on, while a whole token and two bytes follow it
// and room lasts; stops before a token that goes through the reader.
// Returns where it stopped, with `carry` and `tail` for the token there.
std::size_t run_one_pass(const Tables& t, const std::uint8_t* p, std::size_t i, std::size_t n, std::uint8_t*& w,
                         const std::uint8_t* end, unsigned& carry, std::uint32_t& tail, Stopped& why) noexcept {
    why = Stopped::End;
    if (n - i <= MAX_TOKEN_SIZE + 1) return i;
    const std::size_t room = static_cast<std::size_t>(end - w);
    if (room < MOST) {
        why = Stopped::Room;
        return i;
    }
    // Tokens begin before `last`, so that a whole token and two bytes follow.
    // Each token reads a byte or more and copies MOST bytes, of which it
    // keeps some: a block has room when each of its bytes could begin a
    // token, and so has the text up to `stop` after the blocks.
    const std::uint8_t* const last = p + n - MAX_TOKEN_SIZE - 1;
    const std::uint8_t* q = p + i;
    const std::uint8_t* stop;
    std::uint8_t* o = w;
    const auto* const base = reinterpret_cast<const std::uint8_t*>(t.entries.data());
    const std::uint8_t* entries = base + (carry << ENTRY_SHIFT);  // the entries after the last token
    std::uint32_t marked = tail ^ PULLIS;  // the last four codes, XOR PULLIS
    // Copies the entry `e` of the pair entry `entry`'s token.
    auto copy = [&](const Entry& e, unsigned entry) __attribute__((always_inline)) {
        std::memcpy(o, e.bytes, MOST);
        o += e.size;
        marked = static_cast<std::uint32_t>(static_cast<std::uint64_t>(marked) << e.shift) ^ e.last_four_marked;
        entries = base + (entry & CARRY_BITS);
    };
    // The token at `at` by aside(): its size, or 0 when it goes through the reader.
    auto go_aside = [&](unsigned entry, const std::uint8_t* at) __attribute__((always_inline)) {
        Written to{o, static_cast<unsigned>(entries - base), marked ^ PULLIS};
        const std::size_t size = aside(t, to, entry, at);
        if (size != 0) o = to.o, entries = base + to.c, marked = to.tl ^ PULLIS;
        return size;
    };
    // Block by block: the entry at every position first, loads that wait on
    // nothing; then the tokens, whose starts follow from where the two-byte
    // ones would begin.  A token longer than its pair starts them afresh.
    while (last - q >= static_cast<std::ptrdiff_t>(BLOCK) && static_cast<std::size_t>(end - o) >= BLOCK * MOST) {
        alignas(16) std::uint16_t at[BLOCK];
#pragma GCC unroll 64
        for (std::size_t k = 0; k < BLOCK; ++k) at[k] = t.pair[load_pair(q + k)];
        const std::uint64_t twos = twos_of(at);
        std::uint64_t starts = token_starts(twos);
        unsigned j = 0;
        while (starts != 0) {
            j = static_cast<unsigned>(std::countr_zero(starts));
            starts &= starts - 1;
            const unsigned entry = at[j];
            const Entry& e = *reinterpret_cast<const Entry*>(entries + (entry & ACTION_BITS));
            if ((marked & 0xFF00FF00u) < e.rare) [[unlikely]] {
                std::size_t size;
                // Most tokens longer than their pair are settled by the third
                // byte and simply copied; the rest go aside.
                const unsigned three = is_longer(entry) ? t.triple[256 * slot_of(entry) + q[j + 2]] : COMPARE;
                const Entry& f = *reinterpret_cast<const Entry*>(entries + (three & ACTION_BITS));
                if ((three & COMPARE) == 0 && (marked & 0xFF00FF00u) >= f.rare) {
                    copy(f, three);
                    size = three & TOKEN_SIZE;
                } else {
                    size = go_aside(entry, q + j);
                    if (size == 0) {
                        why = Stopped::Token;
                        q += j;
                        goto done;
                    }
                }
                if (size == (entry & TOKEN_SIZE)) continue;
                // A token longer than its pair: the starts follow from its end.
                const std::size_t next = j + size;
                if (next >= BLOCK) {
                    q += next;
                    goto next_block;
                }
                starts = token_starts(twos >> next) << next;
                continue;
            }
            copy(e, entry);
        }
        q += j + (at[j] & TOKEN_SIZE);
    next_block:;
    }
    // Then token by token.
    stop = last;
    if (q < last) {
        const std::size_t by_room = static_cast<std::size_t>(end - o) / MOST;
        if (by_room < static_cast<std::size_t>(last - q)) {
            stop = q + by_room;
            why = Stopped::Room;
        }
    }
    while (q < stop) {
        const unsigned entry = t.pair[load_pair(q)];
        const Entry& e = *reinterpret_cast<const Entry*>(entries + (entry & ACTION_BITS));
        if ((marked & 0xFF00FF00u) < e.rare) [[unlikely]] {
            const std::size_t size = go_aside(entry, q);
            if (size == 0) {
                why = Stopped::Token;
                break;
            }
            q += size;
            continue;
        }
        copy(e, entry);
        q += entry & TOKEN_SIZE;
    }
done:
    w = o;
    carry = static_cast<unsigned>(entries - base) >> ENTRY_SHIFT;
    tail = marked ^ PULLIS;
    return static_cast<std::size_t>(q - p);
}

UnicodeWriterState fresh_writer() noexcept {
    UnicodeWriterState w;
    w.command_blanks = true;
    return w;
}

// Hands the text from the one pass to the reader and the writer.  The
// reader is given the last four codes to look back at; the writer has
// written them already, except a pending consonant, whose letter is taken
// back and written again by the writer with its sign.
void start_steps(const Tables& t, RomanizedUnicodeState& s, std::uint8_t*& w) noexcept {
    const bool pending = (s.carry & PENDING) != 0;
    s.afresh = false;
    s.reader = RomanizedState{};
    s.reader.pending_pulli = pending;
    s.reader.after_letter = (s.carry & LETTER) != 0;
    for (std::size_t k = 0; k < 4; ++k) s.reader.held.bytes[k] = static_cast<std::uint8_t>(s.tail >> 8 * (3 - k));
    s.reader.held.size = 4;
    s.skip = pending ? 3 : 4;
    if (pending) w -= letter_of(t, s.tail).size;
    s.writer = fresh_writer();
}

// Keeps the codes the reader wrote (past those to skip), and takes from
// its held codes all but the last four: only those may still be looked
// back at, so that finish() has little left to write.
void take_codes(RomanizedUnicodeState& s, std::size_t written) noexcept {
    std::uint8_t* at = s.codes.data() + s.codes_size;
    const std::size_t drop = std::min<std::size_t>(s.skip, written);
    std::memmove(at, at + drop, written - drop);
    s.codes_size = static_cast<std::uint16_t>(s.codes_size + written - drop);
    s.skip = static_cast<std::uint8_t>(s.skip - drop);
    HeldOutput<RomanizedState::HELD>& held = s.reader.held;
    if (held.size <= 4) return;
    const std::size_t extra = held.size - 4u;
    const std::size_t skipped = std::min<std::size_t>(s.skip, extra);
    std::memcpy(s.codes.data() + s.codes_size, held.bytes.data() + skipped, extra - skipped);
    s.codes_size = static_cast<std::uint16_t>(s.codes_size + extra - skipped);
    s.skip = static_cast<std::uint8_t>(s.skip - skipped);
    std::memmove(held.bytes.data(), held.bytes.data() + extra, 4);
    held.size = 4;
}

// Hands the text back to the one pass, if the reader is in Tamil text and
// the writer, given the reader's held codes, is at rest but for a pending
// consonant, whose letter the one pass writes.
void try_afresh(const Tables& t, RomanizedUnicodeState& s, std::uint8_t*& w, const std::uint8_t* end) noexcept {
    const RomanizedState& r = s.reader;
    if (s.codes_size != 0 || !r.tamil_mode || r.in_command || s.skip > r.held.size) return;
    UnicodeWriterState writer = s.writer;
    std::uint8_t text[RomanizedState::HELD * 12 + 32];
    const std::size_t count = r.held.size - s.skip;
    const Progress q = write_unicode(writer, ByteSpan(r.held.bytes.data() + s.skip, count), text, false);
    if (q.read != count || writer.roman || writer.in_command || writer.after_switch) return;
    const std::uint8_t last = r.held.size != 0 ? r.held.bytes[r.held.size - 1] : 0;
    std::size_t size = q.written;
    if (r.pending_pulli) {
        if (!is_consonant(last) || writer.consonant != last) return;
        const Letter& l = t.letter[last - FIRST_CONSONANT];
        std::memcpy(text + size, l.bytes, l.size);
        size += l.size;
    } else if (writer.consonant != 0) {
        return;
    }
    if (static_cast<std::size_t>(end - w) < size) return;
    std::memcpy(w, text, size);
    w += size;
    std::uint32_t tail = 0;
    for (std::size_t k = 0; k < r.held.size; ++k) tail = tail << 8 | r.held.bytes[k];
    s.tail = tail;
    s.carry = static_cast<std::uint8_t>((r.after_letter ? LETTER : 0) | (r.pending_pulli ? PENDING : 0));
    s.skip = 0;
    s.afresh = true;
}

// The reader goes this far at most before the one pass is tried again.
inline constexpr std::size_t STEPS = 16;

}  // namespace

Progress convert_romanized_to_unicode(RomanizedUnicodeState& s, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    const Tables& t = tables_for(s.format);
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::uint8_t* w = out.data();
    std::uint8_t* const end = out.data() + out.size();
    if (!s.afresh && !write_waiting_codes(s, w, end)) return {0, static_cast<std::size_t>(w - out.data())};
    std::size_t i = 0;
    if (s.read_ahead) {
        i = std::min<std::size_t>(1, n);
        s.read_ahead = false;
    }
    if (s.afresh && (s.carry & PENDING) != 0) {
        // The letter of the pending consonant, held back at the end of the last call.
        const Letter& l = letter_of(t, s.tail);
        std::memcpy(w, l.bytes, l.size);
        w += l.size;
    }
    while (true) {
        if (s.afresh) {
            unsigned carry = s.carry;
            Stopped why;
            i = run_one_pass(t, p, i, n, w, end, carry, s.tail, why);
            s.carry = static_cast<std::uint8_t>(carry);
            // Room for one more token at least: go on (the room left at the
            // end is less than STEP_ROOM, a pending letter given back or not).
            if (why == Stopped::Room) {
                if (static_cast<std::size_t>(end - w) >= MOST) continue;
                break;
            }
            // The last bytes of a piece wait for the next, as the reader's would.
            if (why == Stopped::End && (!last || i == n)) break;
            start_steps(t, s, w);
        }
        const std::size_t j = std::min(n, i + STEPS);
        std::uint8_t* codes = s.codes.data() + s.codes_size;
        const std::size_t room = s.codes.size() - s.codes_size - RomanizedState::HELD;
        const Progress r = read_with_tokens(s.reader, *t.tokens, ByteSpan(p + i, j - i), MutableByteSpan(codes, room),
                                            last && j == n);
        i += r.read;
        take_codes(s, r.written);
        if (!write_waiting_codes(s, w, end)) break;
        if (r.read == 0) break;  // it waits for the next piece
        try_afresh(t, s, w, end);
    }
    if (s.afresh && (s.carry & PENDING) != 0) w -= letter_of(t, s.tail).size;
    if (s.codes_size != 0 && static_cast<std::size_t>(end - w) < STEP_ROOM && i > 0) {
        --i;
        s.read_ahead = true;
    }
    return {i, static_cast<std::size_t>(w - out.data())};
}

std::size_t finish(RomanizedUnicodeState& s, MutableByteSpan out) noexcept {
    const Tables& t = tables_for(s.format);
    std::array<std::uint8_t, std::tuple_size_v<decltype(s.codes)> + STEP_ROOM> rest{};
    std::array<std::uint8_t, 12 * rest.size() + STEP_ROOM> text{};
    std::size_t n = 0;
    if (s.afresh) {
        if ((s.carry & PENDING) != 0) {
            const Letter& l = letter_of(t, s.tail);
            std::memcpy(text.data(), l.bytes, l.size);
            std::memcpy(text.data() + l.size, t.pulli.bytes, t.pulli.size);
            n = l.size + t.pulli.size;
        }
    } else {
        // The codes still waiting, the reader's last ones, and the end of the text.
        std::size_t codes = s.codes_size;
        std::memcpy(rest.data(), s.codes.data(), codes);
        const std::size_t held = finish(s.reader, MutableByteSpan(rest).subspan(codes));
        const std::size_t drop = std::min<std::size_t>(s.skip, held);
        std::memmove(rest.data() + codes, rest.data() + codes + drop, held - drop);
        codes += held - drop;
        const Progress q = write_unicode(s.writer, ByteSpan(rest.data(), codes), text, true);
        n = q.written;
        n += finish(s.writer, MutableByteSpan(text).subspan(n));
    }
    n = std::min(n, out.size());
    std::memcpy(out.data(), text.data(), n);
    const FormatCode format = s.format;
    s = RomanizedUnicodeState{};
    s.format = format;
    return n;
}

std::size_t convert_romanized_to_unicode(ByteSpan in, MutableByteSpan out, FormatCode format) noexcept {
    RomanizedUnicodeState fresh;
    fresh.format = format;
    return convert_whole(fresh, in, out,
                         [](RomanizedUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) {
                             return convert_romanized_to_unicode(s, i, o, l);
                         },
                         [](RomanizedUnicodeState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
