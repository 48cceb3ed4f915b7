// Unicode text through the letter code and back, on real text and on
// generated letter code, and mixed text as the other writers pass it on.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "chain_testing.h"
#include "converter_testing.h"
#include "core/letter_code.h"
#include "readers/unicode.h"
#include "writers/unicode.h"

namespace kaviron {
namespace {

using testing::to_hex;

std::string read(std::string_view text) {
    std::string out(read_unicode_max_output(text.size()), '\0');
    out.resize(read_unicode(testing::bytes_of(text), MutableByteSpan(reinterpret_cast<std::uint8_t*>(out.data()), out.size())));
    return out;
}

std::string write(std::string_view code) {
    std::string out(write_unicode_max_output(code.size()), '\0');
    out.resize(write_unicode(testing::bytes_of(code), MutableByteSpan(reinterpret_cast<std::uint8_t*>(out.data()), out.size())));
    return out;
}

using testing::corpus_lines;

TEST(UnicodeRoundTrip, CorpusLinesComeBackUnchanged) {
    std::vector<std::string> lines = corpus_lines();
    ASSERT_GT(lines.size(), 7000u);
    std::size_t with_roman = 0;
    for (const std::string& line : lines) {
        std::string code = read(line);
        if (code.find(static_cast<char>(ROMAN_ON)) != std::string::npos) ++with_roman;
        ASSERT_EQ(write(code), line) << "letter code " << to_hex(code);
    }
    EXPECT_GT(with_roman, 0u);  // the Latin lines took the roman path
}

TEST(UnicodeRoundTrip, CorpusAsOneTextInPieces) {
    std::string text;
    for (const std::string& line : corpus_lines()) text += line + "\n";
    auto rd = [](UnicodeReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_unicode(s, i, o, l); };
    auto rf = [](UnicodeReaderState& s, MutableByteSpan o) { return finish(s, o); };
    auto wr = [](UnicodeWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_unicode(s, i, o, l); };
    auto wf = [](UnicodeWriterState& s, MutableByteSpan o) { return finish(s, o); };
    std::mt19937 rng(3);
    std::string code = testing::convert_in_pieces(UnicodeReaderState{}, text, testing::random_cuts(text.size(), rng, 2000), rd, rf, 4096);
    EXPECT_EQ(code, read(text));
    std::string back = testing::convert_in_pieces(UnicodeWriterState{}, code, testing::random_cuts(code.size(), rng, 2000), wr, wf, 4096);
    EXPECT_EQ(back, text);
}

// Letter code as the readers of this program write it comes back unchanged;
// the codes below have no character of their own, or share one, and come
// back as listed.
TEST(UnicodeRoundTrip, LetterCodeComesBack) {
    std::string code;
    for (char c = 'A'; c <= 'X'; ++c) {
        for (char v = 'n'; v <= 'z'; ++v) code += std::string{c, v, ' '};
    }
    code += "nopqrstuvwxyz zz nz Azz";
    for (int s = 0xA0; s <= 0xA9; ++s) code += static_cast<char>(s);
    code += "\xAB\xAC\xAD\xAE\xAF 1.,;:!?()\n\t";
    code += "Az\xB4text, more text \xB3" "An \xB4\xC3\xA9\xC3\xC0\xF0\x9F\x98\x80\xB3" "Az";
    EXPECT_EQ(to_hex(read(write(code))), to_hex(code));

    const struct {
        const char* name;
        std::string code, back;
    } one_way[] = {
        {"pillaiyar suzhi is drawn as u", "\xAA", "r"},
        {"old ligatures are the letters", "\xB0\xB1\xB2", "FoQoRo"},
        {"glyph codes are lost", "Y", "\xB4\xEF\xBF\xBD"},
        {"commands are dropped", "\xB5\xB6\xB7\xB8", ""},
        {"consonant without vowel gets the pulli", "A", "Az"},
        {"underscore dropped", "An_An", "AnAn"},
        {"Windows-1252 byte becomes a foreign character", "\xE9", "\xB4\xC3\xA9"},
    };
    for (const auto& w : one_way) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(to_hex(read(write(w.code))), to_hex(w.back));
    }
}

std::string utf8_of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Random text from every Tamil code point, ASCII and foreign characters, in
// any order (signs after nothing, signs after signs, Latin beside Tamil): it
// comes back as it was, but that an e or ee sign on a consonant joins the aa
// sign or length mark after it into one, as NFC has it.
TEST(UnicodeRoundTrip, RandomTextComesBack) {
    std::vector<char32_t> pool;
    for (char32_t c = 0x0B80; c <= 0x0BFF; ++c) pool.push_back(c);
    for (char32_t c : {U'a', U'Z', U' ', U'\n', U'_', U'\\', U'@', U'1', U'.', U'\0', U'é', U'ó', U'—', U'😀', U'\u200D', U'\u00B3'})
        pool.push_back(c);
    auto is_consonant = [](char32_t c) {
        return (c >= 0x0B95 && c <= 0x0BB9) && c != 0x0B96 && c != 0x0B97 && c != 0x0B98 && c != 0x0B9B && c != 0x0B9D &&
               c != 0x0BA0 && c != 0x0BA1 && c != 0x0BA2 && c != 0x0BA5 && c != 0x0BA6 && c != 0x0BA7 && c != 0x0BAB &&
               c != 0x0BAC && c != 0x0BAD;
    };
    std::mt19937 rng(17);
    for (int round = 0; round < 3000; ++round) {
        std::vector<char32_t> text(rng() % 12);
        for (char32_t& c : text) c = pool[rng() % pool.size()];
        std::string in, expected;
        for (std::size_t k = 0; k < text.size(); ++k) {
            in += utf8_of(text[k]);
            char32_t c = text[k];
            bool on_consonant = k != 0 && is_consonant(text[k - 1]);
            if (on_consonant && k + 1 < text.size() && (c == 0x0BC6 || c == 0x0BC7)) {
                char32_t next = text[k + 1];
                char32_t joined = next == 0x0BBE ? c + 4 : next == 0x0BD7 && c == 0x0BC6 ? 0x0BCC : 0;
                if (joined != 0) {
                    expected += utf8_of(joined);
                    in += utf8_of(next);
                    ++k;
                    continue;
                }
            }
            if (c == 0x0B92 && k + 1 < text.size() && text[k + 1] == 0x0BD7) {
                expected += utf8_of(0x0B94);
                in += utf8_of(0x0BD7);
                ++k;
                continue;
            }
            expected += utf8_of(c);
        }
        ASSERT_EQ(to_hex(write(read(in))), to_hex(expected)) << to_hex(in) << " letter code " << to_hex(read(in));
    }
}

// What the Nelvi and Madurai writers and the romanized reader do to a roman
// passage: the switch codes become "\roman " and "\tamil " (or "\et ", "\bt "),
// every other byte of the passage is copied, and reading back keeps the blank
// after each command and ends the passage at any byte 0xB3.
std::string through_romanized(std::string_view code) {
    std::string out;
    bool roman = false;
    for (char ch : code) {
        auto c = static_cast<std::uint8_t>(ch);
        if (c == TAMIL_ON) {
            out += "\xB3 ";
            roman = false;
        } else if (c == ROMAN_ON && !roman) {
            out += "\xB4 ";
            roman = true;
        } else {
            out += ch;
        }
    }
    return out;
}

TEST(UnicodeRoundTrip, MixedTextSurvives) {
    const char* texts[] = {
        "Tamil தமிழ் and English",
        "தமிழ் (Tamil) is spoken in Chennai.",
        "café — naïve ó ñ ü 😀 தமிழ் 日本語 русский العربية",
        "ó௳ú at the end ó",
        "C:\\path\\file.txt கா snake_case @home",
        "x = 5; // கருத்து\r\n\ty = 6;",
        "க்\u200Dஷ and க்\u200Cஷ",
        "ஸ்ரீ Sri ஶ்ரீ",
        "A-புசிக்வார் (ca. 1050-1350)",
        "\u0BBEalone \u0BCD sign",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        std::string code = read(t);
        std::string expected = t;
        // The sri spelled with sha comes back in its usual spelling.
        for (std::size_t at; (at = expected.find("ஶ்ரீ")) != std::string::npos;) expected.replace(at, 12, "ஸ்ரீ");
        EXPECT_EQ(write(code), expected);
        // A byte 0xB3 only ever closes a roman passage, so the romanized
        // writers and reader keep the passage whole.
        UnicodeWriterState romanized;
        romanized.command_blanks = true;
        std::string back = testing::convert_in_pieces(
            romanized, through_romanized(code), {},
            [](UnicodeWriterState& s, ByteSpan i, MutableByteSpan o, bool l) { return write_unicode(s, i, o, l); },
            [](UnicodeWriterState& s, MutableByteSpan o) { return finish(s, o); });
        EXPECT_EQ(back, expected) << to_hex(through_romanized(code));
    }
}

}  // namespace
}  // namespace kaviron
