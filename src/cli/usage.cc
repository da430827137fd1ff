#include "cli/usage.h"

#include <cstdio>

#include "cli/exit_status.h"
#include "tarnwick_version.h"

int usageError(const char* program, const std::string& why) {
  std::fprintf(stderr, "Error: %s; %s --help tells the usage.\n", why.c_str(), program);
  return exit_status::kUsageError;
}

void printVersion(const char* program) {
  std::printf("%s %s\n", program, kTarnwickVersion);
}
