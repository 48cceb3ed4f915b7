// TAM, TAB and Bamini through the built program: named on the command line,
// listed, refused by the three-character form, converted both ways, and the
// bytes they leave unused warned about or, with --strict, refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "chain_testing.h"
#include "converter_testing.h"
#include "program_runner.h"

namespace kaviron {
namespace {

namespace fs = std::filesystem;
using testing::hex;
using testing::run_program;
using testing::slurp;
using testing::spit;

using LegacyProgram = testing::ProgramFolderTest;

// The text every format must carry both ways unchanged. Each of its characters must be writable in
// TAM, TAB and Bamini, because the round trip below expects it back byte for byte and expects an
// empty stderr.
const char* const SAMPLE = "வணக்கம் கொள்கை, கௌரவம், ஸ்ரீ, க்ஷேத்திரம்; வெளி யூ ணூ 2024\n";

// Each legacy format's name must appear padded to a column and followed by its numeric code. Only
// the substring is searched for, so other formats and the order of lines can change freely.
TEST_F(LegacyProgram, ListFormatsNamesThemWithTheirCodes) {
    testing::RunResult r = run_program({"--list-formats"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const char* line : {"tam          10", "tab          11", "bamini       12"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
    }
}

// Each format is written by its name and read back by an alias: the numeric code for TAM and TAB,
// a second spelling for Bamini. Both ways of naming it must reach the same converter.
TEST_F(LegacyProgram, EachFormatBothWaysByNameAndByCode) {
    spit(dir_ / "sample.txt", SAMPLE);
    const struct {
        const char* name;
        const char* alias;
        FormatCode code;
    } formats[] = {{"tam", "10", FMT_TAM}, {"tab", "11", FMT_TAB}, {"bamini", "baamini", FMT_BAMINI}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        // The program's output must equal the library chain's output for the same text in the
        // modern style, so the command line adds nothing to the conversion itself.
        testing::RunResult to = run_program({"-f", "unicode", "-t", f.name, path("sample.txt"), "-o", path("out.bin")});
        ASSERT_EQ(to.exit_code, 0) << to.err;
        // An empty stderr means no character was lost and no warning was printed.
        EXPECT_EQ(to.err, "");
        const std::string bytes = slurp(dir_ / "out.bin");
        EXPECT_EQ(bytes, testing::convert_through(FMT_UNICODE, f.code, STYLE_MODERN, SAMPLE));
        // With no file argument, the bytes are read from standard input and the result goes to
        // standard output.
        testing::RunResult back = run_program({"-f", f.alias, "-t", "utf8"}, bytes);
        ASSERT_EQ(back.exit_code, 0) << back.err;
        EXPECT_EQ(back.out, SAMPLE);
        // And into another 8-bit encoding: the reader and that writer chained.
        testing::RunResult tscii = run_program({"-f", f.name, "-t", "tscii"}, bytes);
        ASSERT_EQ(tscii.exit_code, 0) << tscii.err;
        // The expected bytes come straight from Unicode. The two agree only if the legacy reader
        // yields exactly SAMPLE's characters before the TSCII writer runs.
        EXPECT_EQ(tscii.out, testing::convert_through(FMT_UNICODE, FMT_TSCII, STYLE_MODERN, SAMPLE));
    }
    // What the three write, known bytes: vanakkam.
    const std::string vanakkam = "வணக்கம்";
    // Fixed bytes pin the writers themselves. A change in a chart's byte choices fails here even
    // when the library and the program change together.
    EXPECT_EQ(run_program({"-f", "unicode", "-t", "tam"}, vanakkam).out, hex("F5 ED 82 E8 8B"));
    EXPECT_EQ(run_program({"-f", "unicode", "-t", "tab"}, vanakkam).out, hex("F5 ED E8 A2 E8 F1 A2"));
    EXPECT_EQ(run_program({"-f", "unicode", "-t", "bamini"}, vanakkam).out, "tzf;fk;");
}

TEST_F(LegacyProgram, UntrustedBytesWarnOrWithStrictFail) {
    // TAM: ka, the unused 0x80, a blank, the uncertain 0xA0, ma.
    spit(dir_ / "in.tam", hex("E8 80 20 A0 F1"));
    testing::RunResult r = run_program({"-f", "tam", "-t", "unicode", path("in.tam"), "-o", path("out.txt")});
    // A warning alone keeps the exit code at 0.
    EXPECT_EQ(r.exit_code, 0);
    // Both untrusted bytes are counted, but only the first is named. Its offset counts from zero:
    // 0x80 is the second byte of the file, so its offset is 1.
    EXPECT_EQ(r.err, "kaviron: warning: 2 bytes of '" + path("in.tam") +
                         "' that its encoding leaves unused or uncertain (the first: 0x80 at byte offset 1), read as U+FFFD\n");
    // Each untrusted byte becomes one U+FFFD, and the blank between them survives.
    EXPECT_EQ(slurp(dir_ / "out.txt"), "க\uFFFD \uFFFDம");

    // Into another 8-bit encoding they are lost characters as well.
    r = run_program({"-f", "tam", "-t", "tscii", path("in.tam")});
    EXPECT_EQ(r.exit_code, 0);
    // TSCII has no byte for U+FFFD, so each one is written as 0x3F '?'.
    EXPECT_EQ(r.out, hex("B8 3F 20 3F C1"));
    // Two separate warnings appear: the reader's count of bytes and the writer's count of
    // characters it could not write.
    EXPECT_NE(r.err.find("2 bytes of"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 characters of"), std::string::npos) << r.err;

    // --strict refuses them, and writes nothing.
    r = run_program({"-f", "tam", "-t", "unicode", "--strict", path("in.tam"), "-o", path("strict.txt")});
    // With --strict, the same two bytes turn the warning into an error with exit code 1.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "kaviron: 2 bytes of '" + path("in.tam") +
                         "' that its encoding leaves unused or uncertain (the first: 0x80 at byte offset 1) "
                         "(without --strict they are read as U+FFFD)\n");
    // No output file is left behind after the refusal.
    EXPECT_FALSE(fs::exists(dir_ / "strict.txt"));

    // Bamini: everything from 0x80 on but the no-break space; TAB: 0x80 .. 0x90.
    r = run_program({"-f", "bamini", "-t", "unicode", "--strict"}, "f\xA0" "f");
    // Bamini's 0xA0 is trusted, so --strict lets it through as U+00A0.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "க\u00A0க");
    r = run_program({"-f", "bamini", "-t", "unicode", "--strict"}, "f\xA7");
    // Bamini's 0xA7 is one of its uncertain bytes, so --strict refuses it.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("the first: 0xA7 at byte offset 1"), std::string::npos) << r.err;
    // 0x85 lies in TAB's unused range. Its offset is 6 because "Tamil " takes six bytes.
    r = run_program({"-f", "tab", "-t", "unicode"}, "Tamil \x85\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "Tamil \uFFFD\n");
    EXPECT_NE(r.err.find("the first: 0x85 at byte offset 6"), std::string::npos) << r.err;
}

TEST_F(LegacyProgram, WhatTheTargetLacksIsAQuestionMark) {
    testing::RunResult r = run_program({"-f", "unicode", "-t", "tam"}, "Tamil தமிழ்\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "????? " + hex("EE 49 9B") + "\n");
    EXPECT_EQ(r.err, "kaviron: warning: 5 characters of standard input cannot be written in the target format and became "
                     "\"?\" (the first: U+0054 'T' on line 1)\n");
    // Bamini cannot write the ASCII apostrophe, so --strict fails and names U+0027.
    r = run_program({"-f", "unicode", "-t", "bamini", "--strict"}, "'தமிழ்'\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("U+0027"), std::string::npos) << r.err;
    // TAB keeps Latin letters, so even with --strict nothing is lost and the exit code is 0.
    r = run_program({"-f", "unicode", "-t", "tab", "--strict"}, "Tamil தமிழ்\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Tamil " + hex("EE F1 A4 F6 A2") + "\n");
}

TEST_F(LegacyProgram, ThreeCharacterFormNamesOnlyCodesOneToNine) {
    spit(dir_ / "in.txt", "abc");
    // ':' is 10 by the form's arithmetic, ';' 11, '<' 12: refused, nothing written.
    for (const std::string code : {":50", "5;0", "<50"}) {
        SCOPED_TRACE(code);
        // The three-character form is given as the first argument, followed by an input file and
        // an output file.
        testing::RunResult r = run_program({code, path("in.txt"), path("out.txt")});
        EXPECT_EQ(r.exit_code, 1);
        // The error points the user to -f and -t, and the loop checks that no output file was
        // created.
        EXPECT_NE(r.err.find("has no character in the three-character form; name it with -f and -t"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
    }
}

// KAVIRON_CLIPBOARD points the clipboard at a folder, where the CF_TEXT entry is a file.
TEST_F(LegacyProgram, TheClipboardHoldsTheirBytesAsWindows1252) {
    fs::create_directories(dir_ / "clip");
    testing::RunResult r = run_program({"-f", "unicode", "-t", "tam", "--to-clipboard"}, "வணக்கம்",
                                       {"KAVIRON_CLIPBOARD=" + (dir_ / "clip").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The clipboard holds exactly the TAM bytes that the writer gives for this word on standard
    // output, with nothing transcoded.
    EXPECT_EQ(slurp(dir_ / "clip" / "CF_TEXT"), hex("F5 ED 82 E8 8B"));
    // Reading back from the clipboard with empty standard input gives the original text.
    r = run_program({"-f", "tam", "-t", "unicode", "--from-clipboard"}, "", {"KAVIRON_CLIPBOARD=" + (dir_ / "clip").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "வணக்கம்");
}

}  // namespace
}  // namespace kaviron
