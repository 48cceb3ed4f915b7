/*
 * Reads TSCII bytes into LetterBuilder codes the old way, kept as the reference the new reader
 * must match. Bytes 0x80 to 0xFF are classified by TSCII_BYTES, and SIMPLE_STEPS turns that table
 * into per-byte entries for LetterBuilder::run_simple. read_tscii_before lets run_simple consume
 * bytes while no prebase sign or grantha pulli is pending, then handles one byte with the full
 * rules and loops. The pending prebase and grantha-pulli flag live in TsciiReaderState between
 * pieces, so finish_tscii_before must follow the last read to let a waiting sign go.
 */
#pragma once
// The TSCII reader as it was before its fast loop was rewritten: the same
// steps through LetterBuilder::run_simple, kept whole so that the
// differential test can hold the new reader to every byte of the old one.
#include "readers/tscii.h"

#include <array>
#include <iterator>

#include "core/utf8.h"

namespace kaviron::reference::tscii_reader {
namespace {

enum Kind : std::uint8_t { FOREIGN, CONSONANT, SYLLABLE, SIGN, PREBASE, LENGTH_MARK, LETTER };

struct TsciiByte {
    Kind kind;
    LetterCode code;    // consonant or letter code
    LetterCode vowel;   // the vowel of a syllable or sign
    char16_t foreign;   // the character of a foreign byte
};

constexpr TsciiByte C(char c) { return {CONSONANT, static_cast<LetterCode>(c), 0, 0}; }
constexpr TsciiByte Y(char c, char v) { return {SYLLABLE, static_cast<LetterCode>(c), static_cast<LetterCode>(v), 0}; }
constexpr TsciiByte S(char v) { return {SIGN, 0, static_cast<LetterCode>(v), 0}; }
constexpr TsciiByte E(char v) { return {PREBASE, 0, static_cast<LetterCode>(v), 0}; }
constexpr TsciiByte L(int c) { return {LETTER, static_cast<LetterCode>(c), 0, 0}; }
constexpr TsciiByte F(char16_t ch) { return {FOREIGN, 0, 0, ch}; }
constexpr TsciiByte M{LENGTH_MARK, 0, 'y', 0x0BD7};

// 0x80 .. 0xFF.
inline constexpr TsciiByte TSCII_BYTES[] = {
    /* 0x80 */ L(0xA0), L(0xA1), L(SRI), C('W'), C('T'), C('U'), C('V'), C('X'),
               Y('W', 'z'), Y('T', 'z'), Y('U', 'z'), Y('V', 'z'), Y('X', 'z'), L(0xA2), L(0xA3), L(0xA4),
    /* 0x90 */ L(0xA5), F(0x2018), F(0x2019), F(0x201C), F(0x201D), L(0xA6), L(0xA7), L(0xA8),
               L(0xA9), Y('B', 'r'), Y('D', 'r'), Y('B', 's'), Y('D', 's'), F(0x0BF0), F(0x0BF1), F(0x0BF2),
    /* 0xA0 */ F(0x00A0), S('o'), S('p'), S('q'), S('r'), S('s'), E('t'), E('u'),
               E('v'), F(0x00A9), M, L('n'), L('o'), L('p'), L('q'), L('r'),
    /* 0xB0 */ L('s'), L('t'), L('u'), L('v'), L('w'), L('x'), L('y'), L('z'),
               C('A'), C('B'), C('C'), C('D'), C('E'), C('F'), C('G'), C('H'),
    /* 0xC0 */ C('I'), C('J'), C('K'), C('L'), C('M'), C('N'), C('O'), C('P'),
               C('Q'), C('R'), Y('E', 'p'), Y('E', 'q'), Y('A', 'r'), Y('C', 'r'), Y('E', 'r'), Y('F', 'r'),
    /* 0xD0 */ Y('G', 'r'), Y('H', 'r'), Y('I', 'r'), Y('J', 'r'), Y('K', 'r'), Y('L', 'r'), Y('M', 'r'), Y('N', 'r'),
               Y('O', 'r'), Y('P', 'r'), Y('Q', 'r'), Y('R', 'r'), Y('A', 's'), Y('C', 's'), Y('E', 's'), Y('F', 's'),
    /* 0xE0 */ Y('G', 's'), Y('H', 's'), Y('I', 's'), Y('J', 's'), Y('K', 's'), Y('L', 's'), Y('M', 's'), Y('N', 's'),
               Y('O', 's'), Y('P', 's'), Y('Q', 's'), Y('R', 's'), Y('A', 'z'), Y('B', 'z'), Y('C', 'z'), Y('D', 'z'),
    /* 0xF0 */ Y('E', 'z'), Y('F', 'z'), Y('G', 'z'), Y('H', 'z'), Y('I', 'z'), Y('J', 'z'), Y('K', 'z'), Y('L', 'z'),
               Y('M', 'z'), Y('N', 'z'), Y('O', 'z'), Y('P', 'z'), Y('Q', 'z'), Y('R', 'z'), L('p'), F(0x00FF),
};
// The table is indexed by byte minus 0x80, so it needs exactly 128 entries.
static_assert(std::size(TSCII_BYTES) == 128);

// Every byte's step when no rule applies to it.
consteval std::array<SimpleStep, 256> make_simple_steps() {
    // Entries that are never assigned below, such as foreign bytes, keep SimpleStep's default
    // values; prebase bytes get only their `before` field set.
    std::array<SimpleStep, 256> t{};
    using N = SimpleStep;
    for (int b = 0; b < 0x80; ++b) {
        auto c = static_cast<LetterCode>(b);
        bool latin = is_letter(c) || c == BACKSLASH || c == UNDERSCORE || c == '@';
        // Latin letters and the bytes that open a roman passage are tagged IN_ROMAN; every other
        // ASCII byte is given a need of zero.
        t[b] = {static_cast<std::uint8_t>(latin ? N::IN_ROMAN : 0), c, 0, 0, 1, LetterBuilder::NONE};
    }
    for (int b = 0x80; b < 0x100; ++b) {
        const TsciiByte& x = TSCII_BYTES[b - 0x80];
        // Only ssa and ra can fold with a consonant-pulli before them (ksha, sri).
        bool folds = x.code == 'T' || x.code == 'L';
        // For example, ssa after a ka-pulli folds into ksha, so ssa and ra add NOT_AFTER_PULLI to
        // their need.
        std::uint8_t pair_need = folds ? N::IN_TAMIL | N::NOT_AFTER_PULLI : N::IN_TAMIL;
        if (x.kind == CONSONANT) t[b] = {pair_need, x.code, 'n', 0, 2, LetterBuilder::CONSONANT};
        // 0x8A and 0x8B are pulli syllables that a following u or uu sign can rewrite, so they are
        // left to the full loop, which sets grantha_pulli for them.
        if (x.kind == SYLLABLE && b != 0x8A && b != 0x8B) {
            t[b] = {pair_need, x.code, x.vowel, 0, 2,
                    static_cast<std::uint8_t>(x.vowel == PULLI ? LetterBuilder::PULLI_WRITTEN : LetterBuilder::NONE)};
        }
        if (x.kind == SIGN) t[b] = {N::AFTER_CONSONANT, x.vowel, 0, 1, 1, LetterBuilder::NONE};
        if (x.kind == LETTER && x.code != 'w') t[b] = {N::IN_TAMIL, x.code, 0, 0, 1, LetterBuilder::NONE};
        if (x.kind == PREBASE) t[b].before = x.vowel;
        // 0xA1 is the aa sign: after an e or ee sign it writes 'w' or 'x', which completes them to
        // o and oo.
        if (b == 0xA1) t[b].after_e = 'w', t[b].after_ee = 'x';
        // The length mark writes 'y' after both e and ee.
        if (x.kind == LENGTH_MARK) t[b].after_e = t[b].after_ee = 'y';
    }
    return t;
}

inline constexpr std::array<SimpleStep, 256> SIMPLE_STEPS = make_simple_steps();

// The vowel signs, for a sign that nothing can take: 'o' .. 'v'.
inline constexpr char16_t SIGN_CHARS[] = {0x0BBE, 0x0BBF, 0x0BC0, 0x0BC1, 0x0BC2, 0x0BC6, 0x0BC7, 0x0BC8};
// A sign's code minus 'o' indexes this table, so the codes 'o' to 'v' must be contiguous.
static_assert(std::size(SIGN_CHARS) == 'v' - 'o' + 1);

// Five bytes at most per step: a switch code and a foreign character; a
// pending sign let go first can add as much again.
inline constexpr std::size_t STEP = 12;

inline void put_foreign(LetterBuilder& b, char32_t ch) noexcept {
    std::uint8_t bytes[4];
    b.foreign(bytes, utf8::encode(ch, bytes));
}

// The pending sign when no consonant follows it: the consonant before takes
// it, or it stands alone.
inline void let_go(TsciiReaderState& s, LetterBuilder& b) noexcept {
    if (s.prebase == 0) return;
    if (!b.sign(s.prebase)) put_foreign(b, SIGN_CHARS[s.prebase - 'o']);
    s.prebase = 0;
}

}  // namespace

// The last-piece flag is unused, because no step here looks at the byte after it.
inline Progress read_tscii_before(TsciiReaderState& s, ByteSpan in, MutableByteSpan out, bool) noexcept {
    LetterBuilder b(s.build, out);
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    LetterCode prebase = s.prebase;
    bool grantha_pulli = s.grantha_pulli;
    // Does the same as let_go, but on the local copy of the pending sign.
    auto let_go_prebase = [&] {
        if (prebase != 0 && !b.sign(prebase)) put_foreign(b, SIGN_CHARS[prebase - 'o']);
        prebase = 0;
    };
    std::size_t i = 0;
    // Each iteration handles at most one byte by the full rules, and STEP bytes of room are
    // reserved for that byte's output.
    for (; i < n && b.room() >= STEP; ++i) {
        // run_simple knows nothing of a pending prebase or grantha pulli, so it runs only when
        // neither is set.
        if (prebase == 0 && !grantha_pulli) {
            i += b.run_simple(p + i, n - i, SIMPLE_STEPS.data());
            if (i == n || b.room() < STEP) break;
        }
        const std::uint8_t c = p[i];
        const bool after_grantha_pulli = grantha_pulli;
        // The flag lasts for exactly one byte: every byte clears it, and only 0x8A or 0x8B sets it
        // again.
        grantha_pulli = false;
        if (c < 0x80) {
            let_go_prebase();
            b.ascii(c);
            continue;
        }
        const TsciiByte& t = TSCII_BYTES[c - 0x80];
        // Prebase signs are drawn before their consonant. For example, E('t') followed by C('A')
        // writes consonant A and then the sign t.
        if (t.kind == CONSONANT) {
            b.consonant(t.code);
            if (prebase != 0) b.sign(prebase);
            prebase = 0;
            continue;
        }
        let_go_prebase();
        if (t.kind == SYLLABLE) {
            b.consonant(t.code);
            if (t.vowel == PULLI) b.pulli();
            else b.sign(t.vowel);
            grantha_pulli = c == 0x8A || c == 0x8B;
        } else if (t.kind == SIGN) {
            // After 0x8A or 0x8B, a u or uu sign replaces the pulli. If pulli_to_sign refuses, the
            // sign is handled the ordinary way.
            if ((t.vowel == 'r' || t.vowel == 's') && after_grantha_pulli && b.pulli_to_sign(t.vowel)) continue;
            if (!b.sign(t.vowel)) put_foreign(b, SIGN_CHARS[t.vowel - 'o']);
        } else if (t.kind == PREBASE) {
            prebase = t.vowel;
        } else if (t.kind == LETTER) {
            b.letter(t.code);
        } else if (t.kind == LENGTH_MARK) {
            // If LetterBuilder refuses the length mark, it is written as its own character.
            if (!b.length_mark(true)) put_foreign(b, t.foreign);
        } else {
            put_foreign(b, t.foreign);
        }
    }
    s.prebase = prebase;
    s.grantha_pulli = grantha_pulli;
    // The second value is what b.hold() settles; LetterBuilder holds back the codes it may still
    // change.
    return {i, b.hold()};
}

inline std::size_t finish_tscii_before(TsciiReaderState& s, MutableByteSpan out) noexcept {
    LetterBuilder b(s.build, out);
    let_go(s, b);
    return b.release();
}

// Converts a whole input in one call, starting from a fresh state, with the piecewise read and
// finish passed to convert_whole.
inline std::size_t read_tscii_before(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(TsciiReaderState{}, in, out,
                         [](TsciiReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_tscii_before(s, i, o, l); },
                         [](TsciiReaderState& s, MutableByteSpan o) { return finish_tscii_before(s, o); });
}

}  // namespace kaviron::reference::tscii_reader
