/*
 * Gives each test a randomly named directory and removes it when the object goes.
 */
#include "testing/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (;;) {
    const fs::path candidate =
        fs::temp_directory_path() / ("tarnwick-test-" + std::to_string(random()));
    std::error_code error;
    // The call returns false for a name already taken, and the loop then draws another.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code error;
  // With an error_code a failed removal does not throw out of the destructor.
  fs::remove_all(path_, error);
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order; sorting lets tests compare with a literal list.
  std::sort(names.begin(), names.end());
  return names;
}
