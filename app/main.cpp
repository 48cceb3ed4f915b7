// The program entry: no arguments opens the dialog; a first argument that
// starts with "-" is today's command line; anything else is the
// three-character command line.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/cli_host.h"
#include "app/command_line.h"
#include "app/options.h"
#include "app/signals.h"

namespace {

int print_help() {
    std::string text = kaviron::usage_text() +
                       "\nConverts Tamil text between formats. No FILE or \"-\" reads standard input; no -o writes\n"
                       "standard output. With -d DIR each FILE is converted into DIR, N at a time (-j N).\n"
                       "\nFormats (--list-formats):\n";
    for (const kaviron::FormatName& f : kaviron::format_names()) {
        text += "  " + std::string(f.name) + std::string(12 - std::string(f.name).size(), ' ') + f.description + "\n";
    }
    text +=
        "\nExit codes: 0 all converted, 1 a conversion failed, 2 usage error.\n"
        "Clipboard: KAVIRON_CLIPBOARD=DIR uses a directory as the clipboard.\n";
    std::fputs(text.c_str(), stdout);
    return 0;
}

int run_modern(const std::vector<std::string>& words) {
    using namespace kaviron;
    std::string error;
    std::optional<Options> options = parse_options(words, error);
    if (!options) {
        print_error(error);
        std::fputs("Try 'kaviron --help'.\n", stderr);
        return 2;
    }
    switch (options->action) {
        case Options::Action::Help:
            return print_help();
        case Options::Action::Version:
            std::puts("kaviron " KAVIRON_VERSION);
            return 0;
        case Options::Action::ListFormats:
            for (const FormatName& f : format_names()) std::printf("%-12s %d  %s\n", f.name, f.code, f.description);
            return 0;
        case Options::Action::Convert:
            break;
    }
    return run_options(*options);
}

// Text that never reached standard output must not pass for success; a
// reader that went away wanted nothing more, as for converted text.
int close_standard_output(int code) {
    if (std::fflush(stdout) != 0 && errno != EPIPE && code == 0) {
        kaviron::print_error(std::string("cannot write standard output: ") + std::strerror(errno));
        return 1;
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kaviron;
    install_cleanup_handlers();
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows up as EPIPE and ends the run quietly
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        print_error("this build has no dialog; give a conversion on the command line, e.g. kaviron 820 in.txt out.txt");
        return 2;
    }
    if (!words[0].empty() && words[0][0] == '-') return close_standard_output(run_modern(words));
    CliHost host;
    return run_command_line(parse_command_line(words), host);
}
