// Unicode text written in TAM, TAB and Bamini reads back as the same text:
// every syllable, independent vowel, the aytham and sri, each between two
// letters of its own line; every two syllables side by side; and what the
// encodings lack comes back as "?", counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter_testing.h"
#include "core/utf8.h"
#include "readers/legacy.h"
#include "readers/legacy_unicode.h"
#include "readers/unicode.h"
#include "writers/legacy.h"
#include "writers/unicode.h"

namespace kaviron {
namespace {

struct Format {
    const char* name;
    FormatCode code;
};

const Format FORMATS[] = {{"TAM", FMT_TAM}, {"TAB", FMT_TAB}, {"Bamini", FMT_BAMINI}};

std::string utf8_of(std::u32string_view cps) {
    std::string s;
    for (char32_t c : cps) {
        std::uint8_t b[4];
        s.append(reinterpret_cast<const char*>(b), utf8::encode(c, b));
    }
    return s;
}

std::string read_u(std::string_view t) { return testing::one_call(read_unicode, t, read_unicode_max_output(t.size())); }

struct Written {
    std::string bytes;
    std::uint64_t lost;
};

Written write_l(FormatCode f, std::string_view code) {
    LegacyWriterState s;
    s.format = f;
    std::vector<std::uint8_t> out(STEP_ROOM + write_legacy_max_output(code.size()));
    Progress p = write_legacy(s, testing::bytes_of(code), out, true);
    const std::size_t n = p.written + finish(s, MutableByteSpan(out).subspan(p.written));
    return {std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n)), s.losses.lost.count};
}

std::string back_to_unicode(FormatCode f, std::string_view t) {
    return testing::one_call([f](ByteSpan i, MutableByteSpan o) { return convert_legacy_to_unicode(i, o, f); }, t,
                             convert_legacy_to_unicode_max_output(t.size()));
}

// The consonants (sha and ksha included) and the vowel signs, in Unicode.
const std::u32string CONSONANTS[] = {U"க", U"ங", U"ச", U"ஞ", U"ட", U"ண", U"த", U"ந", U"ப", U"ம", U"ய", U"ர",
                                     U"ல", U"வ", U"ழ", U"ள", U"ற", U"ன", U"ஶ", U"ஷ", U"ஸ", U"ஹ", U"ஜ", U"க்ஷ"};
const std::u32string SIGNS[] = {U"", U"ா", U"ி", U"ீ", U"ு", U"ூ", U"ெ", U"ே", U"ை", U"ொ", U"ோ", U"ௌ", U"்"};
const std::u32string VOWELS[] = {U"அ", U"ஆ", U"இ", U"ஈ", U"உ", U"ஊ", U"எ", U"ஏ", U"ஐ", U"ஒ", U"ஓ", U"ஔ", U"ஃ"};

std::vector<std::u32string> syllables() {
    std::vector<std::u32string> all;
    for (const auto& c : CONSONANTS)
        for (const auto& s : SIGNS) all.push_back(c + s);
    for (const auto& v : VOWELS) all.push_back(v);
    all.push_back(U"ஸ்ரீ");
    return all;
}

// What an encoding has no glyph for: it becomes one "?" each.
bool lacked(FormatCode f, std::u32string_view s) {
    if (s.find(U'ஶ') != std::u32string_view::npos || s == U"ௐ") return true;
    if (s.size() == 1 && s[0] >= 0x0BE6 && s[0] <= 0x0BEF) return true;  // Tamil digits
    return f != FMT_TAM && s.size() == 1 && (s[0] == U'௴' || s[0] == U'௵' || s[0] == U'௸');
}

// "அ" + each syllable + "ம", one a line: the lines come back exactly, but
// for one "?" in place of each thing the encoding lacks, each counted.
TEST(LegacyRoundTrip, EverySyllableOnItsOwnLine) {
    std::vector<std::u32string> items = syllables();
    for (char32_t d = 0x0BE6; d <= 0x0BEF; ++d) items.push_back(std::u32string(1, d));
    for (char32_t s : {U'ௐ', U'௴', U'௵', U'௸'}) items.push_back(std::u32string(1, s));
    ASSERT_EQ(items.size(), 24u * 13 + 13 + 1 + 10 + 4);
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(f.name);
        std::string text, expected;
        std::uint64_t lacking = 0;
        for (const auto& s : items) {
            text += utf8_of(U"அ" + s + U"ம\n");
            if (lacked(f.code, s)) {
                expected += utf8_of(U"அ?ம\n");
                ++lacking;
            } else {
                expected += utf8_of(U"அ" + s + U"ம\n");
            }
        }
        const Written w = write_l(f.code, read_u(text));
        EXPECT_EQ(w.lost, lacking);
        const std::string back = back_to_unicode(f.code, w.bytes);
        // Line by line, for a readable failure.
        std::size_t at = 0, at_expected = 0;
        for (std::size_t line = 0; line < items.size(); ++line) {
            const std::size_t end = back.find('\n', at), end_expected = expected.find('\n', at_expected);
            ASSERT_NE(end, std::string::npos) << "line " << line;
            EXPECT_EQ(back.substr(at, end - at), expected.substr(at_expected, end_expected - at_expected))
                << "line " << line << ", written as " << testing::to_hex(read_u(utf8_of(items[line])));
            at = end + 1;
            at_expected = end_expected + 1;
        }
        EXPECT_EQ(back, expected);
    }
}

// Every two syllables side by side read back as they were written, but
// where the font draws two spellings alike: e + consonant, or the vowel o,
// followed by lla with no sign of its own, is drawn as au.
TEST(LegacyRoundTrip, EveryTwoSyllablesSideBySide) {
    std::vector<std::u32string> all;
    for (const auto& s : syllables())
        if (s.find(U'ஶ') == std::u32string::npos) all.push_back(s);
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(f.name);
        int failures = 0, drawn_alike = 0;
        for (const auto& a : all) {
            for (const auto& b : all) {
                std::u32string expected = a + b;
                if (b == U"ள" && (a == U"ஒ" || a.ends_with(U"ெ"))) {
                    expected = a == U"ஒ" ? std::u32string(U"ஔ") : a.substr(0, a.size() - 1) + U"ௌ";
                    ++drawn_alike;
                }
                const std::string text = utf8_of(a + b);
                const Written w = write_l(f.code, read_u(text));
                const std::string back = back_to_unicode(f.code, w.bytes);
                if ((back != utf8_of(expected) || w.lost != 0) && ++failures <= 10) {
                    ADD_FAILURE() << utf8_of(a) << " + " << utf8_of(b) << " written as " << testing::to_hex(w.bytes)
                                  << " reads back as " << back;
                }
            }
        }
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(drawn_alike, 24);  // ஒ and the 23 consonants with e
    }
}

}  // namespace
}  // namespace kaviron
