// Decodes one picture row by row the way tarnwick-prepare does and prints its delivered size and
// an FNV-1a checksum of the rows, so that /usr/bin/time can report the decoder's peak memory.
// Usage: decode_peak_memory PICTURE [WANT_WIDTH WANT_HEIGHT]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "prepare/decode/open_picture.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: decode_peak_memory PICTURE [WANT_WIDTH WANT_HEIGHT]\n");
    return 1;
  }
  const auto wantWidth = argc == 4 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 640u;
  const auto wantHeight = argc == 4 ? static_cast<std::uint32_t>(std::atoi(argv[3])) : 400u;
  std::string error;
  PictureFailure failure = PictureFailure::kDamaged;
  const auto source = openPicture(argv[1], wantWidth, wantHeight, error, failure);
  if (!source) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return failure == PictureFailure::kUnreadable ? 2 : 4;
  }
  std::vector<std::uint8_t> row(std::size_t{source->width()} * 4);
  std::uint64_t hash = 1469598103934665603u;
  for (std::uint32_t y = 0; y < source->height(); ++y) {
    if (!source->readRow(row.data())) {
      std::fprintf(stderr, "%s\n", source->error().c_str());
      return source->failure() == PictureFailure::kUnreadable ? 2 : 4;
    }
    for (std::uint8_t byte : row) hash = (hash ^ byte) * 1099511628211u;
  }
  std::printf("%u %u %016llx\n", source->width(), source->height(),
              static_cast<unsigned long long>(hash));
  return 0;
}
