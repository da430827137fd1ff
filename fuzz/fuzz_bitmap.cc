// Loads a bitmap from arbitrary bytes, from memory and through a file as the program reads it;
// both must end alike, in a reader status.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bitmap/bitmap_image.h"
#include "bitmap/byte_stream.h"
#include "fuzz_checks.h"
#include "fuzz_targets.h"

namespace {

// One scratch file for the whole run, emptied before each input.
std::FILE* scratchFile(const std::uint8_t* data, std::size_t size) {
  static std::FILE* const file = std::tmpfile();
  if (file == nullptr) return nullptr;
  std::rewind(file);
  if (ftruncate(fileno(file), 0) != 0) return nullptr;
  if (std::fwrite(data, 1, size, file) != size || std::fflush(file) != 0) return nullptr;
  std::rewind(file);
  return file;
}

}  // namespace

std::string runBitmapTarget(const std::uint8_t* data, std::size_t size) {
  ByteStream memory(data, size);
  const BitmapImage fromMemory(memory);
  checkLoadOutcome(fromMemory);

  std::FILE* file = scratchFile(data, size);
  fuzzCheck(file != nullptr, "the scratch file takes the input");
  ByteStream stream(file);
  const BitmapImage fromFile(stream);
  fuzzCheck(fromFile.status() == fromMemory.status(), "file and memory loads end alike");
  fuzzCheck(fromFile.pixels() == fromMemory.pixels(), "file and memory loads give one picture");
  return std::to_string(fromMemory.status());
}
