#include "bench/bench_inputs.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/letter_code.h"

namespace kaviron::bench {
namespace {

constexpr FormatCode UNICODE_CODE = 5;

std::vector<std::string> corpus_lines() {
    std::ifstream in(KAVIRON_CORPUS, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open the corpus " + std::string(KAVIRON_CORPUS));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line + '\n');
    return lines;
}

// Until the program reads Unicode: Tamil letters, digits and Latin letters
// to letter code, enough to give the other formats real text to work on.
std::string simple_letter_code(std::string_view unicode) {
    static constexpr char32_t CONSONANTS[] = {0xB95, 0xB99, 0xB9A, 0xB9E, 0xB9F, 0xBA3, 0xBA4, 0xBA8,
                                              0xBAA, 0xBAE, 0xBAF, 0xBB0, 0xBB2, 0xBB5, 0xBB4, 0xBB3,
                                              0xBB1, 0xBA9, 0xBB6, 0xBB7, 0xBB8, 0xBB9, 0xB9C};
    static constexpr char32_t VOWELS[] = {0xB85, 0xB86, 0xB87, 0xB88, 0xB89, 0xB8A,
                                          0xB8E, 0xB8F, 0xB90, 0xB92, 0xB93, 0xB94};
    static constexpr char32_t SIGNS[] = {0, 0xBBE, 0xBBF, 0xBC0, 0xBC1, 0xBC2, 0xBC6, 0xBC7, 0xBC8, 0xBCA, 0xBCB, 0xBCC};
    std::string out;
    bool roman = false, open_consonant = false;
    for (std::size_t i = 0; i < unicode.size();) {
        auto b = static_cast<std::uint8_t>(unicode[i]);
        char32_t c = b;
        std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (n > 1) {
            c = b & (0x7F >> n);
            for (std::size_t k = 1; k < n && i + k < unicode.size(); ++k) c = c << 6 | (unicode[i + k] & 0x3F);
        }
        i += n;
        const bool tamil = c >= 0xB80 && c <= 0xBFF;
        const char32_t* sign = std::find(std::begin(SIGNS) + 1, std::end(SIGNS), c);
        if (open_consonant && sign == std::end(SIGNS) && c != 0xBCD) out += 'n';
        open_consonant = false;
        if (tamil && roman) out += static_cast<char>(0xB3), roman = false;
        if (const auto* k = std::find(std::begin(CONSONANTS), std::end(CONSONANTS), c); k != std::end(CONSONANTS)) {
            out += static_cast<char>('A' + (k - CONSONANTS));
            open_consonant = true;
        } else if (const auto* v = std::find(std::begin(VOWELS), std::end(VOWELS), c); v != std::end(VOWELS)) {
            out += static_cast<char>('n' + (v - VOWELS));
        } else if (sign != std::end(SIGNS)) {
            out += static_cast<char>('n' + (sign - SIGNS));
        } else if (c == 0xBCD || c == 0xB83) {
            out += 'z';
        } else if (c >= 0xBE6 && c <= 0xBEF) {
            out += static_cast<char>(0xA0 + (c - 0xBE6));
        } else if (c < 0x80) {
            if (is_letter(static_cast<std::uint8_t>(c)) && !roman) out += static_cast<char>(0xB4), roman = true;
            out += static_cast<char>(c);
        }
    }
    if (open_consonant) out += 'n';
    if (roman) out += static_cast<char>(0xB3);
    return out;
}

}  // namespace

const std::vector<FormatName>& all_formats() {
    static const std::vector<FormatName> formats = {
        {FMT_MYLAI, "mylai"}, {FMT_GLYPH, "kaviron"},   {FMT_TYPEWRITER, "typewriter"},
        {FMT_CDAC, "cdac"},   {UNICODE_CODE, "unicode"}, {6, "tscii"},
        {FMT_UNIVERSITY, "university"}, {FMT_NELVI, "nelvi"}, {FMT_MADURAI, "madurai"},
    };
    return formats;
}

std::string unicode_text(std::size_t size) {
    std::vector<std::string> lines = corpus_lines();
    std::mt19937_64 random(20261212);
    std::string text;
    text.reserve(size + 4096);
    while (text.size() < size) {
        std::shuffle(lines.begin(), lines.end(), random);
        for (const std::string& line : lines) {
            text += line;
            if (text.size() >= size) break;
        }
    }
    return text;
}

std::string run_stages(Stages stages, std::string_view text) {
    std::string out;
    Chain chain(std::move(stages), [&](ByteSpan b) { out.append(reinterpret_cast<const char*>(b.data()), b.size()); });
    chain.push(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    chain.finish();
    return out;
}

std::string letter_code_of(std::string_view unicode) {
    std::optional<Stages> reader = reader_stages(UNICODE_CODE);
    if (!reader) return simple_letter_code(unicode);
    return run_stages(std::move(*reader), unicode);
}

std::optional<std::string> format_text(FormatCode format, std::string_view letter_code, std::string_view unicode) {
    if (format == UNICODE_CODE) return std::string(unicode);
    if (format == FMT_UNIVERSITY) format = FMT_MADURAI;
    std::optional<Stages> writer = writer_stages(format, STYLE_MODERN);
    if (!writer) return std::nullopt;
    return run_stages(std::move(*writer), letter_code);
}

}  // namespace kaviron::bench
