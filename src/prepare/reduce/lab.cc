#include "prepare/reduce/lab.h"

#include <cmath>

namespace {

double curve(double t) {
  return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
}

}  // namespace

Lab labOfLinear(double red, double green, double blue) {
  const double x = (0.4124 * red + 0.3576 * green + 0.1805 * blue) / 0.95047;
  const double y = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
  const double z = (0.0193 * red + 0.1192 * green + 0.9505 * blue) / 1.08883;
  const double fx = curve(x), fy = curve(y), fz = curve(z);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double labDistanceSquared(const Lab& p, const Lab& q) {
  return (p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b);
}
