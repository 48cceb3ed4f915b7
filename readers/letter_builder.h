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
#include "core/converter.h"
#include "core/letter_code.h"

namespace kaviron {

struct LetterBuilderState {
    HeldOutput<8> held;
    std::uint8_t open = 0;       // what the last codes written can still take; see Open
    LetterCode consonant = 0;    // the consonant of the open syllable
    bool roman = false;          // inside a roman passage opened here
};

class LetterBuilder {
public:
    LetterBuilder(LetterBuilderState& state, MutableByteSpan out) noexcept : s_(state), o_(state.held, out) {}

    std::size_t room() const noexcept { return o_.room(); }
    std::size_t hold() noexcept { return o_.hold(); }
    std::size_t release() noexcept { return o_.release(); }

    void ascii(std::uint8_t b) noexcept {
        if (!s_.roman && (is_letter(b) || b == BACKSLASH || b == UNDERSCORE || b == '@')) {
            o_.put(ROMAN_ON);
            s_.roman = true;
        }
        o_.put(b);
        s_.open = NONE;
    }

    void consonant(LetterCode c) noexcept {
        tamil();
        if (s_.open == PULLI_WRITTEN && s_.consonant == 'A' && c == 'T') {
            o_.take_back();
            o_.take_back();
            c = 'X';
        } else if (s_.open == PULLI_WRITTEN && (s_.consonant == 'U' || s_.consonant == 'S') && c == 'L') {
            o_.put(c);
            o_.put('n');
            s_.open = SRI_RA;
            s_.consonant = c;
            return;
        }
        o_.put(c);
        o_.put('n');
        s_.open = CONSONANT;
        s_.consonant = c;
    }

    // A vowel sign (the code of its vowel, 'o' .. 'y'); false when nothing
    // before it can take it.
    bool sign(LetterCode v) noexcept {
        if (s_.open == CONSONANT || s_.open == SRI_RA) {
            if (s_.open == SRI_RA && v == 'q') {
                for (int k = 0; k < 4; ++k) o_.take_back();
                o_.put(SRI);
                s_.open = NONE;
                return true;
            }
            o_.take_back();
            o_.put(v);
            s_.open = v == 't' ? E_SIGN : v == 'u' ? EE_SIGN : NONE;
            return true;
        }
        if (v == 'o' && (s_.open == E_SIGN || s_.open == EE_SIGN)) {
            o_.back() = s_.open == E_SIGN ? 'w' : 'x';
            s_.open = NONE;
            return true;
        }
        return false;
    }

    bool pulli() noexcept {
        if (s_.open != CONSONANT && s_.open != SRI_RA) return false;
        o_.back() = PULLI;
        s_.open = PULLI_WRITTEN;
        return true;
    }

    // The au length mark: e sign + mark = au, and the independent o + mark
    // = au.  `after_ee` also lets it follow the ee sign.
    bool length_mark(bool after_ee) noexcept {
        if (s_.open == E_SIGN || s_.open == INDEPENDENT_O || (after_ee && s_.open == EE_SIGN)) {
            o_.back() = 'y';
            s_.open = NONE;
            return true;
        }
        return false;
    }

    // A sign that replaces the pulli just written (the u and uu signs after
    // the pulli forms of the Grantha consonants).
    bool pulli_to_sign(LetterCode v) noexcept {
        if (s_.open != PULLI_WRITTEN) return false;
        o_.back() = v;
        s_.open = NONE;
        return true;
    }

    // An independent vowel, the aytham, a digit or a sign code.
    void letter(LetterCode c) noexcept {
        tamil();
        o_.put(c);
        s_.open = c == 'w' ? INDEPENDENT_O : NONE;
    }

    void foreign(const std::uint8_t* utf8, std::size_t n) noexcept {
        if (!s_.roman) {
            o_.put(ROMAN_ON);
            s_.roman = true;
        }
        for (std::size_t k = 0; k < n; ++k) o_.put(utf8[k] == TAMIL_ON ? FOREIGN_B3 : utf8[k]);
        s_.open = NONE;
    }

private:
    enum Open : std::uint8_t {
        NONE,
        CONSONANT,      // consonant + n: takes a sign or the pulli
        SRI_RA,         // sa-pulli + ra + n: the ii sign makes sri
        E_SIGN,         // consonant + e: takes aa (o) or the length mark (au)
        EE_SIGN,        // consonant + ee: takes aa (oo)
        INDEPENDENT_O,  // the vowel o: takes the length mark (au)
        PULLI_WRITTEN,  // consonant + pulli: ka takes ssa (ksha), sa takes ra (sri)
    };

    void tamil() noexcept {
        if (s_.roman) {
            o_.put(TAMIL_ON);
            s_.roman = false;
        }
    }

    LetterBuilderState& s_;
    OutputCursor<8> o_;
};

}  // namespace kaviron
