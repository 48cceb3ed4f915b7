#pragma once
// Letter code spelt in the University romanization, for the detection
// model's training and its tests: the program reads the scheme but writes
// none of it.
//
// One token per letter, the scheme's own spelling where it has one ("N2"
// nna, "L2" zha, "Ah" the aytham, "T" tta, "th" ta); where two tokens would
// run together into a third ("n" + "g"), an underscore keeps them apart, as
// the scheme allows.  Each word is checked against the University reader as
// it grows, so what comes out reads back to the letters it was made from.
// Latin passages are written between "\roman " and "\tamil ".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/letter_code.h"
#include "readers/university.h"

namespace kaviron::training {

inline std::string university_reading(std::string_view text) {
    std::string out(read_university_max_output(text.size()), '\0');
    out.resize(read_university(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                               MutableByteSpan(reinterpret_cast<std::uint8_t*>(out.data()), out.size())));
    std::erase(out, '_');
    return out;
}

// nullopt for codes the scheme has no spelling for (Tamil digits and signs).
inline std::optional<std::string> spell_university(std::string_view letters) {
    static constexpr const char* CONSONANTS[] = {
        /* A */ "k",     /* B */ "NG", /* C */ "c",  /* D */ "NY", /* E */ "T", /* F */ "N2",
        /* G */ "th",    /* H */ "n",  /* I */ "p",  /* J */ "m",  /* K */ "y", /* L */ "r",
        /* M */ "l",     /* N */ "v",  /* O */ "L2", /* P */ "L",  /* Q */ "R", /* R */ "N",
        /* S */ nullptr, /* T */ "Sh", /* U */ "S",  /* V */ "h",  /* W */ "j", /* X */ "ksh",
    };
    // Vowels a .. au, as signs and standing alone.
    static constexpr const char* VOWELS[] = {"a", "aa", "i", "ii", "u", "uu", "e", "ee", "ai", "o", "oo", "au"};

    std::string out, word, word_letters;
    bool tamil = true;
    auto add = [&](std::string_view token, std::string_view codes) {
        std::string joined = word + std::string(token);
        if (university_reading(joined) != word_letters + std::string(codes)) joined = word + "_" + std::string(token);
        word = std::move(joined);
        word_letters += codes;
    };
    auto end_word = [&] {
        out += word;
        word.clear();
        word_letters.clear();
    };
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(letters[i]);
        if (!tamil) {
            if (c == TAMIL_ON) {
                out += "\\tamil ";
                tamil = true;
            } else {
                out += static_cast<char>(c);
            }
            continue;
        }
        if (is_consonant(c)) {
            const char* consonant = CONSONANTS[c - FIRST_CONSONANT];
            if (consonant == nullptr) return std::nullopt;
            const std::uint8_t next =
                i + 1 < letters.size() ? static_cast<std::uint8_t>(letters[i + 1]) : std::uint8_t{0};
            if (is_vowel(next) || next == PULLI) {
                std::string token = consonant;
                if (next != PULLI) token += VOWELS[next - FIRST_VOWEL];
                add(token, letters.substr(i, 2));
                ++i;
            } else {
                add(std::string(consonant) + "a", std::string(1, static_cast<char>(c)) + "n");
            }
        } else if (is_vowel(c)) {
            add(VOWELS[c - FIRST_VOWEL], letters.substr(i, 1));
        } else if (c == PULLI) {
            add("Ah", "z");
        } else if (c == ROMAN_ON) {
            end_word();
            out += "\\roman ";
            tamil = false;
        } else if (is_sign_code(c) || c >= 0x80 || is_letter(c) || c == '@' || c == '\\') {
            return std::nullopt;
        } else {
            end_word();
            out += static_cast<char>(c);
        }
    }
    end_word();
    return out;
}

}  // namespace kaviron::training
