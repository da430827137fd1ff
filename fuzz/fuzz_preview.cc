// The preview's readers on arbitrary bytes: the same bytes as a ".lgo" file and as a plane dump.
// Either the input is refused with a defect that says where, or it decodes to a whole screen.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_checks.h"
#include "logo/logo_planes.h"
#include "preview/boot_logo_reader.h"
#include "preview/makelogo_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto planes = std::make_unique<LogoPlanes>();
  InputDefect defect;
  if (readBootLogo(data, size, *planes, defect)) {
    fuzzCheck(planes->height == kScreenLines, "a decoded logo is a whole screen");
  } else {
    fuzzCheck(!defect.what.empty(), "a refused .lgo says why");
    fuzzCheck(defect.plane >= InputDefect::kNoPlane && defect.plane < 4, "a plane 0 to 3");
    fuzzCheck(defect.position <= size, "the defect lies within the file");
  }

  Plane plane{};
  defect = InputDefect{};
  if (!readMakelogoDump(data, size, 2, plane, defect)) {
    fuzzCheck(!defect.what.empty(), "a refused dump says why");
    fuzzCheck(defect.plane == 2, "the defect names the plane");
  }
  return 0;
}
