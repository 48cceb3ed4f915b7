/*
 * Sends each message to stderr as one line prefixed with "kaviron: ", and builds the command-line
 * clipboard once, at construction, keeping the reason when none is available.
 */
#include "app/cli_host.h"

#include <cstdio>
#include <string>

#include "app/desktop_clipboard.h"

namespace kaviron {

void print_error(std::string_view text) {
    // The whole line is built first so it goes out in a single fwrite.
    std::string line = "kaviron: " + std::string(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

CliHost::CliHost() : clipboard_(make_command_line_clipboard(why_no_clipboard_)) {}

Clipboard* CliHost::clipboard() {
    // The reason is printed only on the first request, however often clipboard() is called.
    if (!clipboard_ && !explained_) {
        explained_ = true;
        print_error(why_no_clipboard_);
    }
    return clipboard_.get();
}

void CliHost::show_message(std::string_view text) { print_error(text); }
void CliHost::report_error(std::string_view text) { print_error(text); }

}  // namespace kaviron
