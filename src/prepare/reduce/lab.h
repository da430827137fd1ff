// CIELAB, where distances follow how different colours look side by side.
#pragma once

struct Lab {
  double l, a, b;
};

// From linear sRGB, D65 white.
Lab labOfLinear(double red, double green, double blue);

// The squared distance (CIE 1976).
double labDistanceSquared(const Lab& p, const Lab& q);
