/*
 * Checks names against the kind expected of them, then the plane number of dump names, with -1 for
 * other names.
 */
#include "formats/file_kind.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FileKind, ByTheLastPartsExtensionInAnyCase) {
  // A leading dot is enough for an extension, so ".lgo" is a boot logo; "lgo" has none, and
  // "x.lgo.txt" goes by its last dot.
  const std::vector<std::pair<FileKind, std::vector<const char*>>> kinds = {
      {FileKind::kBootLogo, {"logo.lgo", "a/B.LGO", ".lgo"}},
      {FileKind::kNoExtension, {"OS2LOGO", "my.d/OS2LOGO", "c:\\x.y\\logo", "lgo", "logoxlgo", ""}},
      {FileKind::kDump, {"s.vr0", "S.VR3", ".vr2", "logo.vR1"}},
      {FileKind::kBitmap, {"x.bmp", "x.BMP"}},
      {FileKind::kOther, {"s.vr4", "s.vr", "s.vr00", "x.png", "x.lgo.txt"}},
  };
  for (const auto& [kind, names] : kinds) {
    for (const char* name : names) EXPECT_EQ(fileKind(name), kind) << name;
  }
  EXPECT_EQ(dumpPlane("s.vr0"), 0);
  EXPECT_EQ(dumpPlane("S.VR3"), 3);
  EXPECT_EQ(dumpPlane("a/.vr2"), 2);
  for (const char* name : {"s.vr4", "x.lgo", "OS2LOGO", "vr1"}) EXPECT_EQ(dumpPlane(name), -1);
}

}  // namespace
