#include "platform/output_files.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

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
constexpr const char* kLockName = ".tarnwick.lock";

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
// only links the system itself would follow. The name stays as given unless it is a link: on
// Windows a path's narrow string is not always the narrow name it was made from.
std::string resolveTarget(const std::string& name, std::string& target) {
  target = name;
  for (int links = 0;; ++links) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(target, error))) return {};
    if (links == kMaxLinks) {
      return std::make_error_code(std::errc::too_many_symbolic_link_levels).message();
    }
    if (!linkFollowable(target.c_str())) return kPlantedLink;
    const fs::path next = fs::read_symlink(target, error);
    if (error) return error.message();
    target = (next.is_absolute() ? next : fs::path(target).parent_path() / next).string();
  }
}

// Creates a fresh temporary beside `finalName`; nullptr with `error` set on failure.
std::FILE* createTemporary(const std::string& finalName, std::string& tempName,
                           std::error_code& error) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = temporaryName(finalName);
    errno = 0;
    if (std::FILE* file = openNewFile(candidate.c_str())) {
      tempName = std::move(candidate);  // no allocation, so the file cannot be lost track of
      return file;
    }
    error = lastSystemError();
    if (!nameTaken(error, candidate)) return nullptr;
  }
  error = std::make_error_code(std::errc::file_exists);
  return nullptr;
}

std::error_code writeAndClose(std::FILE* file, const std::vector<std::uint8_t>& bytes) {
  const std::error_code written = writeToFile(file, bytes.data(), bytes.size());
  const std::error_code closed = closeFile(file);
  return written ? written : closed;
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
    for (std::size_t k = 0; k < files_.size(); ++k) {
      if (kinds_[k] != TargetKind::kOther && !writeTemporary(k)) return false;
    }
    for (std::size_t k = 0; k < files_.size(); ++k) {
      if (kinds_[k] == TargetKind::kOther && !writeDirectly(k)) return false;
    }
    if (!nameTemporaries() || !putInPlace()) return false;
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

  // Leaves a complete temporary, unnamed where the system allows, or nothing at all.
  bool writeTemporary(std::size_t k) {
    const InterruptHold hold;
    const Written unnamed = writeUnnamed(k);
    if (unnamed != Written::kNotHere) return unnamed == Written::kDone;
    return writeNamed(k);
  }

  bool writeNamed(std::size_t k) {
    PendingOutput& output = state_.outputs[k];
    std::error_code error;
    std::FILE* file = createTemporary(output.target, output.temporary, error);
    if (file == nullptr) return fail(k, error);
    output.stage = PendingOutput::kWritten;
    if (kinds_[k] == TargetKind::kRegular) {
      copyPermissions(output.target.c_str(), output.temporary.c_str());
    }
    if ((error = writeAndClose(file, files_[k].bytes))) return fail(k, error);
    return true;
  }

  enum class Written { kDone, kFailed, kNotHere };

  // The files get names only once all of them are complete, so that a run killed meanwhile
  // (which no handler sees) leaves nothing behind. kNotHere where the system offers no unnamed
  // files.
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
    errno = 0;
    // A full disk shows now, not when the file is named.
    if (!error && std::fflush(file) != 0) error = lastSystemError();
    if (error) {
      closeFile(file);
      fail(k, error);
      return Written::kFailed;
    }
    unnamed_[k].reset(file);
    return Written::kDone;
  }

  // Names the unnamed temporaries; one that cannot be named is written again the named way.
  bool nameTemporaries() {
    for (std::size_t k = 0; k < files_.size(); ++k) {
      if (!unnamed_[k]) continue;
      const InterruptHold hold;
      PendingOutput& output = state_.outputs[k];
      std::FILE* file = unnamed_[k].get();
      std::error_code error;
      for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = temporaryName(output.target);
        error = nameUnnamedFile(file, candidate.c_str());
        if (!error) {
          output.temporary = std::move(candidate);
          output.stage = PendingOutput::kWritten;
          break;
        }
        if (!nameTaken(error, candidate)) break;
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

  // A device or FIFO cannot be replaced; it takes the bytes as a plain write would give them.
  bool writeDirectly(std::size_t k) {
    errno = 0;
    std::FILE* file = openExistingFile(state_.outputs[k].target.c_str());
    if (file == nullptr) return fail(k, lastSystemError());
    if (const std::error_code error = writeAndClose(file, files_[k].bytes)) return fail(k, error);
    state_.outputs[k].stage = PendingOutput::kDone;
    return true;
  }

  bool putInPlace() {
    std::vector<std::size_t> renames;
    for (std::size_t k = 0; k < files_.size(); ++k) {
      if (state_.outputs[k].stage == PendingOutput::kWritten) renames.push_back(k);
    }
    // One rename is all or nothing by itself; a set needs its old files kept aside, and runs
    // writing into the same place must not interleave their renames.
    const bool keepOld = renames.size() > 1;
    if (keepOld && !lock(renames.front())) return false;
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
    return true;
  }

  bool lock(std::size_t k) {
    if (const std::error_code error =
            lock_.acquire(directoryPrefix(state_.outputs[k].target) + kLockName)) {
      return fail(k, error);
    }
    const InterruptHold hold;
    state_.lockName = lock_.name();
    return true;
  }

  // Gives the old target a second name, or where links are not to be had moves it there.
  bool keepAside(std::size_t k) {
    PendingOutput& output = state_.outputs[k];
    std::error_code error;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string candidate = temporaryName(output.target);
      error = linkFile(output.target.c_str(), candidate.c_str());
      if (!error) {
        output.backup = std::move(candidate);
        output.hadOld = true;
        output.stage = PendingOutput::kAsideLinked;
        return true;
      }
      if (!nameTaken(error, candidate)) break;
    }
    // The placeholder reserves the name; the rename then takes it over.
    std::FILE* placeholder = createTemporary(output.target, output.backup, error);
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
    releaseLock();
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
    releaseLock();
  }

  // Under a hold, so that the interrupt cleanup never removes a lock file that is not ours.
  void releaseLock() {
    state_.lockName.clear();
    lock_.release();
  }

  const std::vector<OutputFile>& files_;
  std::vector<TargetKind> kinds_;
  std::vector<FilePointer> unnamed_;  // complete, not named yet: they vanish with the process
  CommitState state_;
  std::optional<InterruptCleanup> interrupts_;
  DirectoryLock lock_;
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
