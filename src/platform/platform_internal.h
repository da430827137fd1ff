// What the system-specific files share with the common steps: the tests' fault seam as the steps
// see it, the commit being guarded, and removal and renaming safe inside a signal handler.
#pragma once

#include <cstdint>
#include <string>

#include "platform/commit_state.h"
#include "platform/file_faults.h"

namespace platform_internal {

enum class Fault { kNone, kFail, kRaise, kSkip };

// Whether the tests have made this call of `step` fail (errno set) or be interrupted.
Fault faultAt(FileStep step);
// Raises the signal a fault armed, once its step has acted.
void raiseIfDue(Fault fault);

// The cleanup the interrupt handlers run; set only while an InterruptCleanup lives.
extern const CommitState* gState;
// Nesting depth of InterruptHold.
extern int gHoldDepth;

// The name of the directory lock this process holds, removed by the interrupt cleanup; nullptr
// when none. Set and cleared only under an InterruptHold.
extern const char* gHeldLock;

// Plain removal, renaming and writing for undoCommit: safe in a signal handler.
bool rawRemove(const char* name);
bool rawRename(const char* from, const char* to);
bool rawAppend(int descriptor, const char* text);

enum class LockAttempt { kHeld, kBusy, kFailed };

// One try at the lock file `name`, under an InterruptHold: kHeld with `handle` set, kBusy when
// another run holds it, kFailed with `why` (naming the lock) when it cannot be had at all.
// `attempt` counts the tries, from 0.
LockAttempt tryLock(const std::string& name, std::intptr_t& handle, std::string& why, int attempt);

}  // namespace platform_internal
