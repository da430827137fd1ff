// What the system-specific files share with the common steps: the tests' fault seam as the steps
// see it, the commit being guarded, and removal and renaming safe inside a signal handler.
#pragma once

#include "platform/commit_state.h"
#include "platform/file_faults.h"

namespace platform_internal {

enum class Fault { kNone, kFail, kRaise };

// Whether the tests have made this call of `step` fail (errno set) or be interrupted.
Fault faultAt(FileStep step);
// Raises the signal a fault armed, once its step has acted.
void raiseIfDue(Fault fault);

// The cleanup the interrupt handlers run; set only while an InterruptCleanup lives.
extern const CommitState* gState;
// Nesting depth of InterruptHold.
extern int gHoldDepth;

// Plain removal and renaming for undoCommit: safe in a signal handler.
bool rawRemove(const char* name);
bool rawRename(const char* from, const char* to);

}  // namespace platform_internal
