// The few boot colours a flat area of one colour is best mixed from.
#pragma once

#include <cstdint>

#include "prepare/reduce/lab.h"

struct FlatMix {
  std::uint16_t colours;  // bit i for colour i
  float linear[3];        // the colour they mix to
};

// In CIELAB: a colour of at most this chroma is muted (a neutral face, a tinted ground, a warm
// dark ground); there odd dots show more than a free choice's better hue is worth.
constexpr double kMostMutedChroma = 20;
inline bool isMuted(const Lab& colour) {
  return chromaSquared(colour) <= kMostMutedChroma * kMostMutedChroma;
}

// At most four of the 16 whose mix makes the colour (linear light) with the least visible
// pattern: the mix whose colours lie nearest it as the eye weighs differences, less any of a small
// share, which would stand out as lone dots; the colour as they mix it, a shade off at most. All
// 16 and the colour itself for a colour more than muted (where the eye forgives odd dots more) or
// when every such set needs lone dots to come within a shade.
FlatMix mixingColours(const float* linear);

// The mix of the colours given (bit i for colour i) that comes nearest the colour (linear light),
// in shares of at least zero that sum to one; the colour itself when they can make it.
FlatMix nearestMix(std::uint16_t colours, const float* linear);

// How much a dot's difference from the colour of its area counts, per share of the area, against
// the area's own shift (both squared, in CIELAB): a far colour's dots stand out one by one, while
// a shift of a unit or so goes unseen on a broad area.
constexpr double kDotWeight = 0.01;

// Of the colours given, the mix that weighs how far it is from the colour (linear light) against
// how far its dots are: a far colour's share shrinks a little below what the colour asks.
FlatMix calmMix(std::uint16_t colours, const float* linear);
