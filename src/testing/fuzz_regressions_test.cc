// Replays every input that ever made a fuzz target fail, through the entry points that target
// uses, and checks the outcome recorded for it in fuzz/regressions/outcomes.txt.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/bitmap_image.h"
#include "bitmap/byte_stream.h"
#include "logo/logo_planes.h"
#include "testing/bmp_fixture.h"
#include "testing/fuzz_input.h"
#include "preview/boot_logo_reader.h"
#include "writers/boot_logo_writer.h"
#include "writers/makelogo_dump.h"
#include "preview/makelogo_reader.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRegressions = fs::path(TARNWICK_SOURCE_DIR) / "fuzz" / "regressions";

// "TARGET/FILE OUTCOME" per line; '#' starts a comment.
std::map<std::string, std::string> recordedOutcomes() {
  std::map<std::string, std::string> outcomes;
  std::ifstream in(kRegressions / "outcomes.txt");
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

// The case files of one target, as "TARGET/FILE".
std::vector<std::string> caseNames(const std::string& target) {
  std::vector<std::string> names;
  const fs::path dir = kRegressions / target;
  if (!fs::is_directory(dir)) return names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) names.push_back(target + "/" + entry.path().filename().string());
  }
  return names;
}

// What the bitmap target does: the load's status, as a number.
std::string loadOutcome(const std::uint8_t* data, std::size_t size) {
  ByteStream stream(data, size);
  const BitmapImage image(stream);
  if (image.status() == status::kOk) {
    EXPECT_EQ(image.pixels().size(), std::size_t{image.width()} * image.height());
    for (const std::uint8_t pixel : image.pixels()) EXPECT_LT(pixel, 16);
  }
  return std::to_string(image.status());
}

// What the conversion target does: the status that ends the run, the written output read back.
std::string convertOutcome(const std::uint8_t* data, std::size_t size) {
  const ConvertInput input = splitConvertInput(data, size);
  const CommandOptions options = parseOptionText(input.options, input.optionsSize);
  if (options.proceed == 0) return std::to_string(options.status);
  if (!input.hasBitmap) return "options-only";
  ByteStream stream(input.bitmap, input.bitmapSize);
  const BitmapImage image(stream);
  if (image.status() != status::kOk) return std::to_string(image.status());

  const auto planes = std::make_unique<LogoPlanes>();
  composeLogo(*planes, image, options.background, options.hAlign, options.vAlign,
              options.fullScreen);
  const auto screen = std::make_unique<LogoPlanes>();
  InputDefect defect;
  if (options.makelogo == 1) {
    for (std::size_t n = 0; n < 4; ++n) {
      const std::vector<std::uint8_t> dump = formatMakelogoDump(planes->planes[n]);
      EXPECT_TRUE(readMakelogoDump(dump.data(), dump.size(), static_cast<int>(n), screen->planes[n],
                                   defect))
          << describeDefect(defect);
    }
  } else {
    const std::vector<std::uint8_t> logo = encodeBootLogo(*planes);
    EXPECT_TRUE(readBootLogo(logo.data(), logo.size(), *screen, defect)) << describeDefect(defect);
  }
  EXPECT_TRUE(screen->planes == planes->planes);
  return "0";
}

// What the preview target does: "lgo-read" or "lgo-refused", then "+dump-read" or "+dump-refused".
std::string previewOutcome(const std::uint8_t* data, std::size_t size) {
  const auto planes = std::make_unique<LogoPlanes>();
  InputDefect defect;
  std::string outcome = readBootLogo(data, size, *planes, defect) ? "lgo-read" : "lgo-refused";
  Plane plane{};
  const bool dump = readMakelogoDump(data, size, 2, plane, defect);
  return outcome + (dump ? "+dump-read" : "+dump-refused");
}

TEST(FuzzRegressions, EveryRecordedOutcomeHasItsInput) {
  for (const auto& [name, outcome] : recordedOutcomes()) {
    EXPECT_TRUE(fs::is_regular_file(kRegressions / name)) << name << " " << outcome;
  }
}

TEST(FuzzRegressions, EveryKeptInputEndsAsRecorded) {
  const std::map<std::string, std::string> outcomes = recordedOutcomes();
  const struct {
    const char* target;
    std::string (*run)(const std::uint8_t*, std::size_t);
  } kTargets[] = {
      {"bitmap", loadOutcome}, {"convert", convertOutcome}, {"preview", previewOutcome}};
  for (const auto& target : kTargets) {
    for (const std::string& name : caseNames(target.target)) {
      SCOPED_TRACE(name);
      const auto recorded = outcomes.find(name);
      ASSERT_NE(recorded, outcomes.end()) << "no outcome recorded in outcomes.txt";
      const std::vector<std::uint8_t> bytes = readFile((kRegressions / name).string());
      EXPECT_EQ(target.run(bytes.data(), bytes.size()), recorded->second);
    }
  }
}

}  // namespace
