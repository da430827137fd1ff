// Holds a picture back while it has at most 16 colours: one made of the boot colours comes back
// unchanged, and only a picture of other colours goes on to `inner`.
#pragma once

#include <cstddef>
#include <memory>

#include "prepare/reduce/row_reduction.h"

std::unique_ptr<RowReduction> holdFewColours(std::size_t width,
                                             std::unique_ptr<RowReduction> inner);
