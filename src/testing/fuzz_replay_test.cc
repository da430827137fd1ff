// Replays the fuzz targets' kept inputs through the targets' own code: the merged corpora in
// fuzz/corpus/ and every input that once made a target fail, in fuzz/regressions/. Each must
// pass the target's checks and end as its directory's outcomes.txt records.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "fuzz_targets.h"
#include "testing/bmp_fixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFuzzDir = fs::path(TARNWICK_SOURCE_DIR) / "fuzz";

const struct {
  const char* name;
  std::string (*run)(const std::uint8_t*, std::size_t);
} kTargets[] = {{"bitmap", runBitmapTarget},
                {"convert", runConvertTarget},
                {"preview", runPreviewTarget},
                {"prepare", runPrepareTarget}};

// "TARGET/FILE OUTCOME" per line; '#' starts a comment.
std::map<std::string, std::string> recordedOutcomes(const fs::path& dir) {
  std::map<std::string, std::string> outcomes;
  std::ifstream in(dir / "outcomes.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    std::string outcome;
    fields >> name >> outcome;
    outcomes[name] = outcome;
  }
  return outcomes;
}

// The input files of one target, as "TARGET/FILE", sorted.
std::vector<std::string> inputNames(const fs::path& dir, const std::string& target) {
  std::vector<std::string> names;
  if (!fs::is_directory(dir / target)) return names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir / target)) {
    if (entry.is_regular_file()) names.push_back(target + "/" + entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

[[noreturn]] void throwCheck(const char* what) {
  throw std::runtime_error(what);
}

// Runs every input of `dir` through its target; returns how many there were.
std::size_t replay(const fs::path& dir) {
  const std::map<std::string, std::string> outcomes = recordedOutcomes(dir);
  fuzzCheckFailed = throwCheck;
  std::size_t count = 0;
  for (const auto& target : kTargets) {
    for (const std::string& name : inputNames(dir, target.name)) {
      ++count;
      const std::vector<std::uint8_t> bytes = readFile((dir / name).string());
      std::string outcome;
      try {
        outcome = target.run(bytes.data(), bytes.size());
      } catch (const std::runtime_error& broken) {
        ADD_FAILURE() << name << ": fuzz check failed: " << broken.what();
        continue;
      }
      const auto recorded = outcomes.find(name);
      if (recorded == outcomes.end()) {
        ADD_FAILURE() << "no line in " << (dir / "outcomes.txt").string() << " for\n"
                      << name << " " << outcome;
      } else {
        EXPECT_EQ(outcome, recorded->second) << name;
      }
    }
  }
  fuzzCheckFailed = nullptr;
  for (const auto& [name, outcome] : outcomes) {
    EXPECT_TRUE(fs::is_regular_file(dir / name)) << "recorded but missing: " << name;
  }
  return count;
}

TEST(FuzzReplay, CorporaPassTheTargetsChecksAndEndAsRecorded) {
  for (const auto& target : kTargets) {
    EXPECT_GE(inputNames(kFuzzDir / "corpus", target.name).size(), 10u)
        << "the " << target.name << " corpus is all but empty";
  }
  replay(kFuzzDir / "corpus");
}

TEST(FuzzReplay, RegressionsPassTheTargetsChecksAndEndAsRecorded) {
  replay(kFuzzDir / "regressions");
}

}  // namespace
