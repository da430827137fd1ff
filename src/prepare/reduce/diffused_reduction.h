// The strongest method: Floyd-Steinberg in linear light, then sweeps of the refiner that move each
// pixel to the colour that most lowers the error as the eye sees it.
#pragma once

#include <cstddef>
#include <memory>

#include "prepare/colour_reduction.h"
#include "prepare/reduce/row_reduction.h"

std::unique_ptr<RowReduction> startDiffusedReduction(std::size_t width, std::size_t height,
                                                     ColourReducer::Schedule schedule);
