#pragma once
// Puts letter code together for the readers of Unicode and TSCII, which meet
// a syllable in parts: a consonant, then its vowel sign or pulli, sometimes a
// second part of the sign (e + aa = o).  A consonant is written at once with
// its inherent a; a sign that follows takes the a's place, and the clusters
// with a letter code of their own are folded as they complete: ka-pulli-ssa
// into ksha, sa (or sha)-pulli-ra-ii into sri.  Only the last few codes ever
// change, so they stay in HeldOutput from one piece to the next.
//
// It also keeps other text out of the letter code's way.  ASCII letters, and
// the bytes \ _ @ that mean something to the writers in Tamil mode, open a
// roman passage (0xB4) that runs on, over blanks and punctuation too, to the
// next Tamil letter, where 0xB3 is written just before that letter; so a
// switch code is never followed by a blank.  A foreign character (neither
// Tamil nor ASCII) joins a roman passage as its UTF-8 bytes, with
// FOREIGN_B3 for any byte 0xB3 (core/letter_code.h).
#include <algorithm>
#include <cstring>

#include "core/converter.h"
#include "core/letter_code.h"

namespace kaviron {

struct LetterBuilderState {
    HeldOutput<8> held;
    std::uint8_t open = 0;       // what the last codes written can still take; see Open
    LetterCode consonant = 0;    // the consonant of the open syllable
    bool roman = false;          // inside a roman passage opened here
};

// What a byte writes when no rule applies to it, and what it needs of the
// state for that; a table of these drives LetterBuilder::run_simple.
struct SimpleStep {
    enum Need : std::uint8_t {
        IN_TAMIL = 1,           // letters and signs: Tamil mode, no switch code due
        IN_ROMAN = 2,           // Latin letters: inside a roman passage already
        NOT_AFTER_PULLI = 4,    // ssa and ra: no ksha or sri to fold
        AFTER_CONSONANT = 8,    // a vowel sign: the inherent a to replace
        NEVER = 128,            // always needs the full steps
    };
    std::uint8_t need = NEVER;
    LetterCode first = 0, second = 0;
    std::uint8_t back = 0;          // 1 for a sign, which writes over the inherent a
    std::uint8_t size = 0;          // codes written: 1 or 2
    std::uint8_t open_after = 0;    // LetterBuilder::Open after the step
    LetterCode before = 0;          // a sign drawn before its consonant: the vowel code it gives the next byte
    LetterCode after_e = 0, after_ee = 0;  // the second part of o, oo or au: what e or ee with it become
};

// Works on copies of the state, kept in registers, and writes them back in
// hold() or release(), which end every call.
class LetterBuilder {
public:
    // `out` must have room for the held codes (out.size() >= STEP_ROOM).
    LetterBuilder(LetterBuilderState& state, MutableByteSpan out) noexcept
        : state_(state), start_(out.data()), w_(out.data() + state.held.size), end_(out.data() + out.size()),
          open_(state.open), consonant_(state.consonant), roman_(state.roman) {
        std::memcpy(start_, state.held.bytes.data(), state.held.size);
    }

    std::size_t room() const noexcept { return static_cast<std::size_t>(end_ - w_); }

    // End of a call that more text may follow: the last codes stay changeable.
    std::size_t hold() noexcept {
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(w_ - start_), state_.held.bytes.size());
        std::memcpy(state_.held.bytes.data(), w_ - n, n);
        state_.held.size = static_cast<std::uint8_t>(n);
        save();
        return static_cast<std::size_t>(w_ - start_) - n;
    }
    // End of the text: everything is reported.
    std::size_t release() noexcept {
        state_.held.size = 0;
        save();
        return static_cast<std::size_t>(w_ - start_);
    }

    void ascii(std::uint8_t b) noexcept {
        if (!roman_ && (is_letter(b) || b == BACKSLASH || b == UNDERSCORE || b == '@')) {
            put(ROMAN_ON);
            roman_ = true;
        }
        put(b);
        open_ = NONE;
    }

    void consonant(LetterCode c) noexcept {
        tamil();
        if (open_ == PULLI_WRITTEN && consonant_ == 'A' && c == 'T') {
            --w_;
            --w_;
            c = 'X';
        } else if (open_ == PULLI_WRITTEN && (consonant_ == 'U' || consonant_ == 'S') && c == 'L') {
            put(c);
            put('n');
            open_ = SRI_RA;
            consonant_ = c;
            return;
        }
        put(c);
        put('n');
        open_ = CONSONANT;
        consonant_ = c;
    }

    // A vowel sign (the code of its vowel, 'o' .. 'y'); false when nothing
    // before it can take it.
    bool sign(LetterCode v) noexcept {
        if (open_ == CONSONANT || open_ == SRI_RA) {
            if (open_ == SRI_RA && v == 'q') {
                for (int k = 0; k < 4; ++k) --w_;
                put(SRI);
                open_ = NONE;
                return true;
            }
            --w_;
            put(v);
            open_ = v == 't' ? E_SIGN : v == 'u' ? EE_SIGN : NONE;
            return true;
        }
        if (v == 'o' && (open_ == E_SIGN || open_ == EE_SIGN)) {
            w_[-1] = open_ == E_SIGN ? 'w' : 'x';
            open_ = NONE;
            return true;
        }
        return false;
    }

    bool pulli() noexcept {
        if (open_ != CONSONANT && open_ != SRI_RA) return false;
        w_[-1] = PULLI;
        open_ = PULLI_WRITTEN;
        return true;
    }

    // The au length mark: e sign + mark = au, and the independent o + mark
    // = au.  `after_ee` also lets it follow the ee sign.
    bool length_mark(bool after_ee) noexcept {
        if (open_ == E_SIGN || open_ == INDEPENDENT_O || (after_ee && open_ == EE_SIGN)) {
            w_[-1] = 'y';
            open_ = NONE;
            return true;
        }
        return false;
    }

    // A sign that replaces the pulli just written (the u and uu signs after
    // the pulli forms of sa and ha).
    bool pulli_to_sign(LetterCode v) noexcept {
        if (open_ != PULLI_WRITTEN) return false;
        w_[-1] = v;
        open_ = NONE;
        return true;
    }

    // The u sign just written becomes uu, for a stroke drawn after the u
    // syllable; the caller knows that the last code is that sign.
    void lengthen_u() noexcept { w_[-1] = 's'; }

    // An independent vowel, the aytham, a digit or a sign code.
    void letter(LetterCode c) noexcept {
        tamil();
        put(c);
        open_ = c == 'w' ? INDEPENDENT_O : NONE;
    }

    void foreign(const std::uint8_t* utf8, std::size_t n) noexcept {
        if (!roman_) {
            put(ROMAN_ON);
            roman_ = true;
        }
        for (std::size_t k = 0; k < n; ++k) put(utf8[k] == TAMIL_ON ? FOREIGN_B3 : utf8[k]);
        open_ = NONE;
    }

    // Reads bytes through `steps` for as long as each needs no rule in the
    // current state, and returns how many it read: a reader's fast path,
    // with one well-predicted branch a byte, and one more for a sign drawn
    // before its consonant.
    std::size_t run_simple(const std::uint8_t* p, std::size_t n, const SimpleStep* steps) noexcept {
        n = std::min(n, (room() - 2) / 2);
        const std::uint8_t mode = roman_ ? SimpleStep::IN_ROMAN : SimpleStep::IN_TAMIL;
        std::uint8_t open = open_;
        std::uint8_t consonant = consonant_;
        std::uint8_t* w = w_;
        std::size_t i = 0;
        for (; i < n; ++i) {
            const SimpleStep* e = &steps[p[i]];
            if (e->before != 0) {
                // The sign goes to the consonant after it, if that one is
                // simple, and joins a second part after that (e + aa = o).
                if (i + 2 >= n) break;
                const LetterCode v = e->before;
                e = &steps[p[i + 1]];
                if (e->second != 'n' || (e->need & ~(mode | OPEN_STATE[open]))) break;
                const SimpleStep& part = steps[p[i + 2]];
                const LetterCode joined = v == 't' ? part.after_e : v == 'u' ? part.after_ee : 0;
                w[0] = e->first;
                w[1] = joined != 0 ? joined : v;
                w += 2;
                open = joined != 0 ? NONE : v == 't' ? E_SIGN : v == 'u' ? EE_SIGN : NONE;
                consonant = e->first;
                i += joined != 0 ? 2 : 1;
                continue;
            }
            if (e->need & ~(mode | OPEN_STATE[open])) break;
            w -= e->back;
            w[0] = e->first;
            w[1] = e->second;
            w += e->size;
            open = e->open_after;
            const auto keep = static_cast<std::uint8_t>(-e->back);  // a sign keeps its consonant; no branch
            consonant = static_cast<std::uint8_t>((consonant & keep) | (e->first & ~keep));
        }
        w_ = w;
        open_ = open;
        consonant_ = consonant;
        return i;
    }

    // One step of a SimpleStep table (not a sign drawn before its
    // consonant); false, writing nothing, when it needs the full steps.
    bool simple(const SimpleStep& e) noexcept {
        const std::uint8_t mode = roman_ ? SimpleStep::IN_ROMAN : SimpleStep::IN_TAMIL;
        if (e.need & ~(mode | OPEN_STATE[open_])) return false;
        w_ -= e.back;
        w_[0] = e.first;
        w_[1] = e.second;
        w_ += e.size;
        open_ = e.open_after;
        consonant_ = e.back ? consonant_ : e.first;
        return true;
    }

    enum Open : std::uint8_t {
        NONE,
        CONSONANT,      // consonant + n: takes a sign or the pulli
        SRI_RA,         // sa-pulli + ra + n: the ii sign makes sri
        E_SIGN,         // consonant + e: takes aa (o) or the length mark (au)
        EE_SIGN,        // consonant + ee: takes aa (oo)
        INDEPENDENT_O,  // the vowel o: takes the length mark (au)
        PULLI_WRITTEN,  // consonant + pulli: ka takes ssa (ksha), sa takes ra (sri)
    };

private:
    // The SimpleStep::need bits that each Open state meets.
    static constexpr std::uint8_t OPEN_STATE[] = {
        SimpleStep::NOT_AFTER_PULLI, SimpleStep::NOT_AFTER_PULLI | SimpleStep::AFTER_CONSONANT, SimpleStep::NOT_AFTER_PULLI,
        SimpleStep::NOT_AFTER_PULLI, SimpleStep::NOT_AFTER_PULLI, SimpleStep::NOT_AFTER_PULLI, 0,
    };

    void put(std::uint8_t b) noexcept { *w_++ = b; }

    void tamil() noexcept {
        if (roman_) {
            put(TAMIL_ON);
            roman_ = false;
        }
    }

    void save() noexcept {
        state_.open = open_;
        state_.consonant = consonant_;
        state_.roman = roman_;
    }

    LetterBuilderState& state_;
    std::uint8_t* const start_;
    std::uint8_t* w_;
    std::uint8_t* const end_;
    std::uint8_t open_;
    LetterCode consonant_;
    bool roman_;
};

}  // namespace kaviron
