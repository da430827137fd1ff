// The preview's readers on arbitrary bytes: the same bytes as a ".lgo" file and as a plane dump.
// Either the input is refused with a defect that says where, or it decodes to a whole screen.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "formats/boot_logo_reader.h"
#include "formats/makelogo_reader.h"
#include "fuzz_checks.h"
#include "fuzz_targets.h"
#include "logo/logo_planes.h"

std::string runPreviewTarget(const std::uint8_t* data, std::size_t size) {
  const auto planes = std::make_unique<LogoPlanes>();
  InputDefect defect;
  const bool logo = readBootLogo(data, size, *planes, defect);
  if (logo) {
    fuzzCheck(planes->height == kScreenLines, "a decoded logo is a whole screen");
    fuzzCheck(looksLikeBootLogo(data, size), "a logo that reads is known by its content");
  } else {
    fuzzCheck(!defect.what.empty(), "a refused .lgo says why");
    fuzzCheck(defect.plane >= InputDefect::kNoPlane && defect.plane < 4, "a plane 0 to 3");
    fuzzCheck(defect.position <= size, "the defect lies within the file");
  }

  Plane plane{};
  defect = InputDefect{};
  const bool dump = readMakelogoDump(data, size, 2, plane, defect);
  if (!dump) {
    fuzzCheck(!defect.what.empty(), "a refused dump says why");
    fuzzCheck(defect.plane == 2, "the defect names the plane");
  }
  return std::string(logo ? "lgo-read" : "lgo-refused") + (dump ? "+dump-read" : "+dump-refused");
}
