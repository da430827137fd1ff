// The journal of a commit under way: a small file beside the directory's lock that names every
// file the commit makes before it makes it, so that the next run can finish or undo the commit of
// a run killed outright (which no handler sees) and remove what it left.
//
// A text file of one record a line; a name is written with '%', ' ' and the line end as %25, %20
// and %0A, and starts with L for a name in the journal's own directory (the bare name follows,
// so that a run elsewhere finds it) or P for any other path (made absolute):
//   tarnwick-journal 1
//   temporary NAME TARGET   the temporary NAME will become TARGET
//   aside NAME TARGET       the old TARGET gets the second name NAME
//   moved NAME TARGET       the old TARGET is moved to NAME, a placeholder of ours until then
//   void NAME               NAME, recorded above, turned out to be someone else's file
//   ready                   every temporary is complete: the renames go ahead
//   rollback                the renames are being undone
// A record is written before its step, so a name recorded may not exist yet. Without `ready`, or
// with `rollback`, recovery puts the old files back; with `ready` alone it finishes the renames.
// A last line cut short (by a power loss) is ignored.
#pragma once

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

// The journal that goes with the lock file `lockName`.
std::string journalFileName(const std::string& lockName);

// Writes the records of one commit. Each record reaches the system before the call returns.
class CommitJournal {
 public:
  CommitJournal() = default;
  ~CommitJournal() { close(); }
  CommitJournal(const CommitJournal&) = delete;
  CommitJournal& operator=(const CommitJournal&) = delete;

  // Creates the journal `name`, which must not exist yet.
  std::error_code open(const std::string& name);
  std::error_code temporary(const std::string& name, const std::string& target);
  std::error_code aside(const std::string& name, const std::string& target, bool moved);
  std::error_code voided(const std::string& name);
  // Records `ready` and sends it, the journal's name and those in `directories` to the disk.
  std::error_code ready(const std::vector<std::string>& directories);
  // Closes the file without removing it.
  void close();
  int descriptor() const;

 private:
  std::error_code record(const std::string& text);
  std::string encode(const std::string& name) const;

  std::FILE* file_ = nullptr;
  std::string directory_;  // the journal's directory prefix, "" for the current one
};

// Finishes or undoes the commit that the journal `name` records, removes every temporary and
// backup it names, and then the journal. "" when there was no journal or it is gone; otherwise
// why not, with the journal kept for another try: a file could not be put back or in place, or
// the journal is not this user's own to follow (see whyNotOwnFile). Call it only while holding
// the directory's lock.
[[nodiscard]] std::string recoverCommit(const std::string& name);
