// Every colour-reduction method in one table: adding a method is adding a row here.
#pragma once

#include <cstddef>
#include <memory>

#include "prepare/colour_reduction.h"
#include "prepare/reduce/row_reduction.h"

struct DitherMethodEntry {
  DitherMethod method;
  const char* name;  // as the options spell it
  const char* help;  // a few words after the name in the option's help
  std::unique_ptr<RowReduction> (*start)(std::size_t width, std::size_t height,
                                         ColourReducer::Schedule schedule);
};

// The default first.
const DitherMethodEntry* ditherMethodsBegin();
const DitherMethodEntry* ditherMethodsEnd();
const DitherMethodEntry& ditherMethodEntry(DitherMethod method);
