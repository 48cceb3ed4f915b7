// Inside a word the re-encoders' rules look back at the syllable before: a
// tti sign takes back a byte, the Mylai uu hook moves in front of one, the
// typewriter uu tail merges into one.  Two syllables side by side, with no
// blank between them, must still read back through each 8-bit encoding as
// they read back from the glyph font itself, whenever each of them does so
// alone.  (What reads back differently alone, and why, is the round-trip
// table's business.)
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "converter_testing.h"
#include "core/formats.h"
#include "readers/font_encoding.h"
#include "writers/cdac.h"
#include "writers/glyph_font.h"
#include "writers/mylai.h"
#include "writers/typewriter.h"

namespace kaviron {
namespace {

using testing::to_hex;

std::string run(std::string_view in, auto convert, std::size_t room) {
    std::string out(room, '\0');
    out.resize(convert(testing::bytes_of(in), MutableByteSpan(reinterpret_cast<std::uint8_t*>(out.data()), out.size())));
    return out;
}

std::string read_as(FormatCode format, std::string_view text) {
    return run(text, [&](ByteSpan i, MutableByteSpan o) { return read_font_encoding(i, o, format); },
               read_font_encoding_max_output(text.size()));
}

using Reencode = std::size_t (*)(ByteSpan, MutableByteSpan) noexcept;

struct Route {
    const char* name;
    FormatCode format;
    Reencode reencode;
};

const Route ROUTES[] = {
    {"Mylai", FMT_MYLAI, reencode_mylai},
    {"typewriter", FMT_TYPEWRITER, reencode_typewriter},
    {"C-DAC", FMT_CDAC, reencode_cdac},
};

std::string read_through(const Route& route, std::string_view glyphs) {
    return read_as(route.format, run(glyphs, route.reencode, 2 * glyphs.size() + 1));
}

// The glyph-font text of every syllable and every independent vowel, in
// every style, each text once.
std::vector<std::string> syllable_glyphs() {
    std::set<std::string> texts;
    for (StyleOption style : {STYLE_MODERN, STYLE_OLD, STYLE_PROPOSED}) {
        auto write = [&](std::string_view letters) {
            return run(letters, [&](ByteSpan i, MutableByteSpan o) { return write_glyph_font(i, o, style); },
                       write_glyph_font_max_output(letters.size()));
        };
        for (char c = 'A'; c <= 'X'; ++c) {
            for (char v = 'n'; v <= 'z'; ++v) texts.insert(write(std::string{c, v}));
        }
        for (char v = 'n'; v <= 'y'; ++v) texts.insert(write(std::string{v}));
    }
    return {texts.begin(), texts.end()};
}

TEST(ReencodeRoundTrip, SyllablesSideBySideReadBackAsTheyDoAlone) {
    const std::vector<std::string> all = syllable_glyphs();
    ASSERT_GT(all.size(), 300u);
    for (const Route& route : ROUTES) {
        SCOPED_TRACE(route.name);
        std::vector<std::string> alike;
        for (const std::string& g : all) {
            if (read_through(route, g) == read_as(FMT_GLYPH, g)) alike.push_back(g);
        }
        // Most syllables survive every encoding; the rest are the encoding's own gaps.
        EXPECT_GT(alike.size(), all.size() * 9 / 10);
        int failures = 0;
        for (const std::string& a : alike) {
            for (const std::string& b : alike) {
                const std::string pair = a + b;
                const std::string expected = read_as(FMT_GLYPH, pair);
                const std::string got = read_through(route, pair);
                if (got != expected && ++failures <= 10) {
                    ADD_FAILURE() << "glyphs " << to_hex(pair) << " read back as «" << got << "», from the glyph font «"
                                  << expected << "»";
                }
            }
        }
        EXPECT_EQ(failures, 0);
    }
}

}  // namespace
}  // namespace kaviron
