/*
 * Starts the built program with posix_spawn, with its standard input, output and error bound to
 * three temporary files that share one base name. It then reads the two output files back into a
 * RunResult and deletes all three. The child gets the test's own environment plus the given
 * entries. The working directory is switched for the spawn and restored right after, because the
 * child inherits it at that moment. ProgramFolderTest gives each test its own empty folder, and
 * path() turns a file name into a full path inside it for use as a program argument.
 */
#pragma once
// Runs the built program as a user would: arguments, standard input, the
// environment; collects exit code, standard output and standard error.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace kaviron::testing {

struct RunResult {
    // -1 when the spawn failed; 128 plus the signal number when a signal ended the child, so
    // SIGKILL (9) gives 137.
    int exit_code = -1;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void spit(const std::filesystem::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
}

// Runs KAVIRON_BINARY in `cwd`, with `env` added to the environment.
inline RunResult run_program(const std::vector<std::string>& args, const std::string& input = {},
                             const std::vector<std::string>& env = {},
                             const std::filesystem::path& cwd = std::filesystem::temp_directory_path()) {
    namespace fs = std::filesystem;
    static int counter = 0;
    // The process id and a counter that only grows keep the file names of successive runs, and of
    // other test processes, apart.
    fs::path base = fs::temp_directory_path() / ("kaviron-run-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Written even when empty, so that the child's standard input always opens and an empty input
    // reads as immediate end of file.
    spit(base.string() + ".in", input);
    std::vector<std::string> argv_s{KAVIRON_BINARY};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s;
    for (char** e = environ; *e != nullptr; ++e) env_s.emplace_back(*e);
    // The extra entries come after the inherited ones; none of the inherited entries is removed.
    env_s.insert(env_s.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (base.string() + ".in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (base.string() + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (base.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string old_cwd = fs::current_path().string();
    fs::current_path(cwd);
    pid_t pid = 0;
    RunResult r;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    fs::current_path(old_cwd);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Read whether or not the spawn succeeded; a file that was never created reads as an empty
    // string.
    r.out = slurp(base.string() + ".out");
    r.err = slurp(base.string() + ".err");
    for (const char* ext : {".in", ".out", ".err"}) fs::remove(base.string() + ext);
    return r;
}

// A fresh folder for each test's files, named for the process and the test
// so that runs side by side (other tests, other builds) never share one,
// removed afterwards.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("kaviron-" + std::string(test->test_suite_name()) + "-" + std::to_string(getpid()) + "-" + test->name());
        // Clears anything already at this name before the test starts.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

}  // namespace kaviron::testing
