/*
 * Turns a bitmap in memory into planes and those into one boot logo or four dumps, leaving the
 * planes untouched when the bitmap is refused.
 */
#include "formats/logo_files.h"

#include <memory>

#include "bitmap/bitmap_image.h"
#include "bitmap/byte_stream.h"
#include "convert/status_code.h"
#include "formats/boot_logo_writer.h"
#include "formats/makelogo_dump.h"

LogoFiles encodeLogoFiles(const LogoPlanes& planes, bool dumps) {
  LogoFiles files;
  if (!dumps) {
    files.push_back(encodeBootLogo(planes));
    return files;
  }
  for (const Plane& plane : planes.planes) files.push_back(formatMakelogoDump(plane));
  return files;
}

bool makeLogo(const std::uint8_t* bitmap, std::size_t size, const LogoSettings& settings,
              LogoPlanes& planes, LogoFiles& files, std::string& why) {
  // Cleared first, so a refusal leaves no files from an earlier call.
  files.clear();
  ByteStream stream(bitmap, size);
  const auto image = std::make_unique<BitmapImage>(stream);
  if (image->status() != status::kOk) {
    const char* message = statusMessage(image->status());
    // A null message needs the fallback, since assigning a null pointer to a std::string is
    // undefined.
    why = message != nullptr ? message : "the bitmap ends early";
    return false;
  }
  composeLogo(planes, *image, settings);
  files = encodeLogoFiles(planes, settings.dumps);
  return true;
}
