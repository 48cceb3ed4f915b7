/*
 * Converts UTF-8 text into letter codes through a LetterBuilder, in calls that can be resumed.
 * read_unicode_before consumes input while the builder has room and reports how much it took,
 * finish_read_unicode_before releases what the builder still holds, and the whole-text form chains
 * the two through convert_whole. Characters of U+0B80..U+0BFF go through TAMIL_CHARS and
 * SIMPLE_STEPS, ASCII goes byte by byte, other well-formed sequences go as foreign bytes, and each
 * malformed one becomes one U+FFFD. The state carries the builder's held letters, the BOM check,
 * the running input offset and the count and first offset of invalid sequences.
 */
#pragma once
// The UTF-8 reader as it was before its fast loop was rewritten, kept whole
// so that the differential test can hold the new reader to every byte of
// the old one.
#include "readers/unicode.h"

#include <array>
#include <iterator>

#include "core/utf8.h"

namespace kaviron::reference::unicode_reader {
namespace {

enum Kind : std::uint8_t { FOREIGN, CONSONANT, SIGN, PULLI_SIGN, LENGTH_MARK, LETTER };

struct TamilChar {
    Kind kind;
    LetterCode code;
};

constexpr TamilChar F{FOREIGN, 0};
constexpr TamilChar P{PULLI_SIGN, 'z'};
constexpr TamilChar M{LENGTH_MARK, 'y'};
constexpr TamilChar C(char c) { return {CONSONANT, static_cast<LetterCode>(c)}; }
constexpr TamilChar S(char v) { return {SIGN, static_cast<LetterCode>(v)}; }
constexpr TamilChar L(int c) { return {LETTER, static_cast<LetterCode>(c)}; }

// U+0B80 .. U+0BFF.
inline constexpr TamilChar TAMIL_CHARS[] = {
    /* U+0B80 */ F, F, F, L('z'), F, L('n'), L('o'), L('p'), L('q'), L('r'), L('s'), F, F, F, L('t'), L('u'),
    /* U+0B90 */ L('v'), F, L('w'), L('x'), L('y'), C('A'), F, F, F, C('B'), C('C'), F, C('W'), F, C('D'), C('E'),
    /* U+0BA0 */ F, F, F, C('F'), C('G'), F, F, F, C('H'), C('R'), C('I'), F, F, F, C('J'), C('K'),
    /* U+0BB0 */ C('L'), C('Q'), C('M'), C('P'), C('O'), C('N'), C('S'), C('T'), C('U'), C('V'), F, F, F, F, S('o'), S('p'),
    /* U+0BC0 */ S('q'), S('r'), S('s'), F, F, F, S('t'), S('u'), S('v'), F, S('w'), S('x'), S('y'), P, F, F,
    /* U+0BD0 */ L(OM_SIGN), F, F, F, F, F, F, M, F, F, F, F, F, F, F, F,
    /* U+0BE0 */ F, F, F, F, F, F, L(0xA0), L(0xA1), L(0xA2), L(0xA3), L(0xA4), L(0xA5), L(0xA6), L(0xA7), L(0xA8), L(0xA9),
    /* U+0BF0 */ F, F, F, F, L(MONTH_SIGN), L(YEAR_SIGN), F, F, L(AS_ABOVE_SIGN), F, F, F, F, F, F, F,
};
// Exactly 128 entries, because the index built from a lead byte's low bit and six continuation
// bits can reach 0..127.
static_assert(std::size(TAMIL_CHARS) == 128);

// Each Tamil character's step when no rule applies to it.
consteval std::array<SimpleStep, 128> make_simple_steps() {
    std::array<SimpleStep, 128> t{};
    using N = SimpleStep;
    // Only consonants, most signs, the pulli and most letters get a step here; the length mark,
    // foreign entries and the excluded codes keep the value-initialized entry and always reach
    // put_tamil.
    for (std::size_t k = 0; k < 128; ++k) {
        const TamilChar& c = TAMIL_CHARS[k];
        // Only ssa and ra can fold with a consonant-pulli before them (ksha, sri).
        const bool folds = c.code == 'T' || c.code == 'L';
        const std::uint8_t need = folds ? N::IN_TAMIL | N::NOT_AFTER_PULLI : N::IN_TAMIL;
        if (c.kind == CONSONANT) t[k] = {need, c.code, 'n', 0, 2, LetterBuilder::CONSONANT};
        if (c.kind == SIGN && c.code != 't' && c.code != 'u') t[k] = {N::AFTER_CONSONANT, c.code, 0, 1, 1, LetterBuilder::NONE};
        if (c.kind == PULLI_SIGN) t[k] = {N::AFTER_CONSONANT, PULLI, 0, 1, 1, LetterBuilder::PULLI_WRITTEN};
        if (c.kind == LETTER && c.code != 'w') t[k] = {N::IN_TAMIL, c.code, 0, 0, 1, LetterBuilder::NONE};
    }
    return t;
}

inline constexpr std::array<SimpleStep, 128> SIMPLE_STEPS = make_simple_steps();

inline constexpr std::uint8_t REPLACEMENT_UTF8[] = {0xEF, 0xBF, 0xBD};

// The largest step writes a switch code and a four-byte foreign character.
inline constexpr std::size_t STEP = 8;

// Fallback when the simple step is refused: consonants and letters always go in, while a sign,
// pulli or length mark the builder rejects, like any foreign entry, is written as its three source
// bytes.
void put_tamil(LetterBuilder& b, TamilChar t, const std::uint8_t* bytes) noexcept {
    switch (t.kind) {
        case CONSONANT: b.consonant(t.code); return;
        case SIGN: if (b.sign(t.code)) return; break;
        case PULLI_SIGN: if (b.pulli()) return; break;
        case LENGTH_MARK: if (b.length_mark(false)) return; break;
        case LETTER: b.letter(t.code); return;
        case FOREIGN: break;
    }
    b.foreign(bytes, 3);
}

}  // namespace

inline Progress read_unicode_before(UnicodeReaderState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    LetterBuilder b(state.build, out);
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::size_t i = 0;
    if (!state.started) {
        static constexpr std::uint8_t BOM[] = {0xEF, 0xBB, 0xBF};
        std::size_t k = 0;
        while (k < n && k < 3 && p[k] == BOM[k]) ++k;
        // The input so far is a proper prefix of the BOM and more is coming, so nothing is
        // consumed. For example, EF BB with last false returns {0, hold}.
        if (k == n && k < 3 && !last && n != 0) return {0, b.hold()};
        // An empty call that is not the last leaves the check to run again.
        if (n != 0 || last) state.started = true;
        if (k == 3) i = 3;
    }
    // STEP bytes of room fit the largest single write, so no step inside the loop checks room.
    while (i < n && b.room() >= STEP) {
        std::uint8_t c = p[i];
        if (c < 0x80) {
            b.ascii(c);
            ++i;
            continue;
        }
        if (c == 0xE0 && i + 2 < n && (p[i + 1] == 0xAE || p[i + 1] == 0xAF) && utf8::is_continuation(p[i + 2])) {
            // For example, E0 AF 8D gives (1 << 6) | 0x0D = 77, the entry for U+0BCD.
            const std::size_t k = ((p[i + 1] & 1) << 6) | (p[i + 2] & 0x3F);
            if (!b.simple(SIMPLE_STEPS[k])) put_tamil(b, TAMIL_CHARS[k], p + i);
            i += 3;
            continue;
        }
        int len = utf8::well_formed_length(p + i, n - i);
        // A negative length means the sequence is cut off at the end of the input. Unless the
        // input is final, the bytes are left for the caller to send again; on the final call they
        // count as invalid.
        if (len < 0) {
            if (!last) break;  // the next piece may finish it
            len = 0;
        }
        if (len == 0) {
            // One U+FFFD for the lead byte and the continuation bytes that fit it.
            std::size_t k = 1;
            // k takes the lead byte and every following byte that fits it, so a truncated run
            // yields a single U+FFFD rather than one per byte.
            std::size_t want = utf8::sequence_length(c);
            while (k < want && i + k < n &&
                   (k == 1 ? utf8::second_byte_fits(c, p[i + k]) : utf8::is_continuation(p[i + k])))
                ++k;
            if (state.invalid++ == 0) state.first_invalid = state.offset + i;
            b.foreign(REPLACEMENT_UTF8, 3);
            i += k;
            continue;
        }
        b.foreign(p + i, static_cast<std::size_t>(len));
        i += static_cast<std::size_t>(len);
    }
    // The offset counts bytes across calls, so first_invalid is a position in the whole stream.
    state.offset += i;
    return {i, b.hold()};
}

inline std::size_t finish_read_unicode_before(UnicodeReaderState& state, MutableByteSpan out) noexcept {
    return LetterBuilder(state.build, out).release();
}

inline std::size_t read_unicode_before(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(UnicodeReaderState{}, in, out,
                         [](UnicodeReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_unicode_before(s, i, o, l); },
                         [](UnicodeReaderState& s, MutableByteSpan o) { return finish_read_unicode_before(s, o); });
}

}  // namespace kaviron::reference::unicode_reader
