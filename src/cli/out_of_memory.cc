#include "cli/out_of_memory.h"

#include <cstdio>
#include <cstdlib>

#include "platform/output_files.h"
#include "cli/exit_status.h"

// std::_Exit, as another thread may still be running and must not see the statics destroyed
// under it; nothing waits in standard output before the end.
void reportOutOfMemory() {
  abandonOutputFiles();
  std::fprintf(stderr, "Error: Ran out of memory!\n");
  std::_Exit(exit_status::kOutOfMemory);
}
