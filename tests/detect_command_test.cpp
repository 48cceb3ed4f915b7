// End-to-end runs of `kaviron --detect` and `-f auto`: what they print, what
// they convert, and when they refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <thread>

#include "conversion/format_names.h"
#include "detect/detect.h"
#include "detect/training/model_building.h"
#include "detect/training/texts.h"
#include "program_runner.h"

namespace kaviron {
namespace {

namespace fs = std::filesystem;
using testing::run_program;
using testing::slurp;
using testing::spit;

// Test fixture for whole-program runs: pages() builds the texts, and write_pages() stores them as
// files in dir_ and returns their paths through path(); both come from ProgramFolderTest.
class DetectCommand : public testing::ProgramFolderTest {
protected:
    // A page of held-out Tamil sentences in every source format, and English.
    struct Page {
        // The file is named "page." plus the format name, so each source format gets its own file
        // and the English page gets "page.english".
        std::string file;
        // This name is compared with the format column of --detect and is also passed to -f, so a
        // run told the format can be checked against a run with -f auto.
        std::string expected;  // the candidate's name
        // NOT_TAMIL marks the English page, which the conversion tests skip.
        FormatCode format;
        std::string text;
    };
    // Takes the first 20 held-out lines of each Tamil corpus part, joins them into one text, and
    // writes that same text once in each source format; an English page of 30 held-out lines comes
    // last. Each part must have at least 20 held-out lines, because begin() + 20 is not checked.
    static std::vector<Page> pages() {
        const training::Corpus corpus = training::load_project_corpus(KAVIRON_SOURCE_DIR);
        std::vector<std::string> lines;
        for (const training::CorpusPart& p : corpus.tamil) {
            std::vector<std::string> held = training::lines_of(p.lines, training::Fold::HELD_OUT);
            lines.insert(lines.end(), held.begin(), held.begin() + 20);
        }
        const std::string tamil = training::joined(lines);
        std::vector<Page> out;
        // The expected name is the candidate, not the format written in: detection may name
        // another format whose reader reads the text, as with Bamini, which is named typewriter.
        for (const training::SourceText& s : training::source_texts()) {
            out.push_back({"page." + format_name(s.format), candidate_name(s.candidate), s.format,
                           training::written_in(s.format, tamil)});
        }
        const std::vector<std::string> english = training::lines_of(corpus.english, training::Fold::HELD_OUT);
        out.push_back(
            {"page.english", "not-tamil", NOT_TAMIL, training::joined({english.begin(), english.begin() + 30})});
        return out;
    }
    // Returns the paths in the same order as the pages, so names[i] belongs to all[i]; the tests
    // pair output lines with pages by that index.
    std::vector<std::string> write_pages(const std::vector<Page>& all) {
        std::vector<std::string> names;
        for (const Page& p : all) {
            spit(dir_ / p.file, p.text);
            names.push_back(path(p.file));
        }
        return names;
    }
};

// NAME: FORMAT CONFIDENCE (runner-up FORMAT CONFIDENCE)
const std::regex LINE(R"re(^(.*): ([a-z-]+) ([01]\.\d\d) \(runner-up ([a-z-]+) ([01]\.\d\d)\)$)re");
// JSON gives confidences to four places where the text line gives two, and runner_up here must be
// a quoted name, so the empty-input form with null does not match.
const std::regex JSON_LINE(
    R"re(^\{"file": "(.*)", "format": "([a-z-]+)", "confidence": ([01]\.\d{4}), "runner_up": "([a-z-]+)", "runner_up_confidence": ([01]\.\d{4})\}$)re");

// Splits output at each '\n' and keeps the lines without it. Text after the last '\n' is dropped
// and fails the test: "a\nb\n" gives {"a", "b"} with start 4 == size, while "a\nb" gives {"a"}
// with start 2 != 3.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        out.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "output ends without a line end";
    return out;
}

// One run over every page checks that the output has one line per file, in argument order, each
// naming the expected candidate.
TEST_F(DetectCommand, NamesTheFormatOfEachFileInTurn) {
    const std::vector<Page> all = pages();
    const std::vector<std::string> files = write_pages(all);
    // The lambda builds "--detect" followed by every file path.
    const testing::RunResult r = run_program([&] {
        std::vector<std::string> args{"--detect"};
        args.insert(args.end(), files.begin(), files.end());
        return args;
    }());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, LINE));
        EXPECT_EQ(m[1], files[i]);
        EXPECT_EQ(m[2], all[i].expected);
        // Each page is long enough that the best guess must clear the -f auto threshold.
        EXPECT_GE(std::stod(m[3]), AUTO_THRESHOLD);
        EXPECT_NE(m[4], m[2]);
        // Best and runner-up are two shares of one distribution, so together they are at most 1;
        // the 0.005 slack allows for the two-place rounding of the printed figures.
        EXPECT_LE(std::stod(m[3]) + std::stod(m[5]), 1.005);
    }
}

// Runs the same files twice, once as text and once with --json, and checks that the two outputs
// agree line by line.
TEST_F(DetectCommand, JsonGivesTheSameAsOneObjectPerLine) {
    const std::vector<Page> all = pages();
    std::vector<std::string> files = write_pages(all);
    std::vector<std::string> args{"--detect"};
    args.insert(args.end(), files.begin(), files.end());
    const testing::RunResult text = run_program(args);
    args.push_back("--json");
    const testing::RunResult json = run_program(args);
    EXPECT_EQ(json.exit_code, 0);
    const std::vector<std::string> lines = lines_of(json.out);
    const std::vector<std::string> text_lines = lines_of(text.out);
    ASSERT_EQ(lines.size(), all.size());
    ASSERT_EQ(text_lines.size(), all.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        std::smatch j, t;
        ASSERT_TRUE(std::regex_match(lines[i], j, JSON_LINE));
        ASSERT_TRUE(std::regex_match(text_lines[i], t, LINE));
        EXPECT_EQ(j[1], files[i]);
        EXPECT_EQ(j[2], t[2]);
        EXPECT_EQ(j[4], t[4]);
        // The text line rounds what JSON gives to four places.
        EXPECT_NEAR(std::stod(j[3]), std::stod(t[3]), 0.005);
        EXPECT_NEAR(std::stod(j[5]), std::stod(t[5]), 0.005);
    }
}

TEST_F(DetectCommand, JsonEscapesAnyFileName) {
    struct Row {
        std::string name;
        std::string json;
    };
    const Row rows[] = {
        {"plain.txt", "plain.txt"},
        {"quote\"and\\backslash", "quote\\\"and\\\\backslash"},
        {"tab\there", "tab\\u0009here"},
        {"line\nbreak", "line\\u000abreak"},
        {"\xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAF\x8D.txt",
         "\xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAF\x8D.txt"},
        {"latin1-\xE9.txt", "latin1-\\ufffd.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        // Every file gets the same short text. Only the prefix up to the format field is compared,
        // so whatever format is detected does not matter.
        spit(dir_ / row.name, "vaNakkam, ulakam!\n");
        const testing::RunResult r = run_program({"--detect", "--json", path(row.name)});
        EXPECT_EQ(r.exit_code, 0);
        // The expected path is dir_ and the name joined with "/", the same spelling that path()
        // passes on the command line.
        const std::string prefix = "{\"file\": \"" + (dir_.string()) + "/" + row.json + "\", \"format\": \"";
        EXPECT_EQ(r.out.substr(0, prefix.size()), prefix);
    }
}

TEST_F(DetectCommand, StandardInputIsNamedDash) {
    const std::vector<Page> all = pages();
    // Both forms, with no file argument and with "-", read standard input and report it as "-".
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--detect"}, {"--detect", "-"}}) {
        const testing::RunResult r = run_program(args, all[0].text);
        EXPECT_EQ(r.exit_code, 0);
        std::smatch m;
        const std::string line = r.out.substr(0, r.out.find('\n'));
        ASSERT_TRUE(std::regex_match(line, m, LINE)) << r.out;
        EXPECT_EQ(m[1], "-");
        EXPECT_EQ(m[2], all[0].expected);
    }
}

// For empty input the text form prints "(empty)" in place of a runner-up, which LINE would not
// match. JSON gives nulls, and -f auto exits with 1 before it creates the output file.
TEST_F(DetectCommand, EmptyInputIsNotTamilWithNoConfidenceAndAutoRefusesIt) {
    spit(dir_ / "empty.txt", "");
    testing::RunResult r = run_program({"--detect", path("empty.txt")});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, path("empty.txt") + ": not-tamil 0.00 (empty)\n");
    r = run_program({"--detect", "--json"}, "");
    EXPECT_EQ(r.out,
              "{\"file\": \"-\", \"format\": \"not-tamil\", \"confidence\": 0.0000, \"runner_up\": null, "
              "\"runner_up_confidence\": null}\n");
    r = run_program({"-f", "auto", "-t", "unicode", path("empty.txt"), "-o", path("out.txt")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "kaviron: cannot tell the format of '" + path("empty.txt") + "': it is empty; choose a format with -f\n");
    EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
}

TEST_F(DetectCommand, BinaryInputIsNotTamilAndAutoRefusesIt) {
    // The fixed seed gives the same noise on every run.
    std::mt19937 random(3);
    std::string noise(10000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    spit(dir_ / "noise.bin", noise);
    // Runs on the random bytes and on the program's own executable, and each must be named
    // not-tamil and refused by -f auto.
    for (const std::string& file : {path("noise.bin"), std::string(KAVIRON_BINARY)}) {
        SCOPED_TRACE(file);
        testing::RunResult r = run_program({"--detect", file});
        EXPECT_EQ(r.exit_code, 0);
        std::smatch m;
        const std::string line = r.out.substr(0, r.out.find('\n'));
        ASSERT_TRUE(std::regex_match(line, m, LINE)) << r.out;
        EXPECT_EQ(m[2], "not-tamil");
        r = run_program({"-f", "auto", "-t", "unicode", file, "-o", path("out.txt")});
        EXPECT_EQ(r.exit_code, 1);
        const std::regex refusal(
            "kaviron: cannot tell the format of '" + std::regex_replace(file, std::regex(R"([.+])"), R"(\$&)") +
            R"re(': it holds no Tamil that a format reads )re"
            R"re(\(not-tamil [01]\.\d\d, then [a-z]+ [01]\.\d\d\); choose a format with -f\n)re");
        EXPECT_TRUE(std::regex_match(r.err, refusal)) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
    }
}

// For each Tamil page and for two targets, -f auto must give exactly the output and errors of -f
// given the expected name.
TEST_F(DetectCommand, AutoConvertsAsTheDetectedFormatWould) {
    for (const Page& p : pages()) {
        if (p.format == NOT_TAMIL) continue;
        SCOPED_TRACE(p.file);
        spit(dir_ / p.file, p.text);
        for (const char* target : {"unicode", "nelvi"}) {
            const testing::RunResult automatic = run_program({"-f", "auto", "-t", target, path(p.file)});
            const testing::RunResult told = run_program({"-f", p.expected, "-t", target, path(p.file)});
            EXPECT_EQ(automatic.exit_code, 0) << automatic.err;
            EXPECT_EQ(automatic.err, told.err);
            EXPECT_EQ(automatic.out, told.out);
            EXPECT_FALSE(automatic.out.empty());
        }
    }
}

// A single run converts every Tamil page into the folder out. Each output must match a run told
// that file's own format, so a format detected for one file is not carried over to the next.
TEST_F(DetectCommand, AutoDetectsEachFileOnItsOwn) {
    std::vector<std::string> args{"-f", "auto", "-t", "unicode", "-d", path("out")};
    std::vector<Page> tamil;
    for (const Page& p : pages()) {
        if (p.format == NOT_TAMIL) continue;
        tamil.push_back(p);
        spit(dir_ / p.file, p.text);
        args.push_back(path(p.file));
    }
    const testing::RunResult r = run_program(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const Page& p : tamil) {
        SCOPED_TRACE(p.file);
        const testing::RunResult told = run_program({"-f", p.expected, "-t", "unicode", path(p.file)});
        EXPECT_EQ(slurp(dir_ / "out" / p.file), told.out);
    }
}

// Tries the short words in turn and keeps the first one that detection takes as Tamil with a
// confidence below the threshold. The test fails if none is left in doubt.
TEST_F(DetectCommand, AutoRefusesBelowTheThresholdAndSaysHowToChoose) {
    // Short romanized words read alike in Nelvi and University spelling.
    std::string doubtful;
    for (const char* text : {"vaNakkam\n", "kadal\n", "amma\n", "ab\n", "puli\n", "nam\n"}) {
        const Detection d = detect_format(ByteSpan(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)));
        if (d.best.format != NOT_TAMIL && d.best.confidence < AUTO_THRESHOLD) {
            doubtful = text;
            break;
        }
    }
    ASSERT_FALSE(doubtful.empty()) << "no short word left detection in doubt";
    // --detect on the same word supplies the figures that the refusal message must repeat word for
    // word.
    const testing::RunResult detected = run_program({"--detect"}, doubtful);
    std::smatch m;
    const std::string line = detected.out.substr(0, detected.out.find('\n'));
    ASSERT_TRUE(std::regex_match(line, m, LINE)) << detected.out;
    const testing::RunResult r = run_program({"-f", "auto", "-t", "kaviron"}, doubtful);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    // The message gives best and runner-up with the same two-place figures as --detect, and
    // suggests the best candidate's name for -f.
    EXPECT_EQ(r.err, "kaviron: cannot tell the format of standard input: not sure enough (" + m[2].str() + " " +
                         m[3].str() + ", " + m[4].str() + " " + m[5].str() +
                         ", below 0.90); choose one with -f, e.g. -f " + m[2].str() + "\n");
}

TEST_F(DetectCommand, AutoReadsAPipeOnceWholeAndInOrder) {
    // More than the sample, so the text converted is the sample taken to
    // detect the format and then the rest of the stream.
    const Page page = pages()[0];
    std::string text;
    while (text.size() < 3 * DETECT_SAMPLE) text += page.text;
    spit(dir_ / "big", text);
    // Converting the file with its format given is the reference output.
    const testing::RunResult told = run_program({"-f", page.expected, "-t", "unicode", path("big")});
    ASSERT_EQ(told.exit_code, 0);

    const testing::RunResult piped = run_program({"-f", "auto", "-t", "unicode"}, text);
    EXPECT_EQ(piped.exit_code, 0) << piped.err;
    // EXPECT_TRUE on == is used so that a failure does not print the two large outputs.
    EXPECT_TRUE(piped.out == told.out) << "standard input converted differently";

    // A named pipe can be read only once and from the start, like standard input, so it takes the
    // same one-pass route.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the writer has to run
    // alongside the program and is joined after the run.
    std::thread writer([&] { spit(dir_ / "fifo", text); });
    const testing::RunResult named = run_program({"-f", "auto", "-t", "unicode", path("fifo"), "-o", path("out.txt")});
    writer.join();
    EXPECT_EQ(named.exit_code, 0) << named.err;
    EXPECT_TRUE(slurp(dir_ / "out.txt") == told.out) << "a named pipe converted differently";
}

// The missing file is reported on standard error and makes the exit code 1, but the readable file
// after it is still detected.
TEST_F(DetectCommand, AnInputThatCannotBeReadIsReportedAndTheRestDetected) {
    spit(dir_ / "good.txt", pages()[0].text);
    const testing::RunResult r = run_program({"--detect", path("missing.txt"), path("good.txt")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "kaviron: cannot open input file '" + path("missing.txt") + "': No such file or directory\n");
    // rfind(prefix, 0) == 0 checks that the output starts with the good file's line.
    EXPECT_EQ(r.out.rfind(path("good.txt") + ": ", 0), 0u) << r.out;
}

}  // namespace
}  // namespace kaviron
