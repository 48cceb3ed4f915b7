/*
 * Tests parse_command_line on one command string and on separate argument words, comparing each
 * whole ConversionRequest: the three codes, the input name and the output name.
 */
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace kaviron {

// Lets gtest print a ConversionRequest in failure messages; it sits in the request's namespace so
// argument-dependent lookup finds it.
void PrintTo(const ConversionRequest& r, std::ostream* os) {
    *os << "{" << r.source << ", " << r.target << ", " << r.style << ", '" << r.input << "', '" << r.output << "'}";
}

namespace {

// A command text and the request it must parse to.
struct Row {
    const char* text;
    ConversionRequest expected;
};

// The rows show the codes being rewritten as well as read, e.g. "0" gives 8, 2, 2 and "90" gives
// 2, 8, 0. A non-digit where a code is expected is taken as a code, as the expected -16 for a
// blank and 49 for "a" show.
TEST(ParseCommandLine, GrammarAndRewrites) {
    const Row rows[] = {
        {"821 a.txt b.txt", {8, 2, 1, "a.txt", "b.txt"}},
        {"820a.txt", {8, 2, 0, "a.txt", ""}},
        {"28", {2, 8, 0, "", ""}},
        {"0", {8, 2, 2, "", ""}},
        {"01 in.txt", {8, 2, 1, "in.txt", ""}},
        {"30 x.txt y.txt", {2, 8, 0, "x.txt", "y.txt"}},
        {"829 in.txt out file.txt", {8, 2, 9, "in.txt", "out file.txt"}},
        {"8 a.txt b.txt", {8, -16, 49, ".txt", "b.txt"}},
        {"82 a.txt b.txt", {8, 2, -16, "a.txt", "b.txt"}},
        {"820   a.txt    b.txt", {8, 2, 0, "a.txt", "b.txt"}},
        {"820 a\tb.txt", {8, 2, 0, "a\tb.txt", ""}},
        {"8", {8, 2, 0, "", ""}},
        {"90", {2, 8, 0, "", ""}},
        {"9a0", {9, 49, 0, "", ""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // The string_view overload parses the whole text, codes and names together.
        EXPECT_EQ(parse_command_line(std::string_view(r.text)), r.expected);
    }
}

TEST(ParseCommandLine, LongNamesAreKeptWhole) {
    // The second name differs from the first only in its last character, so a name cut or swapped
    // shows.
    std::string name(300, 'n');
    ConversionRequest r = parse_command_line("820 " + name + " " + name + "x");
    EXPECT_EQ(r.input, name);
    EXPECT_EQ(r.output, name + "x");
}

TEST(ParseCommandLine, SeparateWordsJoinWithBlanks) {
    // The vector overload joins the words after the code with blanks, so "out" and "file.txt" give
    // the same output name as the one word "out file.txt".
    EXPECT_EQ(parse_command_line(std::vector<std::string>{"821", "a.txt", "b.txt"}),
              (ConversionRequest{8, 2, 1, "a.txt", "b.txt"}));
    EXPECT_EQ(parse_command_line(std::vector<std::string>{"829", "in.txt", "out", "file.txt"}),
              (ConversionRequest{8, 2, 9, "in.txt", "out file.txt"}));
    EXPECT_EQ(parse_command_line(std::vector<std::string>{"829", "in.txt", "out file.txt"}),
              (ConversionRequest{8, 2, 9, "in.txt", "out file.txt"}));
    // A quoted input name with blanks stays one name.
    EXPECT_EQ(parse_command_line(std::vector<std::string>{"820", "my notes.txt", "out.txt"}),
              (ConversionRequest{8, 2, 0, "my notes.txt", "out.txt"}));
    // A word that starts with a dash is taken as the input name.
    EXPECT_EQ(parse_command_line(std::vector<std::string>{"820", "-dash.txt"}),
              (ConversionRequest{8, 2, 0, "-dash.txt", ""}));
}

}  // namespace
}  // namespace kaviron
