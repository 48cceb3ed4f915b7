#pragma once
// What a writer could not put into its target as it stands, for one warning
// (or, when strict, an error) after the run: characters written as "?", and
// characters written as an ASCII look-alike ("..." for an ellipsis).
#include <cstdint>
#include <string_view>

#include "core/converter.h"

namespace kaviron {

struct CharacterTally {
    std::uint64_t count = 0;
    char32_t first = 0;            // the first of them
    std::uint64_t first_line = 0;  // its line, counted from 1

    void add(char32_t c, std::uint64_t line) noexcept {
        if (count++ == 0) {
            first = c;
            first_line = line;
        }
    }
};

struct CharacterLosses {
    CharacterTally lost;          // became "?"
    CharacterTally approximated;  // became an ASCII look-alike
    std::uint64_t line = 1;       // the line being written
    bool drop = false;            // write nothing for them instead, counted all the same

    void lose(char32_t c) noexcept { lost.add(c, line); }
    void approximate(char32_t c) noexcept { approximated.add(c, line); }
};

inline void collect_losses(const CharacterLosses& l, Diagnostics& d) noexcept {
    if (l.lost.count != 0 && d.lost == 0) {
        d.first_lost = l.lost.first;
        d.first_lost_line = l.lost.first_line;
    }
    d.lost += l.lost.count;
    if (l.approximated.count != 0 && d.approximated == 0) {
        d.first_approximated = l.approximated.first;
        d.first_approximated_line = l.approximated.first_line;
    }
    d.approximated += l.approximated.count;
}

// The ASCII that stands in for a typographic character a target cannot
// hold, as transliterating converters write it; empty for any other
// character.  Never longer than the character's UTF-8 bytes.
constexpr std::string_view ascii_look_alike(char32_t c) noexcept {
    switch (c) {
        case 0x00A0: return " ";    // no-break space
        case 0x2013: return "-";    // en dash
        case 0x2014: return "--";   // em dash
        case 0x2018: return "'";    // left single quotation mark
        case 0x2019: return "'";    // right single quotation mark, apostrophe
        case 0x201C: return "\"";   // left double quotation mark
        case 0x201D: return "\"";   // right double quotation mark
        case 0x2026: return "...";  // horizontal ellipsis
        default: return {};
    }
}

}  // namespace kaviron
