// Bad input and hostile surroundings, through the built program: each case
// checks the one-line message, the exit code, and that nothing is lost (the
// previous output file intact, no temporary file left beside it, and
// output that is exactly what the library gives for the same text).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "app/options.h"
#include "chain_testing.h"
#include "conversion/format_table.h"
#include "conversion/output_file.h"
#include "converter_testing.h"
#include "core/stream.h"
#include "program_runner.h"

namespace kaviron {
namespace {

namespace fs = std::filesystem;
using testing::slurp;
using testing::spit;

constexpr const char* PREVIOUS = "previous output, to be kept\n";

// How the program is started, beyond its arguments.
struct Launch {
    std::vector<std::string> args;
    std::vector<std::string> env;   // added to the environment
    std::string stdin_path = "/dev/null";
    int stdin_fd = -1;              // instead of stdin_path
    std::string stdout_path;        // empty: captured
    int stdout_fd = -1;             // instead of capturing
    bool as_nobody = false;         // when run by root, drop to nobody so permissions bite
    bool measure = false;           // peak memory through /usr/bin/time (see Outcome)
};

// nobody may not reach the build tree (a checkout under a mode 0700
// directory), so the program it runs is a copy in a directory of its own
// that anyone can enter; removed when the tests end.
class ProgramForNobody {
public:
    ProgramForNobody() {
        dir_ = fs::temp_directory_path() / ("kaviron-bad-program-" + std::to_string(getpid()));
        std::error_code ec;
        fs::create_directories(dir_, ec);
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec, ec);
        path_ = dir_ / "kaviron";
        fs::copy_file(KAVIRON_BINARY, path_, fs::copy_options::overwrite_existing, ec);
        fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec, ec);
    }
    ~ProgramForNobody() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path dir_, path_;
};

std::string program_for(bool as_nobody) {
    if (!as_nobody || geteuid() != 0) return KAVIRON_BINARY;
    static const ProgramForNobody copy;
    return copy.path().string();
}

// A child forked from this test process starts with the test's own memory
// counted in its peak, so the peak is measured by /usr/bin/time, whose child
// starts small.
constexpr const char* TIME_PROGRAM = "/usr/bin/time";

struct Outcome {
    int exit_code = -1;  // 128 + signal when killed
    std::string out, err;
    long peak_rss_kib = -1;  // with Launch::measure
};

class Child {
public:
    explicit Child(const Launch& l) {
        static int counter = 0;
        capture_ = fs::temp_directory_path() / ("kaviron-bad-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        const std::string program = program_for(l.as_nobody);
        std::vector<std::string> argv_s{program};
        if (l.measure) argv_s = {TIME_PROGRAM, "-f", "%M", "-o", capture_.string() + ".rss", program};
        argv_s.insert(argv_s.end(), l.args.begin(), l.args.end());
        std::vector<char*> argv;
        for (std::string& a : argv_s) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_s;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "KAVIRON_CLIPBOARD=", 18) != 0) env_s.emplace_back(*e);
        }
        env_s.insert(env_s.end(), l.env.begin(), l.env.end());
        std::vector<char*> envp;
        for (std::string& e : env_s) envp.push_back(e.data());
        envp.push_back(nullptr);

        int in = l.stdin_fd >= 0 ? l.stdin_fd : open(l.stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
        std::string out_path = l.stdout_path.empty() ? capture_.string() + ".out" : l.stdout_path;
        int out = l.stdout_fd >= 0 ? l.stdout_fd : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int err = open((capture_.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool drop = l.as_nobody && geteuid() == 0;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            if (drop && (setgroups_none() != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (l.stdin_fd < 0) close(in);
        if (l.stdout_fd < 0) close(out);
        close(err);
        captured_out_ = l.stdout_path.empty() && l.stdout_fd < 0;
    }
    ~Child() {
        if (pid_ > 0) wait();
        for (const char* ext : {".out", ".err", ".rss"}) fs::remove(capture_.string() + ext);
    }
    pid_t pid() const { return pid_; }

    Outcome wait() {
        Outcome o;
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
            o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::string rss = slurp(capture_.string() + ".rss");
        if (!rss.empty()) o.peak_rss_kib = std::atol(rss.c_str());
        pid_ = -1;
        if (captured_out_) o.out = slurp(capture_.string() + ".out");
        o.err = slurp(capture_.string() + ".err");
        return o;
    }

private:
    static int setgroups_none() {
        gid_t none[1] = {65534};
        return ::setgroups(1, none);
    }
    fs::path capture_;
    pid_t pid_ = -1;
    bool captured_out_ = true;
};

Outcome run_with(const Launch& l) { return Child(l).wait(); }

Outcome run(std::vector<std::string> args, std::vector<std::string> env = {}) {
    Launch l;
    l.args = std::move(args);
    l.env = std::move(env);
    return run_with(l);
}

bool dropping_privileges_works() {
    static const bool works = [] {
        Launch l;
        l.args = {"--version"};
        l.as_nobody = true;
        return run_with(l).exit_code == 0;
    }();
    return works;
}

// The conversion the tests drive: the first that the format table offers,
// in the order of the usual ones.
struct Pair {
    std::string from, to;
    FormatCode from_code = 0, to_code = 0;
};

std::optional<Pair> usual_pair() {
    const std::pair<FormatCode, FormatCode> preferred[] = {{8, 2}, {2, 4}, {2, 1}, {4, 2}, {5, 2}, {2, 8}};
    for (auto [f, t] : preferred) {
        if (conversion_stages(f, t, STYLE_MODERN)) return Pair{format_name(f), format_name(t), f, t};
    }
    return std::nullopt;
}

// What the library gives for a whole text, for comparison with the program.
std::string library_conversion(FormatCode from, FormatCode to, std::string_view text) {
    return testing::convert_through(from, to, STYLE_MODERN, text);
}

// Text the usual conversion reads as Tamil with some plain bytes in it.
std::string sample_text(const Pair& p) {
    if (p.from_code == 8 || p.from_code == 9 || p.from_code == 7) return "vaNakkam, thamizh naadu!\n";
    if (p.from_code == 5) return "வணக்கம், தமிழ் நாடு!\n";
    return testing::hex("AE A6 A1 DC A1 AA DB 2C 20 A1 D4 A1 D7 0A");
}

// Exactly one line on stderr, from the program, holding each fragment.
void expect_one_line(const std::string& err, const std::vector<std::string>& fragments) {
    EXPECT_EQ(err.rfind("kaviron: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    for (const std::string& f : fragments) EXPECT_NE(err.find(f), std::string::npos) << "missing '" << f << "' in " << err;
}

class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        std::optional<Pair> p = usual_pair();
        if (!p) GTEST_SKIP() << "the format table offers no conversion yet";
        pair_ = *p;
        std::signal(SIGPIPE, SIG_IGN);  // a program that dies early must fail the test, not kill it
        dir_ = fs::temp_directory_path() /
               ("kaviron-bad-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        clean(dir_);
        fs::create_directories(dir_);
        text_ = sample_text(pair_);
        spit(dir_ / "in.txt", text_);
        spit(dir_ / "out.txt", PREVIOUS);
    }
    void TearDown() override {
        if (!dir_.empty()) clean(dir_);
    }
    static void clean(const fs::path& d) {
        std::error_code ec;
        if (!fs::exists(d, ec)) return;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(d, ec)) {
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(d, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::vector<std::string> convert_args(std::vector<std::string> rest) const {
        std::vector<std::string> a{"-f", pair_.from, "-t", pair_.to};
        a.insert(a.end(), rest.begin(), rest.end());
        return a;
    }
    std::string three_characters() const {
        return std::string{static_cast<char>('0' + pair_.from_code), static_cast<char>('0' + pair_.to_code), '0'};
    }
    // Temporary files left anywhere under the test's directory.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_, ec)) {
            std::string name = e.path().filename().string();
            if (name.find(".tmp") != std::string::npos) found.push_back(name);
        }
        return found;
    }
    void expect_nothing_lost() const {
        EXPECT_EQ(slurp(dir_ / "in.txt"), text_) << "the input changed";
        EXPECT_EQ(slurp(dir_ / "out.txt"), PREVIOUS) << "the previous output changed";
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }

    Pair pair_;
    fs::path dir_;
    std::string text_;
};

// Every refusal: one line naming the file and the cause, exit code 1, and
// the files as they were.
TEST_F(BadInput, RefusalsNameTheFileAndTheCauseAndKeepEverything) {
    fs::create_directories(dir_ / "sub");
    spit(dir_ / "locked.txt", text_);
    fs::permissions(dir_ / "locked.txt", fs::perms::none);
    fs::create_directories(dir_ / "readonly");
    fs::permissions(dir_ / "readonly", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    std::string long_name = path(std::string(256, 'n') + ".txt");
    struct Row {
        const char* name;
        std::vector<std::string> args;  // after -f FROM -t TO
        std::vector<std::string> message;
        bool as_nobody = false;
    };
    const Row rows[] = {
        {"missing input", {path("missing.txt"), "-o", path("out.txt")},
         {"cannot open input file '" + path("missing.txt") + "'", "No such file or directory"}},
        {"directory as input", {path("sub"), "-o", path("out.txt")},
         {"input file '" + path("sub") + "'", "Is a directory"}},
        {"unreadable input", {path("locked.txt"), "-o", path("out.txt")},
         {"cannot open input file '" + path("locked.txt") + "'", "Permission denied"}, true},
        {"input that fails while read", {"/proc/self/mem", "-o", path("out.txt")},
         {"cannot read input file '/proc/self/mem'", "Input/output error"}},
        {"input name longer than 255 bytes", {long_name, "-o", path("out.txt")},
         {"cannot open input file '" + long_name + "'", "File name too long"}},
        {"output into a missing directory", {path("in.txt"), "-o", path("none/out.txt")},
         {"cannot create output file '" + path("none/out.txt") + "'", "No such file or directory"}},
        {"output into a read-only directory", {path("in.txt"), "-o", path("readonly/out.txt")},
         {"cannot create output file '" + path("readonly/out.txt") + "'", "Permission denied"}, true},
        {"output onto a directory", {path("in.txt"), "-o", path("sub")},
         {"output file '" + path("sub") + "'", "Is a directory"}},
        {"output name longer than 255 bytes", {path("in.txt"), "-o", long_name},
         {"output file '" + long_name + "'", "File name too long"}},
        {"output onto a full device", {path("in.txt"), "-o", "/dev/full"},
         {"cannot write output file '/dev/full'", "No space left on device"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.as_nobody && geteuid() == 0 && !dropping_privileges_works()) {
            ADD_FAILURE() << "running as root and cannot drop to nobody";
            continue;
        }
        Launch l;
        l.args = convert_args(row.args);
        l.as_nobody = row.as_nobody;
        Outcome o = run_with(l);
        EXPECT_EQ(o.exit_code, 1);
        EXPECT_EQ(o.out, "");
        expect_one_line(o.err, row.message);
        expect_nothing_lost();
        EXPECT_FALSE(fs::exists(dir_ / "none"));
    }
}

TEST_F(BadInput, TheThreeCharacterFormRefusesAlike) {
    Outcome missing = run({three_characters(), path("missing.txt"), path("out.txt")});
    EXPECT_EQ(missing.exit_code, 1);
    expect_one_line(missing.err, {"cannot open input file '" + path("missing.txt") + "'", "No such file or directory"});
    Outcome full = run({three_characters(), path("in.txt"), "/dev/full"});
    EXPECT_EQ(full.exit_code, 1);
    expect_one_line(full.err, {"'/dev/full'", "No space left on device"});
    expect_nothing_lost();
}

TEST_F(BadInput, StandardOutputOnAFullDeviceIsAnError) {
    Launch l;
    l.args = convert_args({path("in.txt")});
    l.stdout_path = "/dev/full";
    Outcome o = run_with(l);
    EXPECT_EQ(o.exit_code, 1);
    expect_one_line(o.err, {"standard output", "No space left on device"});
}

TEST_F(BadInput, OutputOntoItsOwnInputConvertsItWhole) {
    // Under several spellings of the same file: the input is read whole
    // before its name is taken over by the converted text.
    std::string expected = library_conversion(pair_.from_code, pair_.to_code, text_);
    ASSERT_NE(expected, "");
    const std::vector<std::string> spellings[] = {
        {path("in.txt"), "-o", path("in.txt")},
        {path("in.txt"), "-o", (dir_ / "." / "in.txt").string()},
        {path("in.txt"), "-d", dir_.string()},
    };
    for (const std::vector<std::string>& args : spellings) {
        SCOPED_TRACE(args.back());
        spit(dir_ / "in.txt", text_);
        Outcome o = run(convert_args(args));
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(slurp(dir_ / "in.txt"), expected);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
    spit(dir_ / "in.txt", text_);
    Outcome o = run({three_characters(), path("in.txt"), path("in.txt")});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(slurp(dir_ / "in.txt"), expected);
}

// Texts that are odd but not wrong: each converts, to exactly what the
// library gives for the same bytes.
TEST_F(BadInput, OddTextsConvertLikeTheLibrary) {
    std::mt19937 rng(6);
    std::string binary(1 << 20, '\0');
    for (char& c : binary) c = static_cast<char>(rng());
    std::string line;  // one line of 50 MB, no blank anywhere
    std::string word = pair_.from_code >= 7 ? "kaNNanthamizh" : testing::hex("A1 DC AE A6 A1 D4 C4 EF");
    while (line.size() < 50'000'000) line += word;
    struct Row {
        const char* name;
        std::string text;
        bool may_warn = false;  // bytes the target cannot hold become "?", with one warning
    };
    const Row rows[] = {
        {"empty file", ""},
        {"only NUL bytes", std::string(100'000, '\0')},
        {"binary data", binary, true},
        {"a 50 MB line without blanks", line},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (pair_.from_code == 5 && row.text == binary) continue;  // invalid UTF-8 has a test of its own
        spit(dir_ / "odd.txt", row.text);
        Launch l;
        l.args = convert_args({path("odd.txt"), "-o", path("out.txt")});
        l.measure = true;
        Outcome o = run_with(l);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        if (row.may_warn && !o.err.empty()) {
            expect_one_line(o.err, {"warning: ", "'" + path("odd.txt") + "'"});
        } else {
            EXPECT_EQ(o.err, "");
        }
        std::string got = slurp(dir_ / "out.txt");
        std::string expected = library_conversion(pair_.from_code, pair_.to_code, row.text);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "the program's output differs from the library's";
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        // Flat memory: far less than the text itself.
        EXPECT_LT(o.peak_rss_kib, 64 * 1024) << "peak RSS in KiB";
    }
    // The three-character form makes an empty file of an empty one too.
    spit(dir_ / "odd.txt", "");
    Outcome o = run({three_characters(), path("odd.txt"), path("out.txt")});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_TRUE(fs::exists(dir_ / "out.txt"));
    EXPECT_EQ(slurp(dir_ / "out.txt"), "");
}

TEST_F(BadInput, InvalidUtf8IsAnErrorNamingTheOffsetUnlessLenient) {
    if (!reader_stages(FMT_UNICODE)) GTEST_SKIP() << "Unicode is not in the format table yet";
    std::string tamil = "வணக்கம்";  // 21 bytes
    struct Row {
        const char* name;
        std::string text;
        std::size_t offset;
    };
    const Row rows[] = {
        {"a stray continuation byte", tamil + "\x80" + tamil, 21},
        {"a cut sequence at the end", tamil + "\xE0\xAE", 21},
        {"an overlong form", "ab\xC0\xAF", 2},
        {"a byte that never starts UTF-8", "\xFF", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        spit(dir_ / "bad.txt", row.text);
        Outcome o = run({"-f", "unicode", "-t", "kaviron", path("bad.txt"), "-o", path("out.txt")});
        EXPECT_EQ(o.exit_code, 1);
        expect_one_line(o.err, {"'" + path("bad.txt") + "'", std::to_string(row.offset)});
        expect_nothing_lost();
        Outcome lenient = run({"-f", "unicode", "-t", "unicode", "--lenient", path("bad.txt")});
        EXPECT_EQ(lenient.exit_code, 0) << lenient.err;
        EXPECT_NE(lenient.out.find("\xEF\xBF\xBD"), std::string::npos) << "no U+FFFD in its place";
    }
}

TEST_F(BadInput, AwkwardFileNamesWorkInBothForms) {
    std::string expected = library_conversion(pair_.from_code, pair_.to_code, text_);
    struct Row {
        const char* name;
        std::string input, output;
    };
    const Row rows[] = {
        {"blanks", "in put  file.txt", "out put.txt"},
        {"quotes", "it's \"quoted\".txt", "'out'.txt"},
        {"leading dashes", "-in.txt", "--out.txt"},
        {"non-ASCII letters", "தமிழ் உரை.txt", "éçrit—€.txt"},
        {"a 255-byte name", std::string(251, 'i') + ".txt", std::string(251, 'o') + ".txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        spit(dir_ / row.input, text_);
        // Today's form, with the names relative to the working directory.
        fs::remove(dir_ / row.output);
        testing::RunResult today = testing::run_program(convert_args({"-o", row.output, "--", row.input}), {}, {}, dir_);
        EXPECT_EQ(today.exit_code, 0) << today.err;
        EXPECT_EQ(slurp(dir_ / row.output), expected);
        // The three-character form: each name as one word.
        fs::remove(dir_ / row.output);
        testing::RunResult r = testing::run_program({three_characters(), row.input, row.output}, {}, {}, dir_);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(slurp(dir_ / row.output), expected);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
    // A missing file with an awkward name is named exactly in the message.
    testing::RunResult r = testing::run_program(convert_args({"--", "-it's gone.txt"}), {}, {}, dir_);
    EXPECT_EQ(r.exit_code, 1);
    expect_one_line(r.err, {"'-it's gone.txt'", "No such file or directory"});
}

TEST_F(BadInput, ClipboardWithoutTextIsRefusedAndLeftAlone) {
    fs::path clip = dir_ / "clip";
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // what the clipboard holds
        std::string message;
    };
    const Row rows[] = {
        {"empty text", {{"CF_TEXT", ""}}, "kaviron: The text string is empty\n"},
        {"text of NUL bytes", {{"CF_TEXT", std::string(5, '\0') + "late"}}, "kaviron: The text string is empty\n"},
        {"no text format", {{"CF_BITMAP", "BM"}}, "kaviron: ClipboardFormat not TEXT or OEMTEXT or Empty\n"},
        {"nothing at all", {}, "kaviron: ClipboardFormat not TEXT or OEMTEXT or Empty\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(clip);
        fs::create_directories(clip);
        for (const auto& [name, content] : row.files) spit(clip / name, content);
        const std::vector<std::string> forms[] = {{three_characters()}, convert_args({"--from-clipboard", "--to-clipboard"})};
        for (const std::vector<std::string>& args : forms) {
            Outcome o = run(args, {"KAVIRON_CLIPBOARD=" + clip.string()});
            EXPECT_EQ(o.exit_code, 1) << args[0];
            EXPECT_EQ(o.err, row.message);
            for (const auto& [name, content] : row.files) EXPECT_EQ(slurp(clip / name), content) << "clipboard changed";
        }
    }
    // No clipboard at all: the design's message, after a line saying how to get one.
    Outcome none = run({three_characters()});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_NE(none.err.find("kaviron: OpenClipboard Error\n"), std::string::npos) << none.err;
    Outcome missing = run({three_characters()}, {"KAVIRON_CLIPBOARD=" + path("no-such-dir")});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err, "kaviron: OpenClipboard Error\n");
}

// Help, version and the format list are output too: lost, they fail the run.
TEST(StandardOutput, TextsThatCannotBeWrittenFailTheRun) {
    for (const char* arg : {"--help", "--version", "--list-formats"}) {
        SCOPED_TRACE(arg);
        Launch l;
        l.args = {arg};
        l.stdout_path = "/dev/full";
        Outcome o = run_with(l);
        EXPECT_EQ(o.exit_code, 1);
        expect_one_line(o.err, {"cannot write standard output", "No space left on device"});
        l.stdout_path = "/dev/null";
        EXPECT_EQ(run_with(l).exit_code, 0);
    }
}

// Any name the file system takes can be written all or nothing, even when
// the temporary name beside it would be longer than the limit.
TEST(OutputFileNames, EveryLengthUpToTheLimitIsWrittenWhole) {
    fs::path dir = fs::temp_directory_path() / "kaviron-bad-names";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (std::size_t length : {1, 200, 233, 234, 254, 255}) {
        SCOPED_TRACE(length);
        std::string name = (dir / std::string(length, 'x')).string();
        for (const char* content : {"first", "second"}) {
            OutputFile out(name);
            out.write(ByteSpan(reinterpret_cast<const std::uint8_t*>(content), std::strlen(content)));
            out.commit();
            EXPECT_EQ(slurp(name), content);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a temporary file was left";
        fs::remove(name);
    }
    fs::remove_all(dir);
}

TEST(OutputFileNames, ALinkedFileGetsTheTextAndTheLinkStays) {
    fs::path dir = fs::temp_directory_path() / "kaviron-bad-links";
    fs::remove_all(dir);
    fs::create_directories(dir / "texts");
    spit(dir / "texts" / "real.txt", "old text");
    fs::create_symlink("texts/real.txt", dir / "link.txt");
    fs::create_symlink("link.txt", dir / "link-to-link.txt");
    for (const char* name : {"link.txt", "link-to-link.txt"}) {
        SCOPED_TRACE(name);
        OutputFile out((dir / name).string());
        out.write(ByteSpan(reinterpret_cast<const std::uint8_t*>(name), std::strlen(name)));
        out.commit();
        EXPECT_TRUE(fs::is_symlink(dir / name));
        EXPECT_EQ(slurp(dir / "texts" / "real.txt"), name);
    }
    // texts/, texts/real.txt and the two links, nothing else.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir), fs::recursive_directory_iterator()), 4)
        << "a temporary file was left";
    fs::remove_all(dir);
}

// Waits until `ready` holds, polling; false after a generous deadline.
bool eventually(const std::function<bool()>& ready) {
    for (int i = 0; i < 3000; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(BadInput, InterruptedRunLeavesNoPartialOutput) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        int pipe_fds[2];
        ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
        Launch l;
        l.args = convert_args({"-o", path("out.txt")});
        l.stdin_fd = pipe_fds[0];
        Child child(l);
        close(pipe_fds[0]);
        // Text keeps coming, slowly: the run is in the middle of its output.
        std::string piece;
        while (piece.size() < 1 << 18) piece += text_;
        ASSERT_EQ(write(pipe_fds[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
        ASSERT_TRUE(eventually([&] {
            for (const std::string& name : leftovers()) {
                std::error_code ec;
                if (fs::file_size(dir_ / name, ec) > 0 && !ec) return true;
            }
            return false;
        })) << "no temporary output appeared";
        kill(child.pid(), sig);
        Outcome o = child.wait();
        close(pipe_fds[1]);
        EXPECT_EQ(o.exit_code, 128 + sig);
        expect_nothing_lost();
    }
}

TEST_F(BadInput, InterruptedBatchLeavesNoPartialOutputs) {
    // Two inputs that never end, converted side by side into a directory.
    for (const char* name : {"a.txt", "b.txt"}) ASSERT_EQ(mkfifo(path(name).c_str(), 0600), 0);
    fs::create_directories(dir_ / "out");
    spit(dir_ / "out" / "a.txt", PREVIOUS);
    Launch l;
    l.args = convert_args({"-d", path("out"), "-j", "2", path("a.txt"), path("b.txt")});
    Child child(l);
    int writers[2];
    for (int i = 0; i < 2; ++i) {
        // Opened without blocking, so a program that never reads fails the test instead of hanging it.
        std::string fifo = path(i == 0 ? "a.txt" : "b.txt");
        ASSERT_TRUE(eventually([&] { return (writers[i] = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
        fcntl(writers[i], F_SETFL, O_WRONLY);
        std::string piece;
        while (piece.size() < 1 << 17) piece += text_;
        ASSERT_EQ(write(writers[i], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    }
    ASSERT_TRUE(eventually([&] { return leftovers().size() == 2; })) << "no two temporary outputs appeared";
    kill(child.pid(), SIGTERM);
    Outcome o = child.wait();
    for (int fd : writers) close(fd);
    EXPECT_EQ(o.exit_code, 128 + SIGTERM);
    EXPECT_EQ(slurp(dir_ / "out" / "a.txt"), PREVIOUS);
    EXPECT_FALSE(fs::exists(dir_ / "out" / "b.txt"));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A text streamed through pipes, generated as it goes, so no disk holds it:
// the output is the library's, and memory stays flat.  KAVIRON_STREAM_MIB
// sets the size (2048 for the 2 GiB run); by default a size CI can afford.
TEST_F(BadInput, LongStreamKeepsMemoryFlat) {
    auto stream = [&](std::size_t total) {
        int in[2], out[2];
        EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        Launch l;
        l.args = convert_args({});
        l.stdin_fd = in[0];
        l.stdout_fd = out[1];
        l.measure = true;
        Child child(l);
        close(in[0]);
        close(out[1]);
        std::string block;
        while (block.size() < (1 << 16)) block += text_;
        std::thread feeder([&] {
            for (std::size_t sent = 0; sent < total;) {
                std::size_t n = std::min(block.size(), total - sent);
                if (write(in[1], block.data(), n) != static_cast<ssize_t>(n)) break;
                sent += n;
            }
            close(in[1]);
        });
        // The library's conversion of the same stream, and the program's, compared as they come.
        std::string expected;
        std::optional<Stages> stages = conversion_stages(pair_.from_code, pair_.to_code, STYLE_MODERN);
        Chain reference(std::move(*stages), [&](ByteSpan b) { expected.append(reinterpret_cast<const char*>(b.data()), b.size()); });
        std::size_t fed = 0, matched = 0;
        bool same = true;
        std::vector<char> buf(1 << 16);
        std::string got;
        while (true) {
            ssize_t n = read(out[0], buf.data(), buf.size());
            if (n <= 0) break;
            got.append(buf.data(), static_cast<std::size_t>(n));
            while (expected.size() < got.size() && fed < total) {
                std::size_t k = std::min(block.size(), total - fed);
                reference.push(ByteSpan(reinterpret_cast<const std::uint8_t*>(block.data()), k));
                fed += k;
                if (fed == total) reference.finish();
            }
            std::size_t common = std::min(expected.size(), got.size());
            same = same && got.compare(0, common, expected, 0, common) == 0;
            matched += common;
            got.erase(0, common);
            expected.erase(0, common);
        }
        close(out[0]);
        feeder.join();
        while (fed < total) {
            std::size_t k = std::min(block.size(), total - fed);
            reference.push(ByteSpan(reinterpret_cast<const std::uint8_t*>(block.data()), k));
            fed += k;
            if (fed == total) reference.finish();
        }
        Outcome o = child.wait();
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_TRUE(same) << "the program's output differs from the library's";
        EXPECT_EQ(got, "") << "output the library does not give";
        EXPECT_EQ(expected, "") << "output the program lost";
        std::printf("streamed %zu bytes in, %zu bytes out; peak RSS %ld KiB\n", total, matched, o.peak_rss_kib);
        return o.peak_rss_kib;
    };
    std::size_t mib = 64;
    if (const char* s = std::getenv("KAVIRON_STREAM_MIB")) mib = std::stoul(s);
    long small = stream(std::size_t{4} << 20);
    long large = stream(mib << 20);
    // Memory does not grow with the text: the same few buffers for any size.
    EXPECT_LT(large, small + 8 * 1024) << "peak RSS in KiB: " << small << " for 4 MiB, " << large << " for " << mib << " MiB";
}

}  // namespace
}  // namespace kaviron
