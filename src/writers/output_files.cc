#include "writers/output_files.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "file_handle.h"
#include "writers/platform_files.h"

namespace fs = std::filesystem;

namespace {

// Collisions are settled by the exclusive create; the name only has to vary between attempts.
constexpr int kNameAttempts = 100;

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

void report(const std::string& name, const std::error_code& error) {
  std::fprintf(stderr, "Error writing output file %s: %s\n", name.c_str(), error.message().c_str());
}

void removeFiles(const std::vector<std::string>& names) {
  for (const std::string& name : names) std::remove(name.c_str());
}

bool isDirectory(const std::string& name) {
  std::error_code ignored;
  return fs::is_directory(fs::symlink_status(name, ignored));
}

// Creates a fresh temporary beside `finalName`. A short name of its own, not the final name with
// a suffix, so that it fits wherever the final name does.
FilePointer createTemporary(const std::string& finalName, std::string& tempName,
                            std::error_code& error) {
  const std::string prefix = directoryPrefix(finalName);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate =
        prefix + ".tarnwick-" + std::to_string(nextTemporaryNumber() % 1000000000000ull) + ".tmp";
    errno = 0;
    FilePointer file(openNewFile(candidate.c_str()));
    if (file) {
      tempName = candidate;
      return file;
    }
    error = lastSystemError();
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(candidate, ignored))) return nullptr;
  }
  error = std::make_error_code(std::errc::file_exists);
  return nullptr;
}

// Leaves a complete temporary in `tempName`, or nothing at all.
bool writeTemporary(const OutputFile& output, std::string& tempName, std::error_code& error) {
  FilePointer file = createTemporary(output.name, tempName, error);
  if (!file) return false;
  errno = 0;
  const std::size_t written =
      output.bytes.empty() ? 0
                           : std::fwrite(output.bytes.data(), 1, output.bytes.size(), file.get());
  bool complete = written == output.bytes.size();
  if (!complete) error = lastSystemError();
  // Closing flushes the stream's buffer, so a full disk may only show here.
  errno = 0;
  if (std::fclose(file.release()) != 0 && complete) {
    error = lastSystemError();
    complete = false;
  }
  if (!complete) std::remove(tempName.c_str());
  return complete;
}

}  // namespace

std::string directoryPrefix(const std::string& name) {
  // The platform's own idea of a directory part, so that on Windows a name written with backslashes
  // or a drive gets its temporary on the same volume.
  return fs::path(name).remove_filename().string();
}

bool writeOutputFiles(const std::vector<OutputFile>& files) {
  // A rename cannot put a file over a directory; finding that first keeps the set all or none.
  for (const OutputFile& output : files) {
    if (isDirectory(output.name)) {
      report(output.name, std::make_error_code(std::errc::is_a_directory));
      return false;
    }
  }
  std::vector<std::string> temporaries;
  for (const OutputFile& output : files) {
    std::string tempName;
    std::error_code error;
    if (!writeTemporary(output, tempName, error)) {
      report(output.name, error);
      removeFiles(temporaries);
      return false;
    }
    temporaries.push_back(tempName);
  }
  for (std::size_t k = 0; k < files.size(); ++k) {
    const std::error_code error = renameReplacing(temporaries[k].c_str(), files[k].name.c_str());
    if (error) {
      report(files[k].name, error);
      removeFiles(std::vector<std::string>(temporaries.begin() + static_cast<std::ptrdiff_t>(k),
                                           temporaries.end()));
      return false;
    }
  }
  return true;
}
