// Every source format to every target format through the built program,
// from files and from the directory clipboard, against the same conversion
// run in-process.
#include <gtest/gtest.h>

#include <filesystem>

#include "chain_testing.h"
#include "conversion/format_names.h"
#include "conversion/format_table.h"
#include "converter_testing.h"
#include "core/stream.h"
#include "program_runner.h"

namespace kaviron {
namespace {

namespace fs = std::filesystem;
using testing::run_program;
using testing::slurp;
using testing::spit;

const char* const UNICODE_SAMPLE =
    "வணக்கம்! தமிழ் உலகம் 2024.\n"
    "கொள்கை, கோவில், கௌரவம், ஸ்ரீ, க்ஷேத்திரம், ஃபரோஸ், ஜன்னல்.\n"
    "Win 3.1 users: நூல் முழு ரூபாய் ஞானம்\n";

std::string convert_in_process(FormatCode from, FormatCode to, const std::string& text) {
    return testing::convert_through(from, to, STYLE_MODERN, text);
}

class AllChainsTest : public testing::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        fs::create_directories(dir_ / "clip");
    }
};

// Each source runs against every target, with the same test text for all of its targets. Format 7
// appears only among the sources.
TEST_F(AllChainsTest, EverySourceToEveryTarget) {
    const FormatCode sources[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const FormatCode targets[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12};
    for (FormatCode from : sources) {
        // The sample in the source's own format, made by the program's converters.
        std::string text = from == FMT_UNIVERSITY ? std::string("vaNakkam, thamizh; N2aan kiraan Aa\n")
                                                  : convert_in_process(FMT_UNICODE, from, UNICODE_SAMPLE);
        spit(dir_ / "in", text);
        for (FormatCode to : targets) {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            // The three-character form has a digit for the formats 1 to 9;
            // the others are named.
            std::vector<std::string> args{std::to_string(from) + std::to_string(to) + "0", (dir_ / "in").string(),
                                          (dir_ / "out").string()};
            // A two-digit code would make the short form ambiguous: 10 to 5 would give "1050". So
            // these pairs use the named options instead.
            if (from > 9 || to > 9) {
                args = {"-f", format_name(from), "-t", format_name(to), (dir_ / "in").string(), "-o", (dir_ / "out").string()};
            }
            testing::RunResult r = run_program(args);
            EXPECT_EQ(r.exit_code, 0) << r.err;
            // The reference is the in-process conversion of the same input, which uses
            // STYLE_MODERN. The program is run without a style argument.
            std::string expected = convert_in_process(from, to, text);
            EXPECT_EQ(slurp(dir_ / "out"), expected);
            // This guards against a pass where both the program output and the reference are
            // empty.
            EXPECT_FALSE(expected.empty());
        }
    }
}

TEST_F(AllChainsTest, ClipboardPathsMatchTheFilePaths) {
    std::string text = convert_in_process(FMT_UNICODE, FMT_GLYPH, UNICODE_SAMPLE);
    for (FormatCode to : {FMT_MYLAI, FMT_NELVI, FMT_UNICODE}) {
        SCOPED_TRACE(to);
        spit(dir_ / "clip" / "CF_TEXT", text);
        std::string code = "2" + std::to_string(to) + "0";
        // With only the code and no file arguments, the program reads and writes the clipboard
        // directory named by KAVIRON_CLIPBOARD.
        testing::RunResult r = run_program({code}, "", {"KAVIRON_CLIPBOARD=" + (dir_ / "clip").string()});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // Unicode text goes to the clipboard as Unicode text, 8-bit text as CF_TEXT.
        const char* file = to == FMT_UNICODE ? "CF_UNICODETEXT" : "CF_TEXT";
        EXPECT_EQ(slurp(dir_ / "clip" / file), convert_in_process(FMT_GLYPH, to, text));
        // Removing the written file means the next target cannot pass on a leftover file. CF_TEXT
        // is written again at the top of each round.
        fs::remove(dir_ / "clip" / file);
    }
}

TEST_F(AllChainsTest, LatinTextInGlyphFontReachesUnicodeAndNelviUnchanged) {
    // The Latin word and digits must pass through as they are. The bytes between them are read as
    // Tamil.
    std::string glyph = "Win 3.1 \xAE\xA6\xA1\xDC\xA1\xAA\xDB users";
    spit(dir_ / "in", glyph);
    testing::RunResult r = run_program({"-f", "kaviron", "-t", "unicode", (dir_ / "in").string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Win 3.1 வணக்கம் users");
    r = run_program({"-f", "kaviron", "-t", "nelvi", (dir_ / "in").string()});
    EXPECT_EQ(r.out, "\\roman Win\\tamil  3.1 vaNakkam \\roman users");
    // The writer ends each switch with a blank of its own, which Unicode
    // text read from romanized text leaves out again.
    spit(dir_ / "nelvi", r.out);
    r = run_program({"-f", "nelvi", "-t", "unicode", (dir_ / "nelvi").string()});
    EXPECT_EQ(r.out, "Win 3.1 வணக்கம் users");
}

TEST_F(AllChainsTest, StrictAndLenientDecideTheExitCode) {
    spit(dir_ / "in", "தமிழ் café\n");
    testing::RunResult r = run_program({"-f", "unicode", "-t", "mylai", (dir_ / "in").string(), "-o", (dir_ / "out").string()});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.err.find("warning: 1 character of"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("U+00E9"), std::string::npos) << r.err;
    // The strict run must leave no file behind, so any earlier output is removed first.
    fs::remove(dir_ / "out");
    // An unmapped character (é) only warns by default. With --strict it fails with exit code 1 and
    // writes nothing.
    r = run_program({"-f", "unicode", "-t", "mylai", "--strict", (dir_ / "in").string(), "-o", (dir_ / "out").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(fs::exists(dir_ / "out")) << "a strict failure writes no output";

    // The offsets count from 0: 'a' is 0, 'b' is 1, and 0xFF is 2. Ill-formed input fails even
    // without --strict.
    spit(dir_ / "bad", "ab\xff\xfe" "cd");
    r = run_program({"-f", "unicode", "-t", "unicode", (dir_ / "bad").string(), "-o", (dir_ / "out").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("first at byte offset 2"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out"));
    r = run_program({"-f", "unicode", "-t", "unicode", "--lenient", (dir_ / "bad").string()});
    EXPECT_EQ(r.exit_code, 0);
    // With --lenient, each of the two ill-formed bytes becomes its own U+FFFD (EF BF BD).
    EXPECT_EQ(r.out, "ab\xEF\xBF\xBD\xEF\xBF\xBD" "cd");
}

}  // namespace
}  // namespace kaviron
