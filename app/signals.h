#pragma once

namespace kaviron {

// On SIGINT, SIGTERM or SIGHUP: remove the temporary output files, then die
// of the same signal, so an interrupted run leaves nothing behind.
void install_cleanup_handlers();

}  // namespace kaviron
