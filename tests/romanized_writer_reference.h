#pragma once
// A plain reference for the romanized writers: the steps applied one code
// at a time to a whole text held in a string, with the tokens written out
// again here, so the table-driven streaming writers can be checked against
// something built independently of their tables; and the drivers that check
// a romanized writer against its own table of cases and against the reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "converter_testing.h"
#include "letter_code_samples.h"

namespace kaviron::testing {

inline std::string reference_romanized(std::string_view in, bool nelvi) {
    // Soft form or only token of 'A'..'X', then the hard forms of 'A'..'J'.
    static const char* const consonants[] = {"g",  "NG", "s", "NY", "d", "N",  "dh", "nN", "b", "m", "y",  "r",
                                             "l",  "v",  "zh", "L", "R", "n",  "@s", "sh", "S", "H", "j", "ksh"};
    static const char* const hard_forms[] = {"k", "NG", "ch", "NY", "t", "N", "th", "nN", "p", "m"};
    static const char* const vowels[] = {"a", "aa", "i", "ee", "u", "oo", "e", "E", "ai", "o", "O", "ow", ""};
    static const char* const signs[] = {"@0",   "@1",      "@2",       "@3",       "@4",  "@5",    "@6",
                                        "@7",   "@8",      "@9",       "@piLLaiyaar",     "@maadham",
                                        "@varudam", "@mElpadi", "@Om", "sri",  "@Naa", "@Raa", "@naa",
                                        nullptr, nullptr, "\\rm ", "\\old ", "\\new ", "\\grantham "};
    auto letter = [](int b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); };
    auto at = [&](std::size_t k) { return k < in.size() ? static_cast<std::uint8_t>(in[k]) : -1; };
    auto one_of = [](int c, std::string_view set) { return c >= 0 && set.find(static_cast<char>(c)) != set.npos; };

    std::string out;
    bool tamil = true, command = false, hard = true, word_start = true;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const int c = static_cast<std::uint8_t>(in[i]);
        // A mode switch ends a command; a backslash opens one in Tamil mode only.
        if (c == 0xB3 || (c == 0xB4 && tamil)) command = false;
        if (c == '\\' && tamil) command = true;
        if (c < 0x21) command = false;
        if (c == 0xB3) tamil = hard = true;
        const bool sign = c >= 0xA0 && c <= 0xB8;
        if (command || !tamil || (!letter(c) && !sign)) {
            // In a roman passage, text the reader would take for the Tamil switch.
            bool tamil_switch = false;
            for (std::string_view s : {"\\(TAMIL)", "\\(TAMIL20)", "\\Tamil", "\\tamil", "\\bt"})
                tamil_switch = tamil_switch || (!tamil && !command && in.substr(i).starts_with(s));
            out += tamil_switch ? '?' : static_cast<char>(c);
            hard = word_start = true;
            continue;
        }
        const int next = at(i + 1), after_next = at(i + 2);
        if (next == 'z') {
            if (c >= 'A' && c <= 'R') hard = one_of(c, "ACEGIQ");
            if (c == 'z') out += 'q';
        }
        std::string token;
        if (sign) {
            token = c == 0xB3 ? (nelvi ? "\\tamil " : "\\bt ")
                    : c == 0xB4 ? (nelvi ? "\\roman " : "\\et ")
                                : signs[c - 0xA0];
            hard = true;
        } else if (c >= 'A' && c <= 'J' && hard) {
            token = hard_forms[c - 'A'];
        } else if (c >= 'A' && c <= 'X') {
            token = consonants[c - 'A'];
        } else if (c >= 'n' && c <= 'z') {
            token = vowels[c - 'n'];
        }
        if (nelvi) {
            if (one_of(c, "BDFH")) {
                hard = false;
                if (after_next == c - 1) token = "n";
            }
            if (c == 'R') token = word_start ? "Nn" : next == 'z' && one_of(after_next, "ACEG") ? "n_" : "n";
            if (word_start && c == 'C') token = "s";
            if (word_start && c == 'H') token = "n";
            word_start = false;
            if (c == 'P' && next == 'n' && !out.empty()) {
                bool consumed = false;
                // The vowel e's "e", not the second letter of ii's "ee".
                if (out.back() == 'e' && !(out.size() >= 2 && out[out.size() - 2] == 'e')) {
                    out.pop_back();
                    token = "au";
                    consumed = true;
                }
                if (!out.empty() && out.back() == 'o' && (out.size() == 1 || !letter(out[out.size() - 2]))) {
                    out.pop_back();
                    token = "au";
                    consumed = true;
                }
                if (consumed) ++i;
            }
        }
        out += token;
        if (c >= 'n' && c <= 'y') hard = false;
        if (c == 0xB4) tamil = false;
    }
    return out;
}

// A row of a romanized writer's table: letter code in, text out.
struct WriterCase {
    const char* name;
    std::string_view in;
    std::string_view out;
};

// Checks a romanized writer's one-call helper `write` on each row.
template <class Write, std::size_t N>
void expect_cases(Write write, const WriterCase (&cases)[N]) {
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(write(c.in), c.out) << to_hex(c.in);
    }
}

// Checks a romanized writer's one-call helper `write` against the reference
// on random writer input, now and then with any byte at all in it.
template <class Write>
void expect_reference_on_random_text(Write write, bool nelvi, std::mt19937::result_type seed) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 2000; ++round) {
        std::string text = random_writer_input(rng, rng() % 12);
        // Now and then any byte at all, letters most often.
        for (std::size_t k = rng() % 4; k > 0; --k) {
            std::uint8_t b = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() % 256 : 'A' + rng() % 58);
            text.insert(rng() % (text.size() + 1), 1, static_cast<char>(b));
        }
        EXPECT_EQ(write(text), reference_romanized(text, nelvi)) << to_hex(text);
    }
}

// The same on every text of one or two bytes, stopping at the first difference.
template <class Write>
void expect_reference_on_every_short_text(Write write, bool nelvi) {
    for (int a = 0; a < 256; ++a) {
        std::string text(1, static_cast<char>(a));
        ASSERT_EQ(write(text), reference_romanized(text, nelvi)) << to_hex(text);
        for (int b = 0; b < 256; ++b) {
            text = {static_cast<char>(a), static_cast<char>(b)};
            ASSERT_EQ(write(text), reference_romanized(text, nelvi)) << to_hex(text);
        }
    }
}

}  // namespace kaviron::testing
