// tarnwick-prepare: turns a picture of any common kind and size into the 16-colour BMP that
// tarnwick converts exactly.
#pragma once

#include "cli/exit_status.h"

// The whole program on the process arguments; returns the exit status.
int runPrepare(int argc, const char* const* argv);
