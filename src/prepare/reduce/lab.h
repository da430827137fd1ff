// CIELAB, where distances follow how different colours look side by side.
#pragma once

// About the least difference seen between two flat areas side by side.
constexpr double kJustNoticeable = 2.3;

struct Lab {
  double l, a, b;
};

// From linear sRGB, D65 white.
Lab labOfLinear(double red, double green, double blue);

// The squared chroma: the distance from the grey of the same lightness.
inline double chromaSquared(const Lab& c) {
  return c.a * c.a + c.b * c.b;
}

// The squared distance (CIE 1976).
double labDistanceSquared(const Lab& p, const Lab& q);
