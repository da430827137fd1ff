#include "prepare/reduce/dither_methods.h"

#include <iterator>

#include "prepare/reduce/diffused_reduction.h"
#include "prepare/reduce/nearest_reduction.h"

namespace {

const DitherMethodEntry kMethods[] = {
    {DitherMethod::kBest, "best", "the default", startDiffusedReduction},
    {DitherMethod::kNone, "none", "each pixel its nearest colour", startNearestReduction},
};

}  // namespace

const DitherMethodEntry* ditherMethodsBegin() {
  return std::begin(kMethods);
}

const DitherMethodEntry* ditherMethodsEnd() {
  return std::end(kMethods);
}

const DitherMethodEntry& ditherMethodEntry(DitherMethod method) {
  for (const DitherMethodEntry& entry : kMethods) {
    if (entry.method == method) return entry;
  }
  return kMethods[0];
}
