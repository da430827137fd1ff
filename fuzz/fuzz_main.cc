// libFuzzer's entry point for the target the build names in TARNWICK_FUZZ_TARGET.
#include <cstddef>
#include <cstdint>

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TARNWICK_FUZZ_TARGET(data, size);
  return 0;
}
