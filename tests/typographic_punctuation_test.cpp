// Typographic punctuation (… “ ” ‘ ’ – — and the no-break space) through the
// 8-bit targets: the glyph font, Mylai, the typewriter and C-DAC have no
// room for it and write its ASCII look-alike; TSCII writes its own byte
// where it has one.  Each look-alike is counted apart from the characters
// that became "?", and the warning names both counts; --strict refuses both.
#include <gtest/gtest.h>

#include <string>

#include "chain_testing.h"
#include "converter_testing.h"
#include "conversion/format_table.h"
#include "core/stream.h"
#include "program_runner.h"

namespace kaviron {
namespace {

struct Converted {
    std::string out;
    Diagnostics noticed;
};

Converted through(FormatCode from, FormatCode to, const std::string& text) {
    Converted r;
    Chain chain(*conversion_stages(from, to, STYLE_MODERN), [&](ByteSpan b) { r.out.append(b.begin(), b.end()); });
    chain.push(testing::bytes_of(text));
    chain.finish();
    r.noticed = chain.diagnostics();
    return r;
}

// What comes back in Unicode from each target for "அ" + the character + "ம".
struct Row {
    const char* character;
    const char* glyph;       // the glyph font, C-DAC
    const char* mylai;       // Mylai, whose quotes are glyphs of letters
    const char* typewriter;  // the typewriter font
    const char* tscii;
};

const Row ROWS[] = {
    {"…", "...", "...", "...", "..."},
    {"“", "\"", " ", "\"", "“"},
    {"”", "\"", " ", "\"", "”"},
    {"‘", "'", " ", "'", "‘"},
    {"’", "'", " ", "'", "’"},
    {"–", "-", "-", "-", "-"},
    {"—", "--", "--", "--", "--"},
    {"\u00A0", " ", " ", " ", "\u00A0"},
};

TEST(TypographicPunctuation, LookAlikesThroughEachTarget) {
    for (const Row& r : ROWS) {
        SCOPED_TRACE(r.character);
        const std::string line = std::string("அ") + r.character + "ம";
        const struct {
            FormatCode format;
            const char* back;
        } targets[] = {{FMT_GLYPH, r.glyph}, {FMT_CDAC, r.glyph}, {FMT_MYLAI, r.mylai}, {FMT_TYPEWRITER, r.typewriter},
                       {FMT_TSCII, r.tscii}};
        for (const auto& t : targets) {
            SCOPED_TRACE(static_cast<int>(t.format));
            const Converted there = through(FMT_UNICODE, t.format, line);
            EXPECT_EQ(through(t.format, FMT_UNICODE, there.out).out, std::string("அ") + t.back + "ம");
            const bool own_byte = t.format == FMT_TSCII && std::string(t.back) == r.character;
            EXPECT_EQ(there.noticed.approximated, own_byte ? 0u : 1u);
            EXPECT_EQ(there.noticed.lost, 0u);
            if (!own_byte) {
                EXPECT_EQ(there.noticed.first_approximated_line, 1u);
            }
        }
    }
}

TEST(TypographicPunctuation, CountedApartFromQuestionMarks) {
    const std::string text = "“தமிழ்” — café\nஅ…ம 😀 ‘x’";
    for (FormatCode f : {FMT_GLYPH, FMT_MYLAI, FMT_TYPEWRITER, FMT_CDAC, FMT_TSCII}) {
        SCOPED_TRACE(static_cast<int>(f));
        const Converted r = through(FMT_UNICODE, f, text);
        EXPECT_EQ(r.noticed.lost, 2u);  // é and the emoji
        EXPECT_EQ(r.noticed.first_lost, U'é');
        EXPECT_EQ(r.noticed.first_lost_line, 1u);
        // TSCII has bytes for the curly quotes.
        EXPECT_EQ(r.noticed.approximated, f == FMT_TSCII ? 2u : 6u);
        EXPECT_EQ(r.noticed.first_approximated, f == FMT_TSCII ? U'—' : U'“');
        EXPECT_EQ(r.noticed.first_approximated_line, 1u);
    }
    // Unicode and the romanized schemes hold them as they are.
    for (FormatCode f : {FMT_UNICODE, FMT_NELVI, FMT_MADURAI}) {
        const Converted r = through(FMT_UNICODE, f, text);
        EXPECT_EQ(r.noticed.lost + r.noticed.approximated, 0u);
        EXPECT_EQ(through(f, FMT_UNICODE, r.out).out, text);
    }
}

using TypographicProgram = testing::ProgramFolderTest;

TEST_F(TypographicProgram, WarningNamesBothCountsAndStrictRefusesEither) {
    const struct {
        const char* text;
        const char* warning;
    } cases[] = {
        {"அ…ம\n", "1 character of '%s' cannot be written in the target format and became ASCII look-alikes "
                  "(the first: U+2026 '…' on line 1)"},
        {"x\n“அ”\n", "2 characters of '%s' cannot be written in the target format and became ASCII look-alikes "
                     "(the first: U+201C '“' on line 2)"},
        {"é\nஅ—ம é\n", "3 characters of '%s' cannot be written in the target format: 1 became ASCII look-alikes "
                       "(the first: U+2014 '—' on line 2), 2 became \"?\" (the first: U+00E9 'é' on line 1)"},
        {"é\n", "1 character of '%s' cannot be written in the target format and became \"?\" "
                "(the first: U+00E9 'é' on line 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testing::spit(dir_ / "in.txt", c.text);
        std::string warning = c.warning;
        warning.replace(warning.find("%s"), 2, path("in.txt"));
        for (const char* target : {"kaviron", "mylai", "typewriter", "cdac"}) {
            SCOPED_TRACE(target);
            testing::RunResult r = testing::run_program({"-f", "unicode", "-t", target, path("in.txt"), "-o", path("out")});
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.err, "kaviron: warning: " + warning + "\n");
            EXPECT_TRUE(std::filesystem::exists(dir_ / "out"));
            std::filesystem::remove(dir_ / "out");
            r = testing::run_program({"-f", "unicode", "-t", target, "--strict", path("in.txt"), "-o", path("out")});
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.err, "kaviron: " + warning + "\n");
            EXPECT_FALSE(std::filesystem::exists(dir_ / "out"));
        }
    }
    // Through the program, the look-alikes themselves.
    testing::spit(dir_ / "in.txt", "அ… “ம” – ட—ஆ\u00A0இ\n");
    testing::RunResult r = testing::run_program({"-f", "unicode", "-t", "kaviron", path("in.txt")});
    testing::spit(dir_ / "glyphs", r.out);
    EXPECT_EQ(testing::run_program({"-f", "kaviron", "-t", "unicode", path("glyphs")}).out, "அ... \"ம\" - ட--ஆ இ\n");
}

}  // namespace
}  // namespace kaviron
