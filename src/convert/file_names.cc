/*
 * Splits the bitmap argument into the name to open, with .bmp added where it is lacking, and the
 * base name for the outputs, without directory and extension.
 */
#include "convert/file_names.h"

#include <cctype>
#include <cstring>

#include "convert/options.h"

namespace {

constexpr char kExtension[] = ".bmp";
constexpr std::size_t kExtensionLength = sizeof(kExtension) - 1;

bool endsWithBmp(const char* name, std::size_t length) {
  if (length < kExtensionLength) return false;
  const char* tail = name + length - kExtensionLength;
  for (std::size_t i = 0; i < kExtensionLength; ++i) {
    // The cast keeps bytes above 127 from reaching tolower as negative numbers.
    const int c = std::tolower(static_cast<unsigned char>(tail[i]));
    if (c != kExtension[i]) return false;
  }
  return true;
}

const char* afterLastSeparator(const char* name) {
  // A backslash is looked for before a colon, so c:\os2\warp gives warp and not \os2\warp.
  if (const char* slash = std::strrchr(name, '\\')) return slash + 1;
  if (const char* colon = std::strrchr(name, ':')) return colon + 1;
  return name;
}

}  // namespace

int splitFileName(CommandOptions& options, const char* argument) {
  const std::size_t length = std::strlen(argument);
  const bool hasExtension = endsWithBmp(argument, length);
  const std::size_t needed = length + (hasExtension ? 0 : kExtensionLength);
  // Equality is refused too, as the terminator needs a place. Nothing has been written to the
  // options by then.
  if (needed >= kNameFieldSize) return 0;

  char* input = options.inputName.data();
  std::memcpy(input, argument, length + 1);
  char stem[kNameFieldSize];
  const std::size_t stemLength = hasExtension ? length - kExtensionLength : length;
  std::memcpy(stem, argument, stemLength);
  stem[stemLength] = '\0';
  // "logo" becomes "logo.bmp", while "a.BMP" keeps its spelling; the terminator is copied along.
  if (!hasExtension) std::memcpy(input + length, kExtension, kExtensionLength + 1);

  const char* base = afterLastSeparator(stem);
  std::memcpy(options.baseName.data(), base, std::strlen(base) + 1);
  return 1;
}
