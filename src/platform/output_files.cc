#include "platform/output_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/commit_journal.h"
#include "platform/commit_state.h"
#include "platform/directory_lock.h"
#include "platform/file_handle.h"
#include "platform/platform_files.h"

namespace fs = std::filesystem;

namespace {

// Collisions are settled by the exclusive create; the name only has to vary between attempts.
constexpr int kNameAttempts = 100;
// As many links as the system itself follows before it gives up.
constexpr int kMaxLinks = 40;

std::uint64_t nextTemporaryNumber() {
  static std::uint64_t state = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  // splitmix64: cheap, and spreads a clock reading over all the digits.
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A short name of its own beside `finalName`, not the final name with a suffix, so that it fits
// wherever the final name does.
std::string temporaryName(const std::string& finalName) {
  return directoryPrefix(finalName) + ".tarnwick-" +
         std::to_string(nextTemporaryNumber() % 1000000000000ull) + ".tmp";
}

void report(const std::string& name, const std::string& reason) {
  std::fprintf(stderr, "Error writing output file %s: %s\n", name.c_str(), reason.c_str());
}

constexpr const char* kPlantedLink =
    "another user's symbolic link in a shared directory (such as /tmp) is not followed";

bool exists(const std::string& name) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(name, ignored));
}

// Whatever a name held by someone else may be, trying another is the answer.
bool nameTaken(const std::error_code& error, const std::string& name) {
  return error == std::errc::file_exists || exists(name);
}

enum class TargetKind { kMissing, kRegular, kDirectory, kOther };

TargetKind targetKind(const std::string& target) {
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  // Anything that keeps us from looking shows again, with its reason, when the file is created.
  if (error || !fs::exists(status)) return TargetKind::kMissing;
  if (fs::is_regular_file(status)) return TargetKind::kRegular;
  if (fs::is_directory(status)) return TargetKind::kDirectory;
  return TargetKind::kOther;
}

// The file that opening `name` for writing would reach: symbolic links at its end followed, so
// that the link stays and its target is replaced, even a target that does not exist yet; but
// only links the system itself would follow. The name stays as given unless it is a link (on
// Windows a path's narrow string is not always the narrow name it was made from), or reaches a
// device, pipe or terminal, which is opened as named for the system to follow the links: the
// link behind /dev/stdout to a pipe names no path.
std::string resolveTarget(const std::string& name, std::string& target) {
  const bool direct = targetKind(name) == TargetKind::kOther;
  std::string walked = name;
  for (int links = 0;; ++links) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(walked, error))) break;
    if (links == kMaxLinks) {
      return std::make_error_code(std::errc::too_many_symbolic_link_levels).message();
    }
    if (!linkFollowable(walked.c_str())) return kPlantedLink;
    const fs::path next = fs::read_symlink(walked, error);
    if (error) return error.message();
    walked = (next.is_absolute() ? next : fs::path(walked).parent_path() / next).string();
    if (direct && !exists(walked)) break;
  }
  target = direct ? name : walked;
  return {};
}

// Creates a fresh temporary beside `finalName`, each name announced before it is taken and
// voided when someone else's file has it; nullptr with `error` set on failure.
template <typename Announce, typename Void>
std::FILE* createTemporary(const std::string& finalName, std::string& tempName,
                           std::error_code& error, Announce announce, Void voided) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = temporaryName(finalName);
    if ((error = announce(candidate))) return nullptr;
    errno = 0;
    if (std::FILE* file = openNewFile(candidate.c_str())) {
      tempName = std::move(candidate);  // no allocation, so the file cannot be lost track of
      return file;
    }
    error = lastSystemError();
    const bool taken = nameTaken(error, candidate);
    if (const std::error_code voidError = voided(candidate)) error = voidError;
    if (!taken) return nullptr;
  }
  error = std::make_error_code(std::errc::file_exists);
  return nullptr;
}

std::error_code writeSyncAndClose(std::FILE* file, const std::vector<std::uint8_t>& bytes) {
  std::error_code error = writeToFile(file, bytes.data(), bytes.size());
  if (!error) error = syncFile(file);
  const std::error_code closed = closeFile(file);
  return error ? error : closed;
}

// The steps of one commit. Whatever is not finished is undone by the destructor, so that an
// exception leaves nothing behind either.
class Commit {
 public:
  explicit Commit(const std::vector<OutputFile>& files) : files_(files) {}
  ~Commit() {
    if (!finished_) rollBack();
  }
  Commit(const Commit&) = delete;
  Commit& operator=(const Commit&) = delete;

  bool run() {
    if (!examineTargets()) return false;
    interrupts_.emplace(state_);
    // Written while they have no name, so that a run killed meanwhile (which no handler sees),
    // even while it waits for the lock, leaves nothing behind.
    for (std::size_t k = 0; k < files_.size(); ++k) {
      if (kinds_[k] != TargetKind::kOther && !writeUnnamedFirst(k)) return false;
    }
    for (std::size_t k = 0; k < files_.size(); ++k) {
      if (kinds_[k] == TargetKind::kOther && !writeDirectly(k)) return false;
    }
    const std::size_t first = firstToPlace();
    if (first != files_.size()) {
      // Every name a run takes from here on is in its journal before it is taken.
      if (!lock(first) || !recover(first) || !openJournal(first) || !nameTemporaries() ||
          !recordReady(first) || !putInPlace()) {
        return false;
      }
    }
    finish();
    return true;
  }

 private:
  bool fail(std::size_t k, const std::string& reason) {
    report(files_[k].name, reason);
    return false;
  }
  bool fail(std::size_t k, const std::error_code& error) { return fail(k, error.message()); }

  // Everything that can be found wrong before a file is touched.
  bool examineTargets() {
    state_.outputs.resize(files_.size());
    kinds_.resize(files_.size());
    unnamed_.resize(files_.size());
    for (std::size_t k = 0; k < files_.size(); ++k) {
      PendingOutput& output = state_.outputs[k];
      if (const std::string why = resolveTarget(files_[k].name, output.target); !why.empty()) {
        return fail(k, why);
      }
      kinds_[k] = targetKind(output.target);
      // A rename cannot put a file over a directory; finding that first keeps the set whole.
      if (kinds_[k] == TargetKind::kDirectory) {
        return fail(k, std::make_error_code(std::errc::is_a_directory));
      }
      if (kinds_[k] == TargetKind::kRegular) {
        if (const std::error_code error = checkReplaceable(output.target.c_str())) {
          return fail(k, error);
        }
      }
    }
    return true;
  }

  std::size_t firstToPlace() const {
    for (std::size_t k = 0; k < files_.size(); ++k) {
      if (kinds_[k] != TargetKind::kOther) return k;
    }
    return files_.size();
  }

  // A complete unnamed temporary, or where the system offers none, nothing yet.
  bool writeUnnamedFirst(std::size_t k) {
    const InterruptHold hold;
    return writeUnnamed(k) != Written::kFailed;
  }

  std::error_code announceTemporary(std::size_t k, const std::string& name) {
    return journal_.temporary(name, state_.outputs[k].target);
  }

  bool writeNamed(std::size_t k) {
    const InterruptHold hold;
    PendingOutput& output = state_.outputs[k];
    std::error_code error;
    std::FILE* file = createTemporary(
        output.target, output.temporary, error,
        [&](const std::string& name) { return announceTemporary(k, name); },
        [&](const std::string& name) { return journal_.voided(name); });
    if (file == nullptr) return fail(k, error);
    output.stage = PendingOutput::kWritten;
    if (kinds_[k] == TargetKind::kRegular) {
      copyPermissions(output.target.c_str(), output.temporary.c_str());
    }
    if ((error = writeSyncAndClose(file, files_[k].bytes))) return fail(k, error);
    return true;
  }

  enum class Written { kDone, kFailed, kNotHere };

  // kNotHere where the system offers no unnamed files.
  Written writeUnnamed(std::size_t k) {
    const PendingOutput& output = state_.outputs[k];
    bool unsupported = false;
    errno = 0;
    std::FILE* file = openUnnamedFile(directoryPrefix(output.target), unsupported);
    if (file == nullptr) {
      if (unsupported) return Written::kNotHere;
      fail(k, lastSystemError());
      return Written::kFailed;
    }
    if (kinds_[k] == TargetKind::kRegular) copyPermissions(output.target.c_str(), file);
    std::error_code error = writeToFile(file, files_[k].bytes.data(), files_[k].bytes.size());
    // A full disk shows now, not when the file is named.
    if (!error) error = syncFile(file);
    if (error) {
      closeFile(file);
      fail(k, error);
      return Written::kFailed;
    }
    unnamed_[k].reset(file);
    return Written::kDone;
  }

  // Names the unnamed temporaries and writes the others; one that cannot be named is written
  // again the named way.
  bool nameTemporaries() {
    for (std::size_t k = 0; k < files_.size(); ++k) {
      if (kinds_[k] == TargetKind::kOther) continue;
      if (!unnamed_[k]) {
        if (!writeNamed(k)) return false;
        continue;
      }
      const InterruptHold hold;
      PendingOutput& output = state_.outputs[k];
      std::FILE* file = unnamed_[k].get();
      std::error_code error;
      for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = temporaryName(output.target);
        if ((error = announceTemporary(k, candidate))) return fail(k, error);
        error = nameUnnamedFile(file, candidate.c_str());
        if (!error) {
          output.temporary = std::move(candidate);
          output.stage = PendingOutput::kWritten;
          break;
        }
        const bool taken = nameTaken(error, candidate);
        if (const std::error_code voidError = journal_.voided(candidate)) {
          return fail(k, voidError);
        }
        if (!taken) break;
      }
      if (output.stage != PendingOutput::kWritten) {
        unnamed_[k].reset();
        if (!writeNamed(k)) return false;
        continue;
      }
      if ((error = closeFile(unnamed_[k].release()))) return fail(k, error);
    }
    return true;
  }

  // A device, FIFO or terminal cannot be replaced; it takes the bytes as a plain write gives them.
  bool writeDirectly(std::size_t k) {
    errno = 0;
    std::FILE* file = openExistingFile(state_.outputs[k].target.c_str());
    if (file == nullptr) return fail(k, lastSystemError());
    const std::error_code written =
        writeToFile(file, files_[k].bytes.data(), files_[k].bytes.size());
    const std::error_code closed = closeFile(file);
    if (written || closed) return fail(k, written ? written : closed);
    state_.outputs[k].stage = PendingOutput::kDone;
    return true;
  }

  bool lock(std::size_t k) {
    const std::string name = lockFileName(directoryPrefix(state_.outputs[k].target));
    if (const std::string why = lock_.acquire(name); !why.empty()) return fail(k, why);
    return true;
  }

  // What a run killed outright left here is put in order before anything else.
  bool recover(std::size_t k) {
    const InterruptHold hold;
    const std::string why = recoverCommit(journalFileName(lock_.name()));
    return why.empty() || fail(k, why);
  }

  bool openJournal(std::size_t k) {
    const InterruptHold hold;
    const std::string name = journalFileName(lock_.name());
    if (const std::error_code error = journal_.open(name)) {
      return fail(k, "the journal " + name + ": " + error.message());
    }
    state_.journalName = name;
    state_.journalDescriptor = journal_.descriptor();
    return true;
  }

  bool recordReady(std::size_t k) {
    const InterruptHold hold;
    std::vector<std::string> directories;
    for (const PendingOutput& output : state_.outputs) {
      if (output.stage != PendingOutput::kWritten) continue;
      for (const std::string* name : {&output.temporary, &output.target}) {
        const std::string directory = directoryPrefix(*name);
        if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
          directories.push_back(directory);
        }
      }
    }
    // Set first: a rollback is recorded whether or not the record made it.
    state_.ready = true;
    if (const std::error_code error = journal_.ready(directories)) return fail(k, error);
    return true;
  }

  bool putInPlace() {
    std::vector<std::size_t> renames;
    for (std::size_t k = 0; k < files_.size(); ++k) {
      if (state_.outputs[k].stage == PendingOutput::kWritten) renames.push_back(k);
    }
    // One rename is all or nothing by itself; a set needs its old files kept aside.
    const bool keepOld = renames.size() > 1;
    for (const std::size_t k : renames) {
      const InterruptHold hold;
      PendingOutput& output = state_.outputs[k];
      if (keepOld && kinds_[k] == TargetKind::kRegular && !keepAside(k)) return false;
      if (const std::error_code error =
              renameReplacing(output.temporary.c_str(), output.target.c_str())) {
        return fail(k, error);
      }
      output.stage = PendingOutput::kInPlace;
      state_.committed = k == renames.back();
    }
    for (const std::size_t k : renames) syncDirectory(directoryPrefix(state_.outputs[k].target));
    return true;
  }

  // Gives the old target a second name, or where links are not to be had moves it there.
  bool keepAside(std::size_t k) {
    PendingOutput& output = state_.outputs[k];
    std::error_code error;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string candidate = temporaryName(output.target);
      if ((error = journal_.aside(candidate, output.target, false))) return fail(k, error);
      error = linkFile(output.target.c_str(), candidate.c_str());
      if (!error) {
        output.backup = std::move(candidate);
        output.hadOld = true;
        output.stage = PendingOutput::kAsideLinked;
        return true;
      }
      const bool taken = nameTaken(error, candidate);
      if (const std::error_code voidError = journal_.voided(candidate)) return fail(k, voidError);
      if (!taken) break;
    }
    // The placeholder reserves the name; the rename then takes it over.
    std::FILE* placeholder = createTemporary(
        output.target, output.backup, error,
        [&](const std::string& name) { return journal_.aside(name, output.target, true); },
        [&](const std::string& name) { return journal_.voided(name); });
    if (placeholder == nullptr) return fail(k, error);
    if (!(error = closeFile(placeholder))) {
      error = renameReplacing(output.target.c_str(), output.backup.c_str());
    }
    if (error) {
      removeFile(output.backup.c_str());
      output.backup.clear();
      return fail(k, error);
    }
    output.hadOld = true;
    output.stage = PendingOutput::kAsideMoved;
    return true;
  }

  void finish() {
    const InterruptHold hold;
    for (PendingOutput& output : state_.outputs) {
      if (output.hadOld) removeFile(output.backup.c_str());
      output.stage = PendingOutput::kDone;
    }
    closeJournal();
    if (!state_.journalName.empty()) removeFile(state_.journalName.c_str());
    state_.journalName.clear();
    lock_.release();
    finished_ = true;
  }

  void rollBack() {
    const InterruptHold hold;
    if (!undoCommit(state_)) {
      for (const PendingOutput& output : state_.outputs) {
        if (output.hadOld && exists(output.backup)) {
          std::fprintf(stderr, "Error: the earlier %s could not be put back; it is kept as %s\n",
                       output.target.c_str(), output.backup.c_str());
        }
      }
    }
    for (PendingOutput& output : state_.outputs) output.stage = PendingOutput::kDone;
    closeJournal();
    state_.journalName.clear();
    lock_.release();
  }

  void closeJournal() {
    state_.journalDescriptor = -1;
    journal_.close();
  }

  const std::vector<OutputFile>& files_;
  std::vector<TargetKind> kinds_;
  std::vector<FilePointer> unnamed_;  // complete, not named yet: they vanish with the process
  CommitState state_;
  std::optional<InterruptCleanup> interrupts_;
  DirectoryLock lock_;
  CommitJournal journal_;
  bool finished_ = false;
};

}  // namespace

std::string directoryPrefix(const std::string& name) {
  // The platform's own separators, so that on Windows a name written with backslashes or a drive
  // gets its temporary on the same volume; the text itself is kept as it was given.
  const char* const separators = fs::path::preferred_separator == '\\' ? "/\\:" : "/";
  const std::size_t end = name.find_last_of(separators);
  return end == std::string::npos ? "" : name.substr(0, end + 1);
}

bool writeOutputFiles(const std::vector<OutputFile>& files) {
  Commit commit(files);
  return commit.run();
}

struct SettledDirectory::Held {
  CommitState nothing;  // the interrupt cleanup removes only the lock
  std::optional<InterruptCleanup> interrupts;
  DirectoryLock lock;
};

SettledDirectory::SettledDirectory(const std::string& name) : held_(std::make_unique<Held>()) {
  const std::string lockName = lockFileName(directoryPrefix(name));
  const std::string journal = journalFileName(lockName);
  held_->interrupts.emplace(held_->nothing);
  const bool locked = held_->lock.acquire(lockName).empty();
  if (locked && recoverCommit(journal).empty()) return;
  if (!exists(journal)) return;
  std::fprintf(stderr,
               "Warning: a run writing files beside %s was interrupted, and what it left cannot be "
               "put in order from here (see %s): they may not all be from one run\n",
               name.c_str(), journal.c_str());
}

SettledDirectory::~SettledDirectory() = default;

void abandonOutputFiles() {
  abandonCommitInProgress();
}

bool writeToStandardOutput(const std::vector<std::uint8_t>& bytes) {
  if (const std::error_code error = writeStandardOutput(bytes)) {
    std::fprintf(stderr, "Error writing standard output: %s\n", error.message().c_str());
    return false;
  }
  return true;
}
