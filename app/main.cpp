// The program entry: no arguments opens the dialog; otherwise one
// conversion from the command line.
#include <string>
#include <vector>

#include "app/cli_host.h"
#include "app/command_line.h"
#include "app/signals.h"

int main(int argc, char** argv) {
    using namespace kaviron;
    install_cleanup_handlers();
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        print_error("this build has no dialog; give a conversion on the command line, e.g. kaviron 820 in.txt out.txt");
        return 2;
    }
    CliHost host;
    return run_command_line(parse_command_line(words), host);
}
