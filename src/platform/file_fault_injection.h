// Tests only: file steps made to fail, or to be interrupted, on cue.
#pragma once

#include <vector>

#include "platform/file_faults.h"

struct FileFault {
  FileStep step = FileStep::kCreate;
  int nth = 0;          // the nth later call of `step` (1 for the next); 0 for none
  int error = 0;        // that call fails with this errno value without acting, when nonzero
  int signal = 0;       // or it acts and then raises this signal, when nonzero (POSIX only)
  bool onward = false;  // and so does every later call of `step`
};

// Arms these faults, replacing any earlier ones.
void injectFileFaults(const std::vector<FileFault>& faults);
// Whether an armed fault that fires once has not been reached yet.
bool fileFaultPending();
