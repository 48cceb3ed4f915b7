// The web page's module face (web/module.h), fed the way the page feeds it:
// text in pieces, output taken after each piece.  Every split gives the
// bytes of the whole text through the program's chain, and the warnings
// read as the program's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chain_testing.h"
#include "conversion/format_names.h"
#include "converter_testing.h"
#include "program_runner.h"
#include "web/module.h"

namespace kaviron {
namespace {

// One row per format as the module reports it; the module answers reads and writes as ints, and
// only the value 1 counts as true.
struct Format {
    std::string name;
    int code;
    bool reads, writes;
};

// Asks the module index by index, from 0 to one below kv_format_count(), so the list keeps the
// module's own order, which ListsTheCommandLinesFormats compares with format_names().
std::vector<Format> module_formats() {
    std::vector<Format> list;
    for (int i = 0; i < kv_format_count(); ++i) {
        list.push_back({kv_format_name(i), kv_format_code(i), kv_format_reads(i) == 1, kv_format_writes(i) == 1});
    }
    return list;
}

// "" when equal, else where the two first differ (the texts are long).
std::string difference(const std::string& got, const std::string& want) {
    if (got == want) return "";
    // The search runs over the shorter text only, so when one text is a prefix of the other the
    // difference lies at the shorter size: for "abc" against "abcd" it is 3, and substr(3, 8)
    // gives the empty string for the first and "d" for the second.
    std::size_t at = std::mismatch(got.begin(), got.begin() + std::min(got.size(), want.size()), want.begin()).first -
                     got.begin();
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) + ", first difference at " +
           std::to_string(at) + ": " + testing::to_hex(got.substr(at, 8)) + " for " + testing::to_hex(want.substr(at, 8));
}

// A text through the module: pieces of the sizes `next` gives, output
// taken after every piece, as the page's worker does.
template <class Sizes>
std::string through_module(WebSession* s, const std::string& text, Sizes next) {
    std::string out;
    // Copies whatever output the session holds, then calls kv_take before the next piece is
    // pushed.
    auto take = [&] {
        out.append(reinterpret_cast<const char*>(kv_output(s)), kv_output_size(s));
        kv_take(s);
    };
    for (std::size_t at = 0; at < text.size();) {
        // The last piece is clamped to what is left: with 10 bytes left and next() giving 3000, n
        // is 10.
        std::size_t n = std::min(next(), text.size() - at);
        std::memcpy(kv_input(s, n), text.data() + at, n);
        kv_push(s, n);
        take();
        at += n;
    }
    // Output still held back at the end only comes out after kv_finish, so a second take follows
    // it; with empty text the loop never runs and only this part happens.
    kv_finish(s);
    take();
    return out;
}

// The whole corpus with a few characters no 8-bit target holds, in the
// source's own format: long enough that output comes out between pieces.
std::string sample_in(int source) {
    // University text is built directly rather than converted from Unicode: 8000 copies of a
    // 42-byte line pair, 336000 bytes in all, with both line endings.
    if (source == FMT_UNIVERSITY) {
        std::string text;
        for (int i = 0; i < 8000; ++i) text += "vaNakkam, thamizh; N2aan kiraan Aa\nkOyil\r\n";
        return text;
    }
    std::string unicode = "vaNakkam \\tamil café 😀\n";
    std::vector<std::string> lines = testing::corpus_lines();
    for (int copy = 0; copy < 2; ++copy) {
        for (std::size_t i = 0; i < lines.size(); ++i) unicode += lines[i] + (i % 7 == 0 ? "\r\n" : "\n");
    }
    return testing::convert_through(FMT_UNICODE, static_cast<FormatCode>(source), STYLE_MODERN, unicode);
}

TEST(WebModule, ListsTheCommandLinesFormats) {
    std::vector<Format> formats = module_formats();
    ASSERT_EQ(formats.size(), format_names().size());
    for (std::size_t i = 0; i < formats.size(); ++i) {
        EXPECT_EQ(formats[i].name, format_names()[i].name);
        // format_by_name is looked up by the name the module gives, so a name and a code that
        // disagree fail here.
        EXPECT_EQ(format_by_name(formats[i].name), formats[i].code);
    }
}

TEST(WebModule, AnySplitGivesTheWholeTextsBytes) {
    std::vector<Format> formats = module_formats();
    // A fixed seed makes the random piece sizes the same on every run; the one generator serves
    // all pairs, so each pair's sizes depend on the pairs before it.
    std::mt19937 random(19);
    for (const Format& from : formats) {
        std::string text = from.reads ? sample_in(from.code) : "";
        for (const Format& to : formats) {
            for (int style : {STYLE_MODERN, STYLE_OLD}) {
                SCOPED_TRACE(from.name + " -> " + to.name + " style " + std::to_string(style));
                WebSession* s = kv_open(from.code, to.code, style);
                // A session exists exactly when the source reads and the target writes; a pair
                // that fails this is skipped by the next line.
                ASSERT_EQ(s != nullptr, from.reads && to.writes);
                if (s == nullptr) continue;
                std::string expected = testing::convert_through(static_cast<FormatCode>(from.code),
                                                                static_cast<FormatCode>(to.code),
                                                                static_cast<StyleOption>(style), text);
                ASSERT_FALSE(expected.empty());
                // Output longer than two default buffers ensures the module gives some of it out
                // between pieces, not only at kv_finish.
                ASSERT_GT(expected.size(), 2 * Chain::DEFAULT_BUFFER);
                std::uniform_int_distribution<std::size_t> size(1, 3000);
                EXPECT_EQ(difference(through_module(s, text, [&] { return size(random); }), expected), "") << "random pieces";
                kv_close(s);
                // A finished session is not used again: the single-piece run gets a fresh one.
                s = kv_open(from.code, to.code, style);
                EXPECT_EQ(difference(through_module(s, text, [] { return std::size_t{1} << 20; }), expected), "") << "one piece";
                kv_close(s);
            }
        }
    }
}

TEST(WebModule, RefusesCodesWithoutAChain) {
    // Codes that name no format, some of them above 65536, must give no session.
    for (int source : {0, -1, 7 + 65536, 10000, 65536 + 5}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(kv_open(source, FMT_UNICODE, STYLE_MODERN), nullptr);
    }
    EXPECT_EQ(kv_open(FMT_NELVI, FMT_UNIVERSITY, STYLE_MODERN), nullptr);  // University is read only
    EXPECT_EQ(kv_open(FMT_NELVI, FMT_UNICODE, 3), nullptr);
    EXPECT_EQ(kv_format_code(-1), -1);
    // kv_format_name at one past the last index gives an empty name rather than failing.
    EXPECT_STREQ(kv_format_name(kv_format_count()), "");
}

class WebModuleWarnings : public testing::ProgramFolderTest {};
class WebModuleDetection : public testing::ProgramFolderTest {};

// The module's detection, in the words of `kaviron --detect`: the best
// candidate and the runner-up with two decimals.
std::string module_detection(const std::string& text) {
    // A text longer than the module's sample size is cut to that size, as the 100000-byte text
    // below checks.
    std::size_t n = std::min(text.size(), kv_detect_sample_size());
    std::memcpy(kv_sample(n), text.data(), n);
    std::istringstream lines(kv_detect(n));
    std::string best, second = "not-tamil";
    double best_confidence = 0, second_confidence = 0;
    // If the reply is empty or stops early, the failed extraction leaves the rest at their
    // defaults: "not-tamil" as runner-up and a confidence of 0.
    lines >> best >> best_confidence >> second >> second_confidence;
    char said[128];
    std::snprintf(said, sizeof said, "%s %.2f (runner-up %s %.2f)", best.c_str(), best_confidence, second.c_str(),
                  second_confidence);
    return said;
}

TEST_F(WebModuleDetection, SaysWhatTheProgramSays) {
    std::vector<std::string> texts;
    std::string unicode;
    std::vector<std::string> lines = testing::corpus_lines();
    // Up to 300 corpus lines, converted below into six formats, each judged by both the program
    // and the module.
    for (std::size_t i = 0; i < 300 && i < lines.size(); ++i) unicode += lines[i] + "\n";
    for (FormatCode f : {FMT_UNICODE, FMT_TSCII, FMT_GLYPH, FMT_MYLAI, FMT_CDAC, FMT_NELVI}) {
        texts.push_back(testing::convert_through(FMT_UNICODE, f, STYLE_MODERN, unicode));
    }
    texts.push_back("vaNakkam\n");
    texts.push_back("The quick brown fox jumps over the lazy dog.\n");
    texts.push_back(std::string(100000, 'x'));  // longer than the sample
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        testing::spit(dir_ / "in.txt", text);
        testing::RunResult r = testing::run_program({"--detect", "in.txt"}, "", {}, dir_);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ("in.txt: " + module_detection(text) + "\n", r.out);
    }
    // An empty sample gives an empty reply, not a guess.
    EXPECT_STREQ(kv_detect(0), "");  // nothing to judge
}

// The page reads invalid UTF-8 as --lenient does, and says what the
// program says on stderr, without its "kaviron: warning: ".
TEST_F(WebModuleWarnings, ReadAsTheProgramsWarnings) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        bool warns;
    };
    const Case cases[] = {
        {"caf\xc3\xa9 \xf0\x9f\x98\x80 \xff ok\nline two \xc3\n", "unicode", "kaviron", true},
        {"one\ntwo \xe0\xae\x95 \xe2\x82\xac\n", "unicode", "tscii", true},
        {"plain ascii, nothing lost\n", "unicode", "mylai", false},
        {"\xe0\xae\xb5\xe0\xae\xa3\xe0\xae\x95\xe0\xaf\x8d\xe0\xae\x95\xe0\xae\xae\xe0\xaf\x8d \xe2\x88\x9e\n", "unicode", "nelvi", false},
        {"\x7f ok \x80\x81\n", "tam", "unicode", true},  // bytes the encoding leaves unused
        {"\x7f ok \x80\x81\n", "tam", "kaviron", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        testing::spit(dir_ / "in.txt", c.text);
        testing::RunResult r = testing::run_program(
            {"-f", c.from, "-t", c.to, "--lenient", "in.txt", "-o", (dir_ / "out").string()}, "", {}, dir_);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::string expected;
        std::istringstream err(r.err);
        for (std::string line; std::getline(err, line);) {
            const std::string prefix = "kaviron: warning: ";
            // rfind(prefix, 0) == 0 means the line starts with the prefix; every stderr line must
            // be a warning, and the prefix is stripped to give the text the module should produce.
            ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
            expected += line.substr(prefix.size()) + "\n";
        }
        EXPECT_EQ(!r.err.empty(), c.warns) << r.err;
        WebSession* s = kv_open(*format_by_name(c.from), *format_by_name(c.to), STYLE_MODERN);
        // Three-byte pieces make every sequence longer than three bytes span a piece boundary.
        std::string out = through_module(s, c.text, [] { return std::size_t{3}; });
        // The file name is passed quoted, in the form the program's warnings show.
        EXPECT_EQ(kv_warnings(s, "'in.txt'"), expected);
        EXPECT_EQ(out, testing::slurp(dir_ / "out"));
        kv_close(s);
    }
}

}  // namespace
}  // namespace kaviron
