// Unicode text through every other target and back, with the converters the
// pipeline chains: mixed text through the romanized schemes, "?" for what the
// 8-bit encodings cannot hold, and the corpus through each target.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "chain_testing.h"
#include "converter_testing.h"
#include "core/formats.h"
#include "readers/font_encoding.h"
#include "readers/romanized.h"
#include "readers/tscii.h"
#include "readers/unicode.h"
#include "writers/cdac.h"
#include "writers/foreign_mask.h"
#include "writers/glyph_font.h"
#include "writers/madurai.h"
#include "writers/mylai.h"
#include "writers/nelvi.h"
#include "writers/tscii.h"
#include "writers/typewriter.h"
#include "writers/unicode.h"

namespace kaviron {
namespace {

using testing::to_hex;
using Step = std::function<std::size_t(ByteSpan, MutableByteSpan)>;

// Runs the steps in turn, each with room for twelve bytes a byte.
std::string chain(std::string text, std::initializer_list<Step> steps) {
    for (const Step& step : steps) {
        std::string out(12 * text.size() + 64, '\0');
        out.resize(step(testing::bytes_of(text), MutableByteSpan(reinterpret_cast<std::uint8_t*>(out.data()), out.size())));
        text = out;
    }
    return text;
}

const Step READ_UNICODE = [](ByteSpan i, MutableByteSpan o) { return read_unicode(i, o); };
const Step WRITE_UNICODE = [](ByteSpan i, MutableByteSpan o) { return write_unicode(i, o); };
// After a romanized reader: the blank that ends "\roman " and "\tamil " is the command's.
const Step WRITE_UNICODE_ROMANIZED = [](ByteSpan i, MutableByteSpan o) {
    UnicodeWriterState s;
    s.command_blanks = true;
    Progress p = write_unicode(s, i, o, true);
    return p.written + finish(s, o.subspan(p.written));
};
const Step MASK = [](ByteSpan i, MutableByteSpan o) { return mask_foreign(i, o); };
const Step GLYPH = [](ByteSpan i, MutableByteSpan o) { return write_glyph_font(i, o, STYLE_MODERN); };
Step read_font(FormatCode f) {
    return [f](ByteSpan i, MutableByteSpan o) { return read_font_encoding(i, o, f); };
}

struct Target {
    const char* name;
    std::vector<Step> there;  // letter code to the target
    std::vector<Step> back;   // the target to letter code
    bool romanized = false;
};

std::vector<Target> targets() {
    return {
        {"nelvi", {[](ByteSpan i, MutableByteSpan o) { return write_nelvi(i, o); }},
         {[](ByteSpan i, MutableByteSpan o) { return read_romanized(i, o); }}, true},
        {"madurai", {[](ByteSpan i, MutableByteSpan o) { return write_madurai(i, o); }},
         {[](ByteSpan i, MutableByteSpan o) { return read_romanized(i, o); }}, true},
        {"glyph", {MASK, GLYPH}, {read_font(FMT_GLYPH)}},
        {"mylai", {MASK, GLYPH, [](ByteSpan i, MutableByteSpan o) { return reencode_mylai(i, o); }}, {read_font(FMT_MYLAI)}},
        {"typewriter", {MASK, GLYPH, [](ByteSpan i, MutableByteSpan o) { return reencode_typewriter(i, o); }},
         {read_font(FMT_TYPEWRITER)}},
        {"cdac", {MASK, GLYPH, [](ByteSpan i, MutableByteSpan o) { return reencode_cdac(i, o); }}, {read_font(FMT_CDAC)}},
        {"tscii", {[](ByteSpan i, MutableByteSpan o) { return write_tscii(i, o); }},
         {[](ByteSpan i, MutableByteSpan o) { return read_tscii(i, o); }}},
    };
}

std::string round_trip(const std::string& text, const Target& t) {
    std::string code = chain(text, {READ_UNICODE});
    for (const Step& s : t.there) code = chain(code, {s});
    for (const Step& s : t.back) code = chain(code, {s});
    return chain(code, {t.romanized ? WRITE_UNICODE_ROMANIZED : WRITE_UNICODE});
}

TEST(UnicodeThroughTargets, MixedTextSurvivesTheRomanizedSchemes) {
    const char* texts[] = {
        "Tamil தமிழ் and English",
        "தமிழ் (Tamil) is spoken in Chennai.",
        "café — naïve ó ñ 😀 தமிழ் 日本語 русский",
        "ó௳ú at the end ó",
        "snake_case and @home: வணக்கம்",
        "A-புசிக்வார் (ca. 1050-1350)",
    };
    for (const Target& t : targets()) {
        if (std::string(t.name) != "nelvi" && std::string(t.name) != "madurai") continue;
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(t.name) + ": " + text);
            EXPECT_EQ(round_trip(text, t), text);
        }
    }
}

TEST(UnicodeThroughTargets, EightBitTargetsGetAQuestionMarkPerForeignCharacter) {
    const std::string text = "தமிழ் café — 😀\nó கா";
    ForeignMaskState mask;
    std::string code = chain(text, {READ_UNICODE});
    std::vector<std::uint8_t> masked(code.size() + STEP_ROOM);
    Progress p = mask_foreign(mask, testing::bytes_of(code), masked, true);
    EXPECT_EQ(mask.losses.lost.count, 3u);
    EXPECT_EQ(mask.losses.lost.first, U'é');
    EXPECT_EQ(mask.losses.lost.first_line, 1u);
    EXPECT_EQ(mask.losses.approximated.count, 1u);  // the dash, as "--"
    std::string glyphs = chain(std::string(masked.begin(), masked.begin() + static_cast<std::ptrdiff_t>(p.written)), {GLYPH});
    EXPECT_EQ(to_hex(glyphs), to_hex(chain("தமிழ் caf? -- ?\n? கா", {READ_UNICODE, GLYPH})));
    for (char ch : glyphs) EXPECT_NE(static_cast<std::uint8_t>(ch), 0xC3) << "a UTF-8 byte reached the glyph font";
}

// Unicode to TSCII and to the glyph font and back gives the corpus
// unchanged, but for characters the target cannot hold, which come back as
// "?": in this corpus a vowel sign that follows no consonant.
TEST(UnicodeThroughTargets, CorpusComesBackButForWhatTheTargetLacks) {
    std::vector<std::string> lines = testing::corpus_lines();
    ASSERT_GT(lines.size(), 7000u);
    for (const Target& t : targets()) {
        std::string name = t.name;
        if (name != "tscii" && name != "glyph") continue;
        std::size_t lost_lines = 0;
        for (const std::string& line : lines) {
            SCOPED_TRACE(name + ": " + line);
            std::string code = chain(line, {READ_UNICODE});
            ForeignMaskState mask;
            std::vector<std::uint8_t> masked(code.size() + STEP_ROOM);
            Progress p = mask_foreign(mask, testing::bytes_of(code), masked, true);
            std::string expected = chain(std::string(masked.begin(), masked.begin() + static_cast<std::ptrdiff_t>(p.written)),
                                         {WRITE_UNICODE});
            if (mask.losses.lost.count != 0) ++lost_lines;
            // TSCII keeps a lone vowel sign as its own byte.
            ASSERT_EQ(round_trip(line, t), name == "tscii" ? line : expected);
        }
        if (name == "glyph") {
            EXPECT_EQ(lost_lines, 1u);  // நிகேர்ி: an i sign after the pulli
        }
    }
}

}  // namespace
}  // namespace kaviron
