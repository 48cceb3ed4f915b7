// The program entry: no arguments opens the dialog; otherwise one
// conversion from the command line.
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
