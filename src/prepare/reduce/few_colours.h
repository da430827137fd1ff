// Holds a picture back while it has at most 16 colours: one made of the boot colours comes back
// unchanged, one of a few colours far apart gets a boot colour for each (colour_matching.h), and
// only a picture of more colours, or of close ones, goes on to `inner`.
#pragma once

#include <cstddef>
#include <memory>

#include "prepare/reduce/row_reduction.h"

std::unique_ptr<RowReduction> holdFewColours(std::size_t width,
                                             std::unique_ptr<RowReduction> inner);
