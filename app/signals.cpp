/*
 * Removes pending output files on an interrupt or termination signal, then lets that signal end
 * the process as usual.
 */
#include "app/signals.h"

#include <csignal>

#include "conversion/output_file.h"

namespace kaviron {
namespace {

extern "C" void on_fatal_signal(int sig) {
    remove_pending_outputs();
    // Restores the default action first, so the re-raise below ends the process instead of
    // re-entering this handler.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

void install_cleanup_handlers() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, on_fatal_signal);
}

}  // namespace kaviron
