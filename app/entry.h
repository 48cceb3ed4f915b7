#pragma once
// The program entry: record the start window, run the start-up check, then
// the dialog (no arguments) or one command-line conversion.  What differs
// between a desktop run and a terminal run (how messages, help and the
// dialog appear) lives behind EntryFrontEnd.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kaviron {

// How the arguments ask the program to run: no arguments, the dialog; a
// first argument starting with "-", today's options; otherwise the
// three-character command line.  New grammars add a mode here and a branch
// in run_entry.
enum class EntryMode { Dialog, CommandLine, Options };
EntryMode entry_mode(const std::vector<std::string>& args);

class EntryFrontEnd {
public:
    virtual ~EntryFrontEnd() = default;
    virtual void record_start_window() {}
    // Holds SYSTEM/ and FONTS/ with KAVIRON.TTF.
    virtual std::filesystem::path windows_directory() = 0;
    virtual void show_message(std::string_view text) = 0;
    virtual void show_help() = 0;
    // 0 once the dialog was closed, 2 when it cannot be shown.
    virtual int run_dialog() = 0;
    // 0 converted, 1 not.
    virtual int run_command_line(const std::vector<std::string>& args) = 0;
    // Today's options (--help, -f/-t, -d/-j ...); their exit codes.
    virtual int run_options(const std::vector<std::string>& args) = 0;
};

// 0 when the program may run; otherwise the font check's result, after its
// message was shown.
int startup_check(EntryFrontEnd& front_end);

// The program's exit code.  Options run without the start-up check: they
// serve scripts, and --help must work where the font is missing.
int run_entry(const std::vector<std::string>& args, EntryFrontEnd& front_end);

// The terminal's front end: messages on stderr, help as a pointer to the
// help file (or the installation instructions), no dialog.
class CommandLineFrontEnd : public EntryFrontEnd {
public:
    std::filesystem::path windows_directory() override;
    void show_message(std::string_view text) override;
    void show_help() override;
    int run_dialog() override;
    int run_command_line(const std::vector<std::string>& args) override;
    int run_options(const std::vector<std::string>& args) override;
};

// Today's command line: parses the options and runs them; the exit code.
int run_options_command_line(const std::vector<std::string>& args);

}  // namespace kaviron
