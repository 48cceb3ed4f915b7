// End-to-end runs of the built program: arguments in, bytes, messages and
// exit codes out.
#include <gtest/gtest.h>

#include <filesystem>

#include "program_runner.h"

namespace kaviron {
namespace {

namespace fs = std::filesystem;
using testing::run_program;
using testing::slurp;
using testing::spit;

using ProgramTest = testing::ProgramFolderTest;

TEST_F(ProgramTest, HelpAndVersionGoToStandardOutput) {
    // Both spellings must print the same usage text on standard output, with nothing on standard
    // error.
    for (const char* arg : {"--help", "-h"}) {
        testing::RunResult r = run_program({arg});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.out.find("usage: kaviron -f FROM|auto -t TO"), std::string::npos);
        EXPECT_NE(r.out.find("kaviron --detect [--json] [FILE...]"), std::string::npos);
        EXPECT_NE(r.out.find("Exit codes: 0"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
    testing::RunResult v = run_program({"--version"});
    EXPECT_EQ(v.exit_code, 0);
    // rfind at position 0 can only match at the start, so this checks that the output begins with
    // the program name.
    EXPECT_EQ(v.out.rfind("kaviron ", 0), 0u);
}

TEST_F(ProgramTest, ListFormatsNamesEveryFormat) {
    testing::RunResult r = run_program({"--list-formats"});
    EXPECT_EQ(r.exit_code, 0);
    for (const char* name : {"mylai", "kaviron", "typewriter", "cdac", "unicode", "tscii", "university", "nelvi", "madurai",
                             "tam", "tab", "bamini"}) {
        // Each name need only appear somewhere in the output; order and layout are not checked.
        EXPECT_NE(r.out.find(name), std::string::npos) << name;
    }
}

TEST_F(ProgramTest, UsageErrorsExitTwoWithAHint) {
    testing::RunResult r = run_program({"-f", "klingon", "-t", "kaviron"});
    EXPECT_EQ(r.exit_code, 2);
    // A usage error prints its message, then the help hint on a line of its own, and exits with 2.
    EXPECT_EQ(r.err, "kaviron: unknown format 'klingon' (see --list-formats)\nTry 'kaviron --help'.\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(ProgramTest, UnknownFormatCodeFailsAndTouchesNoFile) {
    spit(dir_ / "in.txt", "abc");
    // The bare code form takes the code, the input path and the output path; this code passes the
    // usage checks and fails at run time with exit 1, leaving no output file behind.
    testing::RunResult r = run_program({"A20", path("in.txt"), path("out.txt")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "kaviron: source format 17 has no reader\n");
    EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
}

TEST_F(ProgramTest, RomanizedToGlyphFontFromFiles) {
    spit(dir_ / "in.txt", "vaNakkam");
    testing::RunResult r = run_program({"820", path("in.txt"), path("out.txt")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The same bytes come out in the standard-input and directory tests below, from the same
    // romanized text.
    EXPECT_EQ(slurp(dir_ / "out.txt"), "\xAE\xA6\xA1\xDC\xA1\xAA\xDB");
}

TEST_F(ProgramTest, ZeroBytesReachTheReencodersLikeAnyOtherByte) {
    // Romanized ka, a zero byte, ka ka: the glyph-font text between the two
    // writers holds the zero byte, and the text after it is not lost.
    spit(dir_ / "in.txt", std::string("ka\0ka ka", 8));
    // The string constructor is given the length 8 so that the text does not stop at its zero
    // byte; the expected output is built the same way with length 5.
    testing::RunResult r = run_program({"81", path("in.txt"), path("out.myl")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(slurp(dir_ / "out.myl"), std::string("\x6B\x00\x6B \x6B", 5));
}

TEST_F(ProgramTest, StyleCharacterReachesTheGlyphWriter) {
    spit(dir_ / "in.txt", "kaNaa kuu");
    struct Row {
        const char* code;
        const char* expected;
    };
    const Row rows[] = {
        {"820", "\xA1\xA6\xDF \xE1"},  // modern
        {"821", "\xA1\xE6 \xE1"},       // old: nnaa as one ligature
        {"822", "\xA1\xA6\xDF \xC1\xDF"},  // proposed: kuu as ku and the aa sign
        {"01", "\xA1\xE6 \xE1"},        // a leading 0 takes the style from the second place
    };
    for (const Row& row : rows) {
        // Names the failing code in each assertion's message.
        SCOPED_TRACE(row.code);
        testing::RunResult r = run_program({row.code, path("in.txt"), path("out.txt")});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(slurp(dir_ / "out.txt"), row.expected);
    }
}

TEST_F(ProgramTest, DirectoryClipboardIsConvertedInPlace) {
    fs::create_directories(dir_ / "clip");
    spit(dir_ / "clip" / "CF_TEXT", "vaNakkam");
    // With no file arguments the program converts the clipboard; here the variable points it at a
    // folder whose CF_TEXT file holds the text and is rewritten in place.
    testing::RunResult r = run_program({"820"}, "", {"KAVIRON_CLIPBOARD=" + path("clip")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(slurp(dir_ / "clip" / "CF_TEXT"), "\xAE\xA6\xA1\xDC\xA1\xAA\xDB");
    // Glyph font back to Nelvi: the leading-zero rewrite in second place.
    r = run_program({"30"}, "", {"KAVIRON_CLIPBOARD=" + path("clip")});
    // Only the exit code of the reverse run is checked.
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST_F(ProgramTest, EmptyClipboardFailsWithItsMessage) {
    fs::create_directories(dir_ / "clip");
    // The folder has no CF_TEXT file, which counts as an empty clipboard.
    testing::RunResult r = run_program({"820"}, "", {"KAVIRON_CLIPBOARD=" + path("clip")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "kaviron: ClipboardFormat not TEXT or OEMTEXT or Empty\n");
}

TEST_F(ProgramTest, MissingInputNamesTheFileAndCreatesNoOutput) {
    testing::RunResult r = run_program({"820", path("missing.txt"), path("out.txt")});
    EXPECT_EQ(r.exit_code, 1);
    // The end of the message is the system's text for the failed open, matched word for word.
    EXPECT_EQ(r.err, "kaviron: cannot open input file '" + path("missing.txt") + "': No such file or directory\n");
    EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
}

TEST_F(ProgramTest, FilterFromStandardInputToStandardOutput) {
    testing::RunResult r = run_program({"-f", "nelvi", "-t", "kaviron"}, "vaNakkam");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "\xAE\xA6\xA1\xDC\xA1\xAA\xDB");
    // A lone - names standard input explicitly, and -s old gives the same ligature as the code
    // 821.
    r = run_program({"-f", "nelvi", "-t", "kaviron", "-s", "old", "-"}, "kaNaa");
    EXPECT_EQ(r.out, "\xA1\xE6");
}

TEST_F(ProgramTest, SeveralFilesIntoADirectory) {
    std::vector<std::string> args{"-f", "nelvi", "-t", "kaviron", "-j", "2", "-d", path("out")};
    for (int i = 0; i < 5; ++i) {
        // Each input gets its own number of leading blanks, from 0 to 4000, so that every output
        // can be matched to its input; the blanks pass through unchanged.
        spit(dir_ / ("in" + std::to_string(i) + ".txt"), std::string(static_cast<std::size_t>(i) * 1000, ' ') + "vaNakkam");
        args.push_back(path("in" + std::to_string(i) + ".txt"));
    }
    testing::RunResult r = run_program(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (int i = 0; i < 5; ++i) {
        // Each output keeps its input's file name inside the -d folder.
        EXPECT_EQ(slurp(dir_ / "out" / ("in" + std::to_string(i) + ".txt")),
                  std::string(static_cast<std::size_t>(i) * 1000, ' ') + "\xAE\xA6\xA1\xDC\xA1\xAA\xDB");
    }
}

TEST_F(ProgramTest, OneFailedFileOfSeveralGivesExitOneAndConvertsTheRest) {
    spit(dir_ / "good.txt", "ka");
    testing::RunResult r =
        run_program({"-f", "nelvi", "-t", "kaviron", "-d", path("out"), path("good.txt"), path("gone.txt")});
    // One unreadable input makes the whole run exit with 1, yet the readable one is still
    // converted and no output is made for the missing one.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "kaviron: cannot open input file '" + path("gone.txt") + "': No such file or directory\n");
    EXPECT_EQ(slurp(dir_ / "out" / "good.txt"), "\xA1");
    EXPECT_FALSE(fs::exists(dir_ / "out" / "gone.txt"));
}

TEST_F(ProgramTest, ConflictingOutputsAreUsageErrors) {
    struct Row {
        std::vector<std::string> args;
        const char* error;
    };
    // Each row breaks one rule about inputs, outputs or formats; the files named in it need not
    // exist, because these checks come before any file is opened.
    const Row rows[] = {
        {{"-f", "nelvi", "-t", "kaviron", "a", "b"}, "several input files need -d DIR"},
        {{"-f", "nelvi", "-t", "kaviron", "-o", "x", "-d", "y", "a"}, "give either -o or -d, not both"},
        {{"-f", "nelvi", "-t", "university"}, "format 'university' cannot be written"},
        {{"-f", "nelvi", "-t", "kaviron", "-d", "y", "-"}, "standard input has no name to use in -d DIR"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        testing::RunResult r = run_program(row.args);
        EXPECT_EQ(r.exit_code, 2);
        // Same shape as the other usage errors: the program prefix, the message, then the hint
        // line.
        EXPECT_EQ(r.err, std::string("kaviron: ") + row.error + "\nTry 'kaviron --help'.\n");
    }
}

}  // namespace
}  // namespace kaviron
