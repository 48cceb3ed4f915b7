#include "app/entry.h"

#include <optional>

#include "app/cli_host.h"
#include "app/command_line.h"
#include "app/font_check.h"
#include "app/places.h"

namespace kaviron {

EntryMode entry_mode(const std::vector<std::string>& args) {
    return args.empty() ? EntryMode::Dialog : EntryMode::CommandLine;
}

int startup_check(EntryFrontEnd& front_end) {
    const int result = check_font(front_end.windows_directory());
    if (result != FONT_CHECK_PASSED) front_end.show_message(font_check_message(result));
    return result;
}

int run_entry(const std::vector<std::string>& args, EntryFrontEnd& front_end) {
    front_end.record_start_window();
    const EntryMode mode = entry_mode(args);
    if (startup_check(front_end) != 0) {
        front_end.show_help();
        // A command line asked for a conversion that did not happen.
        return mode == EntryMode::Dialog ? 0 : 1;
    }
    switch (mode) {
        case EntryMode::Dialog:
            return front_end.run_dialog();
        case EntryMode::CommandLine:
            return front_end.run_command_line(args);
    }
    return 2;
}

std::filesystem::path CommandLineFrontEnd::windows_directory() { return kaviron::windows_directory(); }

void CommandLineFrontEnd::show_message(std::string_view text) { print_error(text); }

void CommandLineFrontEnd::show_help() {
    if (std::optional<std::filesystem::path> help = find_help_file(help_file_candidates())) {
        print_error("help: " + help->string());
        return;
    }
    std::string_view text = INSTALL_INSTRUCTIONS;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        print_error(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

int CommandLineFrontEnd::run_dialog() {
    print_error("this build has no dialog; give a conversion on the command line, e.g. kaviron 820 in.txt out.txt");
    return 2;
}

int CommandLineFrontEnd::run_command_line(const std::vector<std::string>& args) {
    CliHost host;
    return kaviron::run_command_line(parse_command_line(args), host);
}

}  // namespace kaviron
