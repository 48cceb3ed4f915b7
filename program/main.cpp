// The program entry: no arguments opens the dialog; a first argument that
// starts with "-" is today's command line; anything else is the
// three-character command line.
#include <csignal>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/signals.h"
#ifdef KAVIRON_WITH_UI
#include "ui/dialog_front_end.h"
#endif

int main(int argc, char** argv) {
    using namespace kaviron;
    install_cleanup_handlers();
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows up as EPIPE and ends the run quietly
    const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef KAVIRON_WITH_UI
    if (entry_mode(args) == EntryMode::Dialog) {
        DialogFrontEnd front_end(argc, argv);
        return run_entry(args, front_end);
    }
#endif
    CommandLineFrontEnd front_end;
    return run_entry(args, front_end);
}
