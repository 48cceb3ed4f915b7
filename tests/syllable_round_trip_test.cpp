// Every syllable, vowel, the aytham, the digits, sri and Om of Unicode Tamil,
// one a line between two letters (அ + syllable + ம), through every 8-bit
// writer and back through the matching reader, in each style: the line
// comes back, but for what an encoding cannot hold, listed with its reason.
// Then the cells that once read back as another letter, byte for byte, and
// the same lines through the built program.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "chain_testing.h"
#include "converter_testing.h"
#include "conversion/format_table.h"
#include "core/stream.h"
#include "program_runner.h"

namespace kaviron {
namespace {

struct Target {
    const char* name;
    FormatCode format;
};

const Target TARGETS[] = {
    {"kaviron", FMT_GLYPH}, {"mylai", FMT_MYLAI}, {"typewriter", FMT_TYPEWRITER}, {"cdac", FMT_CDAC}, {"tscii", FMT_TSCII},
};

const StyleOption STYLES[] = {STYLE_MODERN, STYLE_OLD, STYLE_PROPOSED};

const char* style_name(StyleOption style) { return style == STYLE_OLD ? "old" : style == STYLE_PROPOSED ? "proposed" : "modern"; }

// The 24 consonants with each of the twelve vowel signs and the pulli, the
// twelve vowels, the aytham, the ten digits, sri and Om.
std::vector<std::string> all_syllables() {
    const char* const consonants[] = {"க", "ங", "ச", "ஞ", "ட", "ண", "த", "ந", "ப", "ம", "ய", "ர",
                                      "ல", "வ", "ழ", "ள", "ற", "ன", "ஶ", "ஷ", "ஸ", "ஹ", "ஜ", "க்ஷ"};
    const char* const signs[] = {"", "ா", "ி", "ீ", "ு", "ூ", "ெ", "ே", "ை", "ொ", "ோ", "ௌ", "்"};
    std::vector<std::string> all;
    for (const char* c : consonants)
        for (const char* s : signs) all.push_back(std::string(c) + s);
    for (const char* v : {"அ", "ஆ", "இ", "ஈ", "உ", "ஊ", "எ", "ஏ", "ஐ", "ஒ", "ஓ", "ஔ", "ஃ"}) all.push_back(v);
    for (const char* d : {"௦", "௧", "௨", "௩", "௪", "௫", "௬", "௭", "௮", "௯"}) all.push_back(d);
    all.push_back("ஸ்ரீ");
    all.push_back("ௐ");
    return all;
}

constexpr unsigned GLYPH = 1, MYLAI = 2, TYPEWRITER = 4, CDAC = 8, TSCII = 16;
constexpr unsigned FROM_GLYPHS = GLYPH | MYLAI | TYPEWRITER | CDAC;

unsigned bit_of(FormatCode f) {
    return f == FMT_GLYPH ? GLYPH : f == FMT_MYLAI ? MYLAI : f == FMT_TYPEWRITER ? TYPEWRITER : f == FMT_CDAC ? CDAC : TSCII;
}

// What an encoding cannot hold: `syllable` comes back as `back` ("?" is the
// question mark a writer put there, and counted).  A row whose syllable is
// a consonant stands for it with every sign.
struct Exception {
    unsigned targets;
    const char* syllable;
    const char* back;
    const char* reason;
};

const Exception EXCEPTIONS[] = {
    {FROM_GLYPHS, "௦", "0", "the glyph font draws digit zero as the ASCII zero"},
    {FROM_GLYPHS, "௧", "க", "the glyph font draws digit one with the glyph of ka"},
    {FROM_GLYPHS, "௨", "உ", "the glyph font draws digit two with the glyph of the vowel u"},
    {FROM_GLYPHS, "௫", "ரு", "the glyph font draws digit five with the glyph of ru"},
    {FROM_GLYPHS, "௭", "எ", "the glyph font draws digit seven with the glyph of the vowel e"},
    {FROM_GLYPHS, "௮", "அ", "the glyph font draws digit eight with the glyph of the vowel a"},
    {MYLAI | TYPEWRITER | CDAC, "௩", "?", "no glyph for digit three"},
    {MYLAI | TYPEWRITER | CDAC, "௪", "?", "no glyph for digit four"},
    {MYLAI | TYPEWRITER | CDAC, "௬", "?", "no glyph for digit six"},
    {MYLAI | TYPEWRITER | CDAC, "௯", "?", "no glyph for digit nine"},
    {MYLAI | TYPEWRITER | CDAC | TSCII, "ௐ", "?", "no glyph or byte for Om"},
    {TYPEWRITER | CDAC | TSCII, "ஶ", "?", "no sha"},
};

// The expected line for a syllable, and the row that gave it (or none).
const Exception* expected_for(unsigned target, const std::string& syllable, std::string& line) {
    line = "அ" + syllable + "ம";
    for (const Exception& e : EXCEPTIONS) {
        if (!(e.targets & target) || syllable.rfind(e.syllable, 0) != 0) continue;
        line = std::string("அ") + e.back + "ம";
        return &e;
    }
    return nullptr;
}

std::string through(FormatCode from, FormatCode to, StyleOption style, const std::string& text, Diagnostics* noticed) {
    std::string out;
    Chain chain(*conversion_stages(from, to, style), [&](ByteSpan b) { out.append(b.begin(), b.end()); });
    chain.push(testing::bytes_of(text));
    chain.finish();
    if (noticed != nullptr) *noticed = chain.diagnostics();
    return out;
}

TEST(SyllableRoundTrip, EverySyllableThroughEveryEightBitWriterAndBack) {
    const std::vector<std::string> syllables = all_syllables();
    ASSERT_EQ(syllables.size(), 337u);
    std::set<const Exception*> used;
    for (const Target& t : TARGETS) {
        for (StyleOption style : STYLES) {
            std::size_t questions = 0;
            Diagnostics noticed;
            std::string lines;
            for (const std::string& s : syllables) lines += "அ" + s + "ம\n";
            const std::string back = through(t.format, FMT_UNICODE, style, through(FMT_UNICODE, t.format, style, lines, &noticed), nullptr);
            std::size_t at = 0;
            for (const std::string& s : syllables) {
                std::string expected;
                if (const Exception* e = expected_for(bit_of(t.format), s, expected)) {
                    used.insert(e);
                    if (std::string(e->back) == "?") ++questions;
                }
                const std::size_t end = back.find('\n', at);
                EXPECT_EQ(back.substr(at, end - at), expected) << t.name << ", " << style_name(style) << ": " << s;
                at = end + 1;
            }
            // Every "?" is counted, and nothing else is.
            EXPECT_EQ(noticed.lost, questions) << t.name << ", " << style_name(style);
            EXPECT_EQ(noticed.approximated, 0u);
        }
    }
    for (const Exception& e : EXCEPTIONS) EXPECT_TRUE(used.count(&e)) << "no longer needed: " << e.syllable;
}

// The cells that once read back as another letter: what the writer writes
// now, and that the reader reads it as the syllable.  The evidence that
// decided each is the encoding's own: Mylai draws each u syllable on the
// capital of its consonant's letter; the typewriter font has no glyph for
// ngu, nyu or ksha and builds such syllables as the Grantha ones, from the
// consonant and a sign; in C-DAC the uu forms lie 0x12 above the u forms and
// 0x95 above the consonants, the aytham stands before the vowels, and sri
// ends in ii and takes no pulli.
TEST(SyllableRoundTrip, MendedCells) {
    const struct {
        FormatCode format;
        StyleOption style;
        const char* syllable;
        const char* bytes;
    } cases[] = {
        {FMT_MYLAI, STYLE_MODERN, "ஞு", "57"},
        {FMT_MYLAI, STYLE_MODERN, "ஞூ", "57 5C"},
        {FMT_MYLAI, STYLE_MODERN, "நு", "4E"},
        {FMT_MYLAI, STYLE_OLD, "றா", "62 61"},
        {FMT_MYLAI, STYLE_OLD, "னா", "24"},
        {FMT_MYLAI, STYLE_OLD, "னோ", "45 24"},
        {FMT_TYPEWRITER, STYLE_MODERN, "ஙு", "71 7B"},
        {FMT_TYPEWRITER, STYLE_MODERN, "ஞு", "51 7B"},
        {FMT_TYPEWRITER, STYLE_MODERN, "ஞூ", "51 5F"},
        {FMT_TYPEWRITER, STYLE_PROPOSED, "ஙூ", "71 7B 68"},
        {FMT_TYPEWRITER, STYLE_MODERN, "க்ஷ", "66 3B 5C"},
        {FMT_TYPEWRITER, STYLE_MODERN, "க்ஷொ", "66 3B 6E 5C 68"},
        {FMT_CDAC, STYLE_MODERN, "ஙூ", "E2"},
        {FMT_CDAC, STYLE_MODERN, "யூ", "EB"},
        {FMT_CDAC, STYLE_MODERN, "வூ", "EE"},
        {FMT_CDAC, STYLE_MODERN, "மூ", "EA"},
        {FMT_CDAC, STYLE_MODERN, "ரூ", "EC"},
        {FMT_CDAC, STYLE_MODERN, "ழூ", "EF"},
        {FMT_CDAC, STYLE_MODERN, "னூ", "5D FE"},
        {FMT_CDAC, STYLE_MODERN, "ஃ", "40"},
        {FMT_CDAC, STYLE_MODERN, "ஸ்ரீ", "63"},
        {FMT_CDAC, STYLE_OLD, "ணா", "51 F4"},
        {FMT_CDAC, STYLE_OLD, "றோ", "FA 5C F4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.syllable) + ", " + style_name(c.style));
        const std::string written = through(FMT_UNICODE, c.format, c.style, c.syllable, nullptr);
        EXPECT_EQ(testing::to_hex(written), c.bytes);
        EXPECT_EQ(through(c.format, FMT_UNICODE, c.style, written, nullptr), c.syllable);
    }
}

using SyllableProgram = testing::ProgramFolderTest;

TEST_F(SyllableProgram, EverySyllableThroughTheProgram) {
    std::string lines;
    for (const std::string& s : all_syllables()) lines += "அ" + s + "ம\n";
    testing::spit(dir_ / "syllables.txt", lines);
    for (const Target& t : TARGETS) {
        for (StyleOption style : STYLES) {
            SCOPED_TRACE(std::string(t.name) + ", " + style_name(style));
            testing::RunResult there = testing::run_program(
                {"-f", "unicode", "-t", t.name, "-s", style_name(style), path("syllables.txt"), "-o", path("there")});
            EXPECT_EQ(there.exit_code, 0);
            testing::RunResult back = testing::run_program({"-f", t.name, "-t", "unicode", "-s", style_name(style), path("there")});
            EXPECT_EQ(back.exit_code, 0) << back.err;
            std::string expected;
            for (const std::string& s : all_syllables()) {
                std::string line;
                expected_for(bit_of(t.format), s, line);
                expected += line + "\n";
            }
            EXPECT_EQ(back.out, expected);
        }
    }
}

}  // namespace
}  // namespace kaviron
