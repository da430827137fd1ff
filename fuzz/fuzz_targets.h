// What each fuzz target does with one input, apart from libFuzzer's entry point (fuzz_main.cc) so
// that the tests replay the kept corpora through the same code. Each returns how the input ended,
// as fuzz/*/outcomes.txt records it; a broken invariant goes to fuzzCheck (fuzz_checks.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The load's status, as a number.
std::string runBitmapTarget(const std::uint8_t* data, std::size_t size);
// The status that ends the run, "options-only" without a bitmap, or "0" when the output was made
// and read back.
std::string runConvertTarget(const std::uint8_t* data, std::size_t size);
// "lgo-read" or "lgo-refused", then "+dump-read" or "+dump-refused".
std::string runPreviewTarget(const std::uint8_t* data, std::size_t size);
// "refused" when no decoder takes the bytes, "damaged" when the rows fail, "not-decoded" for a
// picture too large to decode quickly, or "prepared" when the converter accepts the result.
std::string runPrepareTarget(const std::uint8_t* data, std::size_t size);
