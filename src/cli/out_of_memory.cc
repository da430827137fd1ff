#include "cli/out_of_memory.h"

#include <cstdio>
#include <cstdlib>

#include "cli/exit_status.h"
#include "convert/status_code.h"
#include "platform/output_files.h"

// std::_Exit, as another thread may still be running and must not see the statics destroyed
// under it; nothing waits in standard output before the end. Printed from a literal table, as
// nothing can be allocated here.
void reportOutOfMemory() {
  abandonOutputFiles();
  std::fprintf(stderr, "Error: %s\n", statusMessage(status::kOutOfMemory));
  std::_Exit(exit_status::kOutOfMemory);
}
