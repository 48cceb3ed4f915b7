#include "app/cli_host.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/directory_clipboard.h"

namespace kaviron {

void print_error(std::string_view text) {
    std::string line = "kaviron: " + std::string(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

CliHost::CliHost() {
    if (const char* dir = std::getenv("KAVIRON_CLIPBOARD"); dir != nullptr && *dir != '\0') {
        clipboard_ = std::make_unique<DirectoryClipboard>(dir);
    }
}

Clipboard* CliHost::clipboard() {
    if (!clipboard_ && !explained_) {
        explained_ = true;
        print_error("no clipboard available: set KAVIRON_CLIPBOARD to a directory");
    }
    return clipboard_.get();
}

void CliHost::show_message(std::string_view text) { print_error(text); }
void CliHost::report_error(std::string_view text) { print_error(text); }

}  // namespace kaviron
