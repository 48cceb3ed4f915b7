// ASCII among Tamil letters in Unicode text (identifiers with underscores,
// Windows paths, backslash words) through every target that holds ASCII as
// it is (the glyph font in each style, TSCII, Nelvi, Madurai) and back: the
// library's chains, then the built program.  The one thing a romanized
// scheme cannot hold, a spelling of its Tamil switch inside a roman
// passage, comes back with "?" for its backslash and a warning.
#include <gtest/gtest.h>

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
    const char* name;  // as the command line names it
    FormatCode format;
    StyleOption style;
};

const Target TARGETS[] = {
    {"kaviron", FMT_GLYPH, STYLE_MODERN}, {"kaviron", FMT_GLYPH, STYLE_OLD}, {"kaviron", FMT_GLYPH, STYLE_PROPOSED},
    {"tscii", FMT_TSCII, STYLE_MODERN},   {"nelvi", FMT_NELVI, STYLE_MODERN}, {"madurai", FMT_MADURAI, STYLE_MODERN},
};

const char* style_name(StyleOption style) { return style == STYLE_OLD ? "old" : style == STYLE_PROPOSED ? "proposed" : "modern"; }

struct Converted {
    std::string out;
    Diagnostics noticed;
};

Converted through(FormatCode from, FormatCode to, StyleOption style, const std::string& text) {
    Converted r;
    Chain chain(*conversion_stages(from, to, style), [&](ByteSpan b) { r.out.append(b.begin(), b.end()); });
    chain.push(testing::bytes_of(text));
    chain.finish();
    r.noticed = chain.diagnostics();
    return r;
}

// The rows of the report, and text of the same kind.
const char* const KEPT[] = {
    "விசை_ஐடி",
    "உ_ருவாக்கு",
    "C:\\Users\\தமிழ்\\கோப்பு.txt",
    "\\377ஐ",
    "எண்ம மதிப்பு \\377ஐ விட அதிகம்",
    "_கோப்பு _திற",
    "மாற்று_பெயர்_1 \\_x \\\\ ஐ",
    "\\roman ஓ \\et ஆ",
    "@0 தமிழ்@Om",
    "\\t\\bக\\(TAMIL",
};

TEST(PlainTextRoundTrip, UnderscoresAndBackslashesComeBack) {
    for (const Target& t : TARGETS) {
        for (const char* text : KEPT) {
            SCOPED_TRACE(std::string(t.name) + " " + style_name(t.style) + ": " + text);
            const Converted there = through(FMT_UNICODE, t.format, t.style, text);
            EXPECT_EQ(there.noticed.lost + there.noticed.approximated, 0u);
            if (t.format == FMT_NELVI || t.format == FMT_MADURAI) {
                // Romanized text stays ASCII: no mode byte leaks into it.
                for (char c : there.out) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << testing::to_hex(there.out);
            }
            EXPECT_EQ(through(t.format, FMT_UNICODE, t.style, there.out).out, text) << testing::to_hex(there.out);
        }
    }
}

// What the writers make of the report's rows, byte for byte.
TEST(PlainTextRoundTrip, WhatTheTargetsHold) {
    const struct {
        FormatCode format;
        const char* text;
        const char* out;
    } cases[] = {
        {FMT_GLYPH, "விசை_ஐடி", "\xAE\xD3\xBE\xA3_\xFB\xA5\xD5"},
        {FMT_GLYPH, "C:\\Users\\தமிழ்\\கோப்பு.txt", "C:\\Users\\\xA7\xAA\xD3\xAF\xDB\\\xBD\xA1\xDF\xA9\xDA\xC9.txt"},
        {FMT_GLYPH, "\\377ஐ", "\\377\xFB"},
        {FMT_NELVI, "விசை_ஐடி", "visai\\roman _\\tamil aidi"},
        {FMT_NELVI, "C:\\Users\\தமிழ்\\கோப்பு.txt",
         "\\roman C:\\Users\\\\tamil thamizh\\roman \\\\tamil kOppu.\\roman txt"},
        {FMT_NELVI, "\\377ஐ", "\\roman \\377\\tamil ai"},
        {FMT_MADURAI, "உ_ருவாக்கு", "u\\et _\\bt ruvaakku"},
        {FMT_MADURAI, "\\377ஐ", "\\et \\377\\bt ai"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(testing::to_hex(through(FMT_UNICODE, c.format, STYLE_MODERN, c.text).out), testing::to_hex(c.out));
    }
}

// Every printable ASCII character, and every pair of them, between Tamil
// letters.  (After an alveolar na with the pulli a Latin letter would open
// a roman passage, after which the romanized writers write the next
// alveolar na as "n", read as the word-initial dental na; the corpus test
// lists that.)
TEST(PlainTextRoundTrip, EveryPrintableAsciiCharacterAndPairBetweenTamilLetters) {
    std::string text;
    for (const auto& [before, after] : {std::pair{"அ", "ம"}, {"க்", "ஷ"}, {"தமிழ்", "கோப்பு"}, {"ண", "ஔ"}}) {
        for (char c = 0x20; c < 0x7F; ++c) text += std::string(before) + c + after + "\n";
    }
    for (char a = 0x20; a < 0x7F; ++a)
        for (char b = 0x20; b < 0x7F; ++b) text += std::string("அ") + a + b + "ம\n";
    for (const Target& t : TARGETS) {
        SCOPED_TRACE(std::string(t.name) + " " + style_name(t.style));
        const Converted there = through(FMT_UNICODE, t.format, t.style, text);
        EXPECT_EQ(there.noticed.lost + there.noticed.approximated, 0u);
        const std::string back = through(t.format, FMT_UNICODE, t.style, there.out).out;
        // Line by line, so that a failure names its line.
        std::size_t at = 0, back_at = 0, failures = 0;
        while (at < text.size() && failures < 10) {
            const std::size_t end = text.find('\n', at), back_end = back.find('\n', back_at);
            const std::string line = text.substr(at, end - at);
            const std::string got = back.substr(back_at, back_end == std::string::npos ? std::string::npos : back_end - back_at);
            if (got != line) {
                ADD_FAILURE() << line << " came back as " << got;
                ++failures;
            }
            at = end + 1;
            back_at = back_end == std::string::npos ? back.size() : back_end + 1;
        }
        EXPECT_EQ(back, text);
    }
}

// A spelling of the Tamil switch inside a roman passage would end the
// passage when the romanized text is read: its backslash is written "?"
// and counted, as a character the target cannot hold.
TEST(PlainTextRoundTrip, TamilSwitchSpelledInARomanPassageIsWarned) {
    const struct {
        const char* text;
        const char* back;   // through Nelvi and Madurai
        std::uint64_t lost;
    } cases[] = {
        {"a\\tamil x", "a?tamil x", 1},
        {"தமிழ் \\bt \\Tamil \\(TAMIL20) கா", "தமிழ் ?bt ?Tamil ?(TAMIL20) கா", 3},
        {"\\(TAMIL)\nx\\tamilக", "?(TAMIL)\nx?tamilக", 2},
    };
    for (const auto& c : cases) {
        for (const Target& t : TARGETS) {
            SCOPED_TRACE(std::string(t.name) + " " + style_name(t.style) + ": " + c.text);
            const Converted there = through(FMT_UNICODE, t.format, t.style, c.text);
            const bool romanized = t.format == FMT_NELVI || t.format == FMT_MADURAI;
            EXPECT_EQ(through(t.format, FMT_UNICODE, t.style, there.out).out, romanized ? c.back : c.text);
            EXPECT_EQ(there.noticed.lost, romanized ? c.lost : 0u);
            if (romanized) {
                EXPECT_EQ(there.noticed.first_lost, U'\\');
            }
        }
    }
    // The line of the first, counted across pieces of text.
    const Converted later = through(FMT_UNICODE, FMT_NELVI, STYLE_MODERN, std::string(70000, '\n') + "ab\\tamil");
    EXPECT_EQ(later.noticed.first_lost_line, 70001u);
}

using PlainTextProgram = testing::ProgramFolderTest;

TEST_F(PlainTextProgram, UnderscoresAndBackslashesComeBackThroughTheProgram) {
    std::string text;
    for (const char* line : KEPT) text += std::string(line) + "\n";
    testing::spit(dir_ / "in.txt", text);
    for (const Target& t : TARGETS) {
        SCOPED_TRACE(std::string(t.name) + " " + style_name(t.style));
        testing::RunResult there = testing::run_program(
            {"-f", "unicode", "-t", t.name, "-s", style_name(t.style), path("in.txt"), "-o", path("there")});
        ASSERT_EQ(there.exit_code, 0) << there.err;
        EXPECT_EQ(there.err, "");
        EXPECT_EQ(testing::slurp(dir_ / "there"), through(FMT_UNICODE, t.format, t.style, text).out);
        testing::RunResult back =
            testing::run_program({"-f", t.name, "-t", "unicode", "-s", style_name(t.style), path("there")});
        EXPECT_EQ(back.exit_code, 0) << back.err;
        EXPECT_EQ(back.out, text);
    }
}

TEST_F(PlainTextProgram, TamilSwitchInARomanPassageWarnsOrWithStrictFails) {
    testing::spit(dir_ / "in.txt", "தமிழ்\na\\tamil x\n");
    for (const char* target : {"nelvi", "madurai"}) {
        SCOPED_TRACE(target);
        testing::RunResult r = testing::run_program({"-f", "unicode", "-t", target, path("in.txt"), "-o", path("out")});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "kaviron: warning: 1 character of '" + path("in.txt") +
                             "' cannot be written in the target format and became \"?\" (the first: U+005C '\\' on line 2)\n");
        std::filesystem::remove(dir_ / "out");
        r = testing::run_program({"-f", "unicode", "-t", target, "--strict", path("in.txt"), "-o", path("out")});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "out"));
    }
}

}  // namespace
}  // namespace kaviron
