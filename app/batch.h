#pragma once
// Runs the conversions that the options ask for: one input to one output,
// or several files into a directory, several at a time.
#include "app/options.h"

namespace kaviron {

// The exit code: 0 all converted, 1 any conversion failed.
int run_options(const Options& options);

}  // namespace kaviron
