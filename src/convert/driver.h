// The program's run from banner to "Done.": one conversion, start to end.
#pragma once

#include "convert/status_code.h"

// Runs the converter on the process arguments; returns 0 on success and leaves the process
// through exitWithErrors on any failure.
int runTarnwick(int argc, const char* const* argv);

// Prints "Exiting with errors." and ends the process with `status`.
[[noreturn]] void exitWithErrors(StatusCode status);
