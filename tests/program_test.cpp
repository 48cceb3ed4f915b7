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

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kaviron-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(ProgramTest, HelpAndVersionGoToStandardOutput) {
    for (const char* arg : {"--help", "-h"}) {
        testing::RunResult r = run_program({arg});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.out.find("usage: kaviron -f FROM -t TO"), std::string::npos);
        EXPECT_NE(r.out.find("Exit codes: 0"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
    testing::RunResult v = run_program({"--version"});
    EXPECT_EQ(v.exit_code, 0);
    EXPECT_EQ(v.out.rfind("kaviron ", 0), 0u);
}

TEST_F(ProgramTest, ListFormatsNamesEveryFormat) {
    testing::RunResult r = run_program({"--list-formats"});
    EXPECT_EQ(r.exit_code, 0);
    for (const char* name : {"mylai", "kaviron", "typewriter", "cdac", "unicode", "tscii", "university", "nelvi", "madurai"}) {
        EXPECT_NE(r.out.find(name), std::string::npos) << name;
    }
}

TEST_F(ProgramTest, UsageErrorsExitTwoWithAHint) {
    testing::RunResult r = run_program({"-f", "klingon", "-t", "kaviron"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "kaviron: unknown format 'klingon' (see --list-formats)\nTry 'kaviron --help'.\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(ProgramTest, UnknownFormatCodeFailsAndTouchesNoFile) {
    spit(dir_ / "in.txt", "abc");
    testing::RunResult r = run_program({"5" "2" "0", path("in.txt"), path("out.txt")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "kaviron: source format 5 has no reader\n");
    EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
}

}  // namespace
}  // namespace kaviron
