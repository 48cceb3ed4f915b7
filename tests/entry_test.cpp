// The program entry: the start-up font check before anything else, then
// the dialog or the command line, and the exit codes of each path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "app/entry.h"
#include "process_testing.h"

namespace kaviron {
namespace {

namespace fs = std::filesystem;

const fs::path PROGRAM = KAVIRON_BINARY;
// The font as the build lays it out beside the program.
const fs::path SHIPPED_FONT = PROGRAM.parent_path() / "data" / "FONTS" / "KAVIRON.TTF";

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A fresh Windows directory per test.
class WindowsDir {
public:
    WindowsDir() {
        path_ = fs::temp_directory_path() /
                ("kaviron_entry_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~WindowsDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    void put_font(const char* place, const std::string& bytes) const { write_file(path_ / place / "KAVIRON.TTF", bytes); }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

// A font file of the right name whose tested data differs from the shipped one.
std::string altered_font() {
    std::string font = read_file(SHIPPED_FONT);
    // Every byte from the table directory on changes, so whatever stretch
    // the test reads, its sum moves.
    for (std::size_t i = 12; i < font.size(); ++i) font[i] = static_cast<char>(font[i] ^ 0x5A);
    return font;
}

// Records what the entry asked of its front end, in order.
class RecordingFrontEnd : public EntryFrontEnd {
public:
    RecordingFrontEnd(fs::path windir, int dialog_result = 0, int command_line_result = 0)
        : windir_(std::move(windir)), dialog_result_(dialog_result), command_line_result_(command_line_result) {}
    void record_start_window() override { calls.push_back("start window"); }
    fs::path windows_directory() override { return windir_; }
    void show_message(std::string_view text) override { calls.push_back("message: " + std::string(text)); }
    void show_help() override { calls.push_back("help"); }
    int run_dialog() override {
        calls.push_back("dialog");
        return dialog_result_;
    }
    int run_command_line(const std::vector<std::string>& args) override {
        calls.push_back("command line: " + args.front());
        return command_line_result_;
    }
    int run_options(const std::vector<std::string>& args) override {
        calls.push_back("options: " + args.front());
        return command_line_result_;
    }
    std::vector<std::string> calls;

private:
    fs::path windir_;
    int dialog_result_, command_line_result_;
};

const std::regex FONT_ERROR("message: Error T[1-9A-F][0-9A-F]{0,3}");

TEST(StartupCheck, WhereTheFontIsAndWhatItHolds) {
    ASSERT_TRUE(fs::exists(SHIPPED_FONT)) << SHIPPED_FONT;
    const std::string good = read_file(SHIPPED_FONT);
    const std::string wrong = altered_font();
    struct Row {
        const char* name;
        const char* system;  // contents of SYSTEM/KAVIRON.TTF: "good", "wrong", "short", nullptr = absent
        const char* fonts;   // likewise for FONTS/KAVIRON.TTF
        const char* message;  // nullptr: passes; "Error T": any Error T value
    };
    const Row rows[] = {
        {"in SYSTEM", "good", nullptr, nullptr},
        {"only in FONTS", nullptr, "good", nullptr},
        {"SYSTEM is taken, FONTS not looked at", "good", "wrong", nullptr},
        {"SYSTEM is taken even when FONTS is right", "wrong", "good", "Error T"},
        {"missing", nullptr, nullptr, "Use Control Panel to Install KAVIRON.TTF"},
        {"wrong contents in SYSTEM", "wrong", nullptr, "Error T"},
        {"wrong contents in FONTS", nullptr, "wrong", "Error T"},
        {"too short", "short", nullptr, "Error T"},
    };
    auto contents = [&](const char* kind) {
        std::string k = kind;
        if (k == "good") return good;
        if (k == "wrong") return wrong;
        return good.substr(0, 64);  // the table directory, cut off before the tested data
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WindowsDir dir;
        if (row.system) dir.put_font("SYSTEM", contents(row.system));
        if (row.fonts) dir.put_font("FONTS", contents(row.fonts));
        RecordingFrontEnd fe(dir.path());
        const int result = startup_check(fe);
        if (row.message == nullptr) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(fe.calls.empty());
            continue;
        }
        EXPECT_NE(result, 0);
        ASSERT_EQ(fe.calls.size(), 1u);
        if (std::string(row.message) == "Error T") {
            EXPECT_TRUE(std::regex_match(fe.calls[0], FONT_ERROR)) << fe.calls[0];
            char hex[8];
            std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(result) & 0xFFFF);
            EXPECT_EQ(fe.calls[0], std::string("message: Error T") + hex);
        } else {
            EXPECT_EQ(fe.calls[0], std::string("message: ") + row.message);
            EXPECT_EQ(result, -1);
        }
    }
}

TEST(RunEntry, OrderAndExitCodes) {
    WindowsDir with_font;
    with_font.put_font("FONTS", read_file(SHIPPED_FONT));
    WindowsDir without_font;
    const std::string missing = "message: Use Control Panel to Install KAVIRON.TTF";
    struct Row {
        const char* name;
        const WindowsDir* dir;
        std::vector<std::string> args;
        int dialog_result, command_line_result;
        std::vector<std::string> calls;
        int exit_code;
    };
    const Row rows[] = {
        {"no arguments opens the dialog", &with_font, {}, 0, 0, {"start window", "dialog"}, 0},
        {"a dialog that cannot be shown", &with_font, {}, 2, 0, {"start window", "dialog"}, 2},
        {"arguments run the command line", &with_font, {"820", "a.txt"}, 0, 0, {"start window", "command line: 820"}, 0},
        {"a failed conversion", &with_font, {"820", "a.txt"}, 0, 1, {"start window", "command line: 820"}, 1},
        {"failed check, no arguments: help, exit 0", &without_font, {}, 0, 0, {"start window", missing, "help"}, 0},
        // Nothing was converted, so a script must not read success.
        {"failed check, arguments: help, exit 1", &without_font, {"820"}, 0, 0, {"start window", missing, "help"}, 1},
        // Options serve scripts and must answer --help without the font.
        {"options skip the check", &without_font, {"--help"}, 0, 0, {"options: --help"}, 0},
        {"options keep their exit code", &with_font, {"-f", "x"}, 0, 2, {"options: -f"}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingFrontEnd fe(row.dir->path(), row.dialog_result, row.command_line_result);
        EXPECT_EQ(run_entry(row.args, fe), row.exit_code);
        EXPECT_EQ(fe.calls, row.calls);
    }
}

// The real program, as a script or a desktop starts it.
class ProgramEntry : public ::testing::Test {
protected:
    testing::ProcessResult run(std::vector<std::string> args, const fs::path& windir, bool display) {
        args.insert(args.begin(), PROGRAM.string());
        std::map<std::string, std::optional<std::string>> env = {
            {"KAVIRON_WINDIR", windir.string()}, {"KAVIRON_CLIPBOARD", clipboard_.path().string()}};
        if (!display) {
            env["DISPLAY"] = std::nullopt;
            env["WAYLAND_DISPLAY"] = std::nullopt;
            env["QT_QPA_PLATFORM"] = std::nullopt;
        }
        return testing::run_process(args, env, work_.path().string());
    }
    WindowsDir clipboard_;
    WindowsDir work_;
};

TEST_F(ProgramEntry, FailedCheckOnTheCommandLine) {
    WindowsDir empty;
    testing::ProcessResult r = run({"820", "in.txt", "out.txt"}, empty.path(), false);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    // The message, then where the help is.
    EXPECT_TRUE(r.err.starts_with("kaviron: Use Control Panel to Install KAVIRON.TTF\nkaviron: help: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("kaviron-help.html\n")) << r.err;
    EXPECT_FALSE(fs::exists(work_.path() / "out.txt"));
}

TEST_F(ProgramEntry, HelpInTheCurrentDirectoryComesFirst) {
    WindowsDir empty;
    write_file(work_.path() / "KAVIRON.HLP", "<html>local help</html>");
    testing::ProcessResult r = run({"820"}, empty.path(), false);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "kaviron: Use Control Panel to Install KAVIRON.TTF\nkaviron: help: " +
                         (work_.path() / "KAVIRON.HLP").string() + "\n");
}

// Without a display the dialog cannot open (a build without the dialog says so too).
bool says_no_dialog(const std::string& err) {
    return err.starts_with("kaviron: cannot open the dialog: no display") ||
           err.starts_with("kaviron: this build has no dialog");
}

TEST_F(ProgramEntry, NoArgumentsWithoutDisplay) {
    WindowsDir dir;
    dir.put_font("SYSTEM", read_file(SHIPPED_FONT));
    testing::ProcessResult r = run({}, dir.path(), false);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(says_no_dialog(r.err)) << r.err;

    // A display that names no server counts as none.
    r = testing::run_process({PROGRAM.string()}, {{"KAVIRON_WINDIR", dir.path().string()},
                                                  {"DISPLAY", ":7391"},
                                                  {"WAYLAND_DISPLAY", std::nullopt},
                                                  {"QT_QPA_PLATFORM", std::nullopt}});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(says_no_dialog(r.err)) << r.err;

    // The check still runs first, and its failure ends the run with 0.
    WindowsDir empty;
    r = run({}, empty.path(), false);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.err.starts_with("kaviron: Use Control Panel to Install KAVIRON.TTF\n")) << r.err;
    EXPECT_EQ(r.err.find("dialog"), std::string::npos) << r.err;
}

TEST_F(ProgramEntry, PassedCheckRunsTheConversion) {
    WindowsDir dir;
    dir.put_font("FONTS", read_file(SHIPPED_FONT));
    write_file(clipboard_.path() / "CF_TEXT", "vaNakkam");
    testing::ProcessResult r = run({"820"}, dir.path(), false);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(clipboard_.path() / "CF_TEXT"), "\xAE\xA6\xA1\xDC\xA1\xAA\xDB");
}

}  // namespace
}  // namespace kaviron
