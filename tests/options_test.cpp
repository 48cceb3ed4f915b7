#include <gtest/gtest.h>

#include "app/options.h"

namespace kaviron {
namespace {

std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos <= s.size()) {
        std::size_t end = s.find(' ', pos);
        if (end == std::string::npos) end = s.size();
        if (end > pos) out.push_back(s.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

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
    const Row rows[] = {
        {"-f", "option -f needs a format name"},
        {"-f nelvi", "both -f FROM and -t TO are needed"},
        {"-f klingon -t kaviron", "unknown format 'klingon' (see --list-formats)"},
        {"-t kaviron -s fancy", "unknown style 'fancy' (modern, old or proposed)"},
        {"-j 0", "option -j needs a positive number, not '0'"},
        {"-j x2", "option -j needs a positive number, not 'x2'"},
        {"--bogus", "unknown option '--bogus'"},
        {"--strict=yes", "unknown option '--strict=yes'"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args);
        std::string error;
        EXPECT_EQ(parse_options(split(r.args), error), std::nullopt);
        EXPECT_EQ(error, r.error);
    }
}

TEST(ParseOptions, InformationalActionsNeedNoFormats) {
    std::string error;
    EXPECT_EQ(parse_options({"--help"}, error)->action, Options::Action::Help);
    EXPECT_EQ(parse_options({"-V"}, error)->action, Options::Action::Version);
    EXPECT_EQ(parse_options({"--list-formats"}, error)->action, Options::Action::ListFormats);
}

}  // namespace
}  // namespace kaviron
