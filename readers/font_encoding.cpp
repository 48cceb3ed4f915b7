// Mylai (format 1), glyph-font (2), typewriter (3) and C-DAC (4) text to
// letter code.
//
// Each encoding maps a byte through one chart to at most two codes: a first
// code (a consonant, an independent vowel, a glyph code, a digit or sign
// code, punctuation) and a second code (the consonant's vowel, or a bare
// sign).  The text is stored as drawn, so the reader puts syllables back in
// spelling order: a sign drawn after the consonant replaces the inherent a
// written just before (a take-back), a sign drawn before it (e, ee, ai)
// waits in `pending_vowel` for the next consonant with its inherent a.
// Bytes outside a chart's range stand for themselves.  Mylai puts a hook
// 0x59 in front of a u syllable to lengthen it to uu; `previous_byte`
// remembers it.
//
// The lla glyph is also the length mark of au: after a consonant with e, or
// after the independent o, an lla that no vowel sign follows reads as au.
// That needs one byte of look-ahead.
//
// In glyph-font text the bytes below 0x80 are plain ASCII, so a run of ASCII
// letters is Latin text: it becomes a roman passage (0xB4, the letters,
// 0xB3) that every writer copies unchanged.  So do a backslash, an
// underscore and an at sign, which in letter code would open a command,
// separate letters or begin a sign's name, but in glyph-font text are what
// the text says.  Blanks, digits and punctuation between two Latin words
// stay inside the passage; elsewhere they are plain bytes.  `in_latin` says
// that a passage is open.
#include "readers/font_encoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>

#include "core/letter_code.h"
#include "readers/font_encoding_steps.h"

namespace kaviron {
namespace {

using namespace font_encoding;

enum class Gap { INSIDE, OUTSIDE, UNKNOWN };

// Whether the gap bytes from in[i] on lead to more Latin text.
Gap latin_gap_at(ByteSpan in, std::size_t i, bool last) noexcept {
    for (std::size_t k = 0;; ++k) {
        if (i + k == in.size()) return last ? Gap::OUTSIDE : Gap::UNKNOWN;
        const std::uint8_t c = in[i + k];
        if (is_latin(c)) return Gap::INSIDE;
        if (!is_latin_gap(c) || k == MAX_LATIN_GAP) return Gap::OUTSIDE;
    }
}

// The most one byte writes: the end of a roman passage and two codes.
inline constexpr std::size_t MAX_STEP = 3;
using Cursor = OutputCursor<4>;

// No code that a sign could join: the start of the text, or a mode switch,
// which a bare sign must not take back.
bool nothing_to_join(Cursor& o) noexcept {
    return o.window() == 0 || o.back() == TAMIL_ON || o.back() == ROMAN_ON;
}

// Whether an lla read now could be the length mark of au: the last code is
// the e of a consonant, or the independent o.
bool may_take_au_mark(Cursor& o) noexcept {
    const std::size_t n = o.window();
    if (n == 0) return false;
    const bool after_consonant = n >= 2 && is_consonant(o.back(1));
    return (o.back() == 't' && after_consonant) || (o.back() == 'w' && !after_consonant);
}

// Bytes through the fast steps from in[i] on, while they need no full step
// and `room` (less what a step may write) lasts; returns where it stopped.
// p[-1] is the last code written.
std::size_t run_fast(FontEncodingState& state, ByteSpan in, std::size_t i, std::uint8_t* p, std::size_t room,
                     std::size_t& written) noexcept {
    const FastStep* const steps = fast_steps_of(state.format).data();
    const std::uint8_t* const bytes = in.data();
    const std::size_t stop = i + std::min(in.size() - i, room / 2);
    unsigned now = state_of_last(p[-1]);
    std::uint32_t then = then_word('n');
    if (state.pending_vowel != 0) {
        now |= WAITING;
        then = then_word(state.pending_vowel);
    }
    std::uint8_t* o = p;
    const std::size_t start = i;
    for (; i < stop; ++i) {
        const FastStep& e = steps[bytes[i]];
        if (e.need & REFUSED[now]) break;
        const std::uint32_t taken = then & e.takes;
        const auto codes = static_cast<std::uint16_t>(e.codes | AA_JOINED[e.join + now] | taken);
        std::memcpy(o - e.back, &codes, sizeof codes);
        o += e.advance;
        now = e.set | taken >> 16;
        then = e.then;
    }
    const auto vowel = static_cast<std::uint16_t>(then);
    state.pending_vowel =
        now & WAITING ? static_cast<std::uint8_t>(std::endian::native == std::endian::little ? vowel >> 8 : vowel) : 0;
    if (i != start) state.previous_byte = bytes[i - 1];
    written = static_cast<std::size_t>(o - p);
    return i;
}

}  // namespace

Progress read_font_encoding(FontEncodingState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept {
    const CodeChart& chart = chart_of(state.format);
    const bool glyph_font = state.format == FMT_GLYPH;
    Cursor o(state.held, out);
    std::size_t i = 0;
    for (; i < in.size() && o.room() >= MAX_STEP; ++i) {
        // Once a code has been written, and outside a roman passage and the
        // byte after a Mylai hook, most bytes go by the table of fast steps.
        // No step shortens the output, so the last code is always there.
        if (!state.in_latin && state.previous_byte != MYLAI_UU_HOOK && o.window() != 0) {
            // A step writes two codes at most and may take back the one
            // before the first it writes (always there: no step shortens
            // the output).
            std::size_t written = 0;
            i = run_fast(state, in, i, o.write_area(), o.room() - MAX_STEP, written);
            o.advance(written);
            if (i == in.size() || o.room() < MAX_STEP) break;
        }
        const std::uint8_t b = in[i];
        if (glyph_font) {
            if (is_latin(b)) {
                if (!state.in_latin) o.put(ROMAN_ON);
                state.in_latin = true;
                o.put(b);
                continue;
            }
            if (state.in_latin) {
                const Gap gap = is_latin_gap(b) ? latin_gap_at(in, i, last) : Gap::OUTSIDE;
                if (gap == Gap::UNKNOWN) break;
                if (gap == Gap::INSIDE) {
                    o.put(b);
                    continue;
                }
                o.put(TAMIL_ON);
                state.in_latin = false;
            }
        }

        std::uint8_t f = chart[b].first;
        std::uint8_t s = chart[b].second;
        if (state.format == FMT_MYLAI && b >= 0x20 && b <= 0x7F && state.previous_byte == MYLAI_UU_HOOK) s = 's';

        // The au mark: an lla with nothing pending after a consonant with e
        // (or after the independent o) lengthens that e (or o) to au, unless
        // a vowel sign follows and makes the lla a syllable of its own.
        if (f == 'P' && s == 'n' && state.pending_vowel == 0 && may_take_au_mark(o)) {
            if (i + 1 == in.size() && !last) break;
            if (i + 1 == in.size() || !is_sign_after(chart[in[i + 1]])) {
                o.back() = 'y';
                state.previous_byte = b;
                continue;
            }
        }
        state.previous_byte = b;

        // The aa sign completes the syllable before it: ka + aa is kaa,
        // e + ka + aa is ko, ee + ka + aa is koo, and ku + aa is kuu.
        if (s == 'o') {
            if (f == 0 && !nothing_to_join(o)) {
                if (o.back() == 'r') {
                    s = 's';  // the u is taken back below, as for any sign after
                } else {
                    const std::uint8_t taken = o.take_back();
                    s = taken == 't' ? 'w' : taken == 'u' ? 'x' : 'o';
                }
            } else if (f != 0 && state.pending_vowel != 0) {
                s = static_cast<std::uint8_t>(state.pending_vowel + 3);
                state.pending_vowel = 0;
            }
        }
        // A sign drawn before its consonant joins the next consonant that
        // comes with its inherent a.
        if (s == 'n' && state.pending_vowel != 0) {
            s = state.pending_vowel;
            state.pending_vowel = 0;
        }
        if (f == 0 && (s == 'p' || s == 'q' || s == 'r' || s == 's' || s == 'z') && !nothing_to_join(o)) {
            o.take_back();
        }
        if (f == 0 && (s == 't' || s == 'u' || s == 'v')) {
            state.pending_vowel = s;
            s = 0;
        }
        if (f != 0) o.put(f);
        if (s != 0) o.put(s);
    }
    return {i, o.hold()};
}

std::size_t finish(FontEncodingState& state, MutableByteSpan out) noexcept {
    Cursor o(state.held, out);
    // A passage open at the end of the text needs no switch back: nothing follows it.
    state.in_latin = false;
    state.pending_vowel = 0;  // a sign with no consonant after it is dropped
    return o.release();
}

std::size_t read_font_encoding(ByteSpan in, MutableByteSpan out, FormatCode format) noexcept {
    FontEncodingState state;
    state.format = format;
    return convert_whole(
        state, in, out,
        [](FontEncodingState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_font_encoding(s, i, o, l); },
        [](FontEncodingState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
