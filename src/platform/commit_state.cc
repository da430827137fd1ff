// Undoing a commit: the same on every system, through the signal-safe primitives.
#include "platform/commit_state.h"

#include "platform/platform_internal.h"

using namespace platform_internal;

namespace {

bool dropJournal(const CommitState& state, bool restored) {
  if (restored && !state.journalName.empty()) rawRemove(state.journalName.c_str());
  return restored;
}

}  // namespace

bool undoCommit(const CommitState& state) {
  bool restored = true;
  if (state.committed) {
    for (const PendingOutput& output : state.outputs) {
      if (output.stage == PendingOutput::kInPlace && output.hadOld)
        rawRemove(output.backup.c_str());
    }
    return dropJournal(state, true);
  }
  if (state.ready && state.journalDescriptor >= 0) {
    rawAppend(state.journalDescriptor, "rollback\n");
  }
  for (std::size_t k = state.outputs.size(); k-- > 0;) {
    const PendingOutput& output = state.outputs[k];
    switch (output.stage) {
      case PendingOutput::kNothing:
      case PendingOutput::kDone:
        break;
      case PendingOutput::kWritten:
        rawRemove(output.temporary.c_str());
        break;
      case PendingOutput::kAsideLinked:
        rawRemove(output.backup.c_str());
        rawRemove(output.temporary.c_str());
        break;
      case PendingOutput::kAsideMoved:
        restored = rawRename(output.backup.c_str(), output.target.c_str()) && restored;
        rawRemove(output.temporary.c_str());
        break;
      case PendingOutput::kInPlace:
        if (output.hadOld) {
          restored = rawRename(output.backup.c_str(), output.target.c_str()) && restored;
        } else {
          rawRemove(output.target.c_str());
        }
        break;
    }
  }
  return dropJournal(state, restored);
}

void abandonCommitInProgress() {
  if (gState == nullptr) return;
  const InterruptHold hold;
  undoCommit(*gState);
  if (gHeldLock != nullptr) rawRemove(gHeldLock);
}
