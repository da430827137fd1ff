// What a commit of outputs has under way, and its undoing when it fails or is interrupted.
#pragma once

#include <string>
#include <vector>

// One output on its way into place: what a failed or interrupted commit has to undo.
struct PendingOutput {
  enum Stage {
    kNothing,      // no file of ours exists yet
    kWritten,      // our temporary exists
    kAsideLinked,  // ... and the old target has a second name, `backup`
    kAsideMoved,   // ... and the old target was moved to `backup`
    kInPlace,      // the temporary is the target; the old file, if any, is `backup`
    kDone,         // nothing left to undo
  };
  std::string temporary;
  std::string target;
  std::string backup;
  bool hadOld = false;
  Stage stage = kNothing;
};

struct CommitState {
  std::vector<PendingOutput> outputs;
  bool committed = false;      // every output in place: only backups are left to drop
  std::string journalName;     // the commit's journal (commit_journal.h), once it exists
  int journalDescriptor = -1;  // while the journal is open
  bool ready = false;          // the journal says the renames go ahead
};

// Puts things back as they were before the commit began, or once committed only drops the
// backups; then removes the journal, unless an old file could not be restored, so that the next
// run tries again. Once the journal says the renames go ahead, the rollback is recorded first, so
// that a run killed meanwhile is rolled back too rather than finished. Safe inside a signal
// handler; returns false when an old file could not be restored.
bool undoCommit(const CommitState& state);

// Undoes the commit under way, if any, as an interrupt would: for a process about to end.
void abandonCommitInProgress();

// While it lives, SIGINT, SIGTERM and SIGHUP (Ctrl-C, Ctrl-Break and closing the console on
// Windows) first undo `state` and then end the process as they would have; and a file-size limit
// makes a write fail with "File too large" instead of ending the process.
class InterruptCleanup {
 public:
  explicit InterruptCleanup(const CommitState& state);
  ~InterruptCleanup();
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;
};

// Holds interrupts back while it lives, so that the cleanup never meets a step half done and
// the state it reads is consistent. Change a CommitState only under a hold.
class InterruptHold {
 public:
  InterruptHold();
  ~InterruptHold();
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;
};
