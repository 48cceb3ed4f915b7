/*
 * Tests command-line parsing and the option help. `split` turns a space-separated string into the
 * argument vector that `parse_options` takes. Table-driven rows check the exact message for each
 * usage mistake, and other cases check actions, inputs and the `-f auto` source. The OptionHelp
 * tests tie `option_help()` to `usage_text()` and to `parse_options`, so the help list, the usage
 * lines and the parser cannot drift apart, and they bound the width of `option_list_text()`.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "app/options.h"

namespace kaviron {
namespace {

// Splits on single spaces only and drops empty pieces, so "a  b" gives {"a","b"} and "" gives
// nothing. The loop runs while pos <= size so that the last piece, which has no space after it, is
// still taken once find returns npos.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos <= s.size()) {
        std::size_t end = s.find(' ', pos);
        if (end == std::string::npos) end = s.size();
        if (end > pos) out.push_back(s.substr(pos, end - pos));
        // This steps past the space. For "a b": pos 0 takes "a", pos 2 finds npos and takes "b",
        // then pos becomes 4 and the loop ends.
        pos = end + 1;
    }
    return out;
}

// Every listed name, and its code written as a decimal string, must map back to that code. The
// aliases and "12" show several spellings sharing one code, and matching is case-sensitive.
TEST(ParseOptions, FormatNamesAndAliases) {
    for (const FormatName& f : format_names()) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(format_by_name(f.name), f.code);
        EXPECT_EQ(format_by_name(std::to_string(f.code)), f.code);
    }
    EXPECT_EQ(format_by_name("utf8"), 5);
    EXPECT_EQ(format_by_name("tam"), FMT_TAM);
    EXPECT_EQ(format_by_name("tab"), FMT_TAB);
    EXPECT_EQ(format_by_name("baamini"), FMT_BAMINI);
    EXPECT_EQ(format_by_name("12"), FMT_BAMINI);
    EXPECT_EQ(format_by_name("Unicode"), std::nullopt) << "names are exact";
    EXPECT_EQ(format_by_name(""), std::nullopt);
}

TEST(ParseOptions, UsageErrorsSayWhatIsWrong) {
    struct Row {
        const char* args;
        const char* error;
    };
    // Each args string goes through `split`, so an option and its value are separate words.
    // "--strict=yes" shows that the = form is refused here, while "--from=auto" below is taken.
    const Row rows[] = {
        {"-f", "option -f needs a format name"},
        {"-f nelvi", "both -f FROM and -t TO are needed"},
        {"-f klingon -t kaviron", "unknown format 'klingon' (see --list-formats)"},
        {"-t kaviron -s fancy", "unknown style 'fancy' (modern, old or proposed)"},
        {"-j 0", "option -j needs a positive number, not '0'"},
        {"-j x2", "option -j needs a positive number, not 'x2'"},
        {"--bogus", "unknown option '--bogus'"},
        {"--strict=yes", "unknown option '--strict=yes'"},
        {"--json", "--json goes with --detect"},
        {"--json -f nelvi -t kaviron", "--json goes with --detect"},
        {"--detect -f mylai a.txt", "--detect takes input files and --json, nothing else"},
        {"--detect -o out.txt", "--detect takes input files and --json, nothing else"},
        {"-f auto -t auto", "only the source format can be detected (-f auto)"},
        {"-f auto", "both -f FROM and -t TO are needed"},
        {"-f auto -t unicode --from-clipboard", "-f auto reads files and standard input, not the clipboard"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args);
        std::string error;
        // A failed parse must return nullopt and leave exactly this message in error. A fresh
        // string for each row keeps an earlier message from matching by accident.
        EXPECT_EQ(parse_options(split(r.args), error), std::nullopt);
        EXPECT_EQ(error, r.error);
    }
}

TEST(ParseOptions, DetectTakesFilesAndJson) {
    std::string error;
    // Inputs may be interleaved with --json, and "-" is kept as an ordinary input name, in order.
    std::optional<Options> o = parse_options(split("--detect a.txt --json - b.txt"), error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->action, Options::Action::Detect);
    EXPECT_TRUE(o->json);
    EXPECT_EQ(o->inputs, (std::vector<std::string>{"a.txt", "-", "b.txt"}));
    // --help is accepted beside --detect even though --detect rejects other options.
    EXPECT_EQ(parse_options(split("--detect --help"), error)->action, Options::Action::Help);
}

TEST(ParseOptions, AutoSourceIsDetectedAndTheLastFromWins) {
    struct Row {
        const char* args;
        bool detect_from;
        FormatCode from;
    };
    // A later -f replaces an earlier one. "auto" sets detect_from with from left at 0, and a
    // concrete name after "auto" clears detect_from again.
    const Row rows[] = {
        {"-f auto -t unicode", true, 0},
        {"--from=auto -t unicode", true, 0},
        {"-f mylai -f auto -t unicode", true, 0},
        {"-f auto -f mylai -t unicode", false, FMT_MYLAI},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args);
        std::string error;
        std::optional<Options> o = parse_options(split(r.args), error);
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->detect_from, r.detect_from);
        EXPECT_EQ(o->from, r.from);
        EXPECT_EQ(o->to, FMT_UNICODE);
    }
}

// Each of these parses with no -f or -t given.
TEST(ParseOptions, InformationalActionsNeedNoFormats) {
    std::string error;
    EXPECT_EQ(parse_options({"--help"}, error)->action, Options::Action::Help);
    EXPECT_EQ(parse_options({"-V"}, error)->action, Options::Action::Version);
    EXPECT_EQ(parse_options({"--list-formats"}, error)->action, Options::Action::ListFormats);
}

// The names of one option_help() entry: "-f, --from" gives -f and --from.
std::vector<std::string> help_names(const OptionHelp& o) {
    // An entry whose names are empty yields an empty list, which EveryListedNameIsAnOption rejects
    // with its ASSERT.
    std::string names = o.names;
    for (char& c : names) {
        if (c == ',') c = ' ';
    }
    return split(names);
}

// --help's option list is where the manual page learns the options, so an
// option the usage lines show but the list leaves out goes undocumented.
TEST(OptionHelp, ListsEveryOptionOfTheUsage) {
    std::set<std::string> listed;
    for (const OptionHelp& o : option_help()) {
        for (const std::string& n : help_names(o)) listed.insert(n);
    }
    const std::string usage = usage_text();
    // Matches one or two dashes, a letter, then letters and dashes, standing at line start or
    // after whitespace, '[' or '|'. A dash inside a word is therefore not taken, and group 1 holds
    // the option alone, e.g. "--from" out of "[--from=FORMAT]".
    const std::regex option(R"((?:^|[\s\[|])(--?[A-Za-z][-A-Za-z]*))");
    int seen = 0;
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option); it != std::sregex_iterator(); ++it) {
        ++seen;
        EXPECT_TRUE(listed.contains((*it)[1])) << (*it)[1] << " is in the usage but not in the option list";
    }
    // Requiring at least ten matches keeps a regex that matched nothing from passing the loop
    // vacuously.
    EXPECT_GE(seen, 10);
}

// Every name in the list is one the parser takes, with a value where the
// list shows one: none of them may come back as an unknown option.
TEST(OptionHelp, EveryListedNameIsAnOption) {
    // Maps each placeholder the list shows to a value the parser accepts. A new placeholder fails
    // the ASSERT below until a sample is added here.
    const std::map<std::string, std::string> sample_value = {
        {"FORMAT", "unicode"}, {"STYLE", "old"}, {"OUT", "out.txt"}, {"DIR", "out"}, {"N", "2"},
        {"NAME=FORMAT", "Latha=unicode"}, {"NAME", "Noto Sans Tamil"}};
    for (const OptionHelp& o : option_help()) {
        ASSERT_FALSE(help_names(o).empty());
        for (const std::string& name : help_names(o)) {
            SCOPED_TRACE(name);
            // -f, -t and an input are supplied so that only the option under test can be unknown.
            // A parse failing for any other reason is allowed, as long as the error is not
            // "unknown option".
            std::vector<std::string> args = {"-f", "unicode", "-t", "nelvi", name};
            // argument is a C string, and an empty one means the option takes no value.
            if (*o.argument != '\0') {
                ASSERT_TRUE(sample_value.contains(o.argument)) << o.argument;
                args.push_back(sample_value.at(o.argument));
            }
            args.push_back("in.txt");
            std::string error;
            if (!parse_options(args, error)) {
                EXPECT_FALSE(error.starts_with("unknown option")) << error;
            }
        }
    }
}

TEST(OptionHelp, EveryEntryIsOneLineOfAtMostEightyColumns) {
    std::string text = option_list_text();
    EXPECT_TRUE(text.starts_with("Options:\n"));
    std::size_t lines = 0;
    // Counts only lines that end in '\n', each at most 80 columns. The "Options:" header plus one
    // line per entry gives size()+1, so an entry that wraps or a missing final newline changes the
    // count.
    for (std::size_t pos = 0, end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1) {
        EXPECT_LE(end - pos, 80u) << text.substr(pos, end - pos);
        ++lines;
    }
    EXPECT_EQ(lines, option_help().size() + 1);
}

}  // namespace
}  // namespace kaviron
