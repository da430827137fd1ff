#include "platform/file_fault_injection.h"

#include <cerrno>

namespace {

// The armed faults; `nth` counts down to 0, where the fault fires.
std::vector<FileFault> gFaults;

}  // namespace

void injectFileFaults(const std::vector<FileFault>& faults) {
  gFaults = faults;
}

bool fileFaultPending() {
  for (const FileFault& fault : gFaults) {
    if (fault.nth > 0 && !fault.onward) return true;
  }
  return false;
}

FileFaultAction fileFaultAt(FileStep step) {
  for (FileFault& fault : gFaults) {
    if (fault.step != step) continue;
    const bool fires = fault.nth > 0 ? --fault.nth == 0 : fault.onward && fault.nth == 0;
    if (!fires) continue;
    if (!fault.onward) fault.nth = -1;
    if (fault.error != 0) {
      errno = fault.error;
      return {FileFaultAction::kFail, 0};
    }
    if (fault.signal != 0) return {FileFaultAction::kRaise, fault.signal};
    break;
  }
  // The tests look at what a run leaves to the system, not at what reaches the disk; a sync
  // costs milliseconds, and they commit thousands of times.
  return {step == FileStep::kSync ? FileFaultAction::kSkip : FileFaultAction::kNone, 0};
}
