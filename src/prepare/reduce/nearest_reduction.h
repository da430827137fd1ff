// Each pixel its nearest colour, no mixing.
#pragma once

#include <cstddef>
#include <memory>

#include "prepare/colour_reduction.h"
#include "prepare/reduce/row_reduction.h"

std::unique_ptr<RowReduction> startNearestReduction(std::size_t width, std::size_t height,
                                                    ColourReducer::Schedule schedule);
