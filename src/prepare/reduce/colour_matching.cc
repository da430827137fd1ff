#include "prepare/reduce/colour_matching.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "bitmap/reference_palette.h"
#include "prepare/reduce/lab.h"
#include "prepare/srgb.h"

namespace {

// Two colours of the picture nearer than this (CIELAB) are shades of one colour, wanting
// mixing; a match further than this would show a different colour.
constexpr double kLeastSeparation = 15;
constexpr double kFurthestMatch = 60;

Lab toLab(const Rgb& c) {
  return labOfLinear(srgbToLinear(c[0]), srgbToLinear(c[1]), srgbToLinear(c[2]));
}

double distance(const Lab& p, const Lab& q) {
  return std::sqrt(labDistanceSquared(p, q));
}

// The assignment of n rows to distinct columns of m >= n with the least total cost: the
// Hungarian method with potentials. cost is n by m, row by row.
std::vector<std::size_t> cheapestAssignment(const std::vector<double>& cost, std::size_t n,
                                            std::size_t m) {
  const double kInfinity = std::numeric_limits<double>::infinity();
  std::vector<double> u(n + 1, 0), v(m + 1, 0);
  std::vector<std::size_t> owner(m + 1, 0), way(m + 1, 0);  // owner[j]: row (from 1) on column j
  for (std::size_t i = 1; i <= n; ++i) {
    owner[0] = i;
    std::size_t j0 = 0;
    std::vector<double> least(m + 1, kInfinity);
    std::vector<bool> used(m + 1, false);
    do {
      used[j0] = true;
      const std::size_t i0 = owner[j0];
      double delta = kInfinity;
      std::size_t j1 = 0;
      for (std::size_t j = 1; j <= m; ++j) {
        if (used[j]) continue;
        const double c = cost[(i0 - 1) * m + (j - 1)] - u[i0] - v[j];
        if (c < least[j]) {
          least[j] = c;
          way[j] = j0;
        }
        if (least[j] < delta) {
          delta = least[j];
          j1 = j;
        }
      }
      for (std::size_t j = 0; j <= m; ++j) {
        if (used[j]) {
          u[owner[j]] += delta;
          v[j] -= delta;
        } else {
          least[j] -= delta;
        }
      }
      j0 = j1;
    } while (owner[j0] != 0);
    do {
      const std::size_t j1 = way[j0];
      owner[j0] = owner[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  std::vector<std::size_t> column(n);
  for (std::size_t j = 1; j <= m; ++j) {
    if (owner[j] != 0) column[owner[j] - 1] = j - 1;
  }
  return column;
}

}  // namespace

bool matchColours(const std::vector<Rgb>& colours, std::vector<std::uint8_t>& indices) {
  const std::size_t n = colours.size(), m = ReferencePalette.size();
  if (n > m) return false;
  std::vector<Lab> lab(n);
  for (std::size_t i = 0; i < n; ++i) lab[i] = toLab(colours[i]);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (distance(lab[i], lab[j]) < kLeastSeparation) return false;
    }
  }
  std::vector<Lab> boot(m);
  for (std::size_t j = 0; j < m; ++j) {
    const Bgr& c = ReferencePalette[j];
    boot[j] = toLab({c.red, c.green, c.blue});
  }
  // Squared, so that one far match costs more than two near ones.
  std::vector<double> cost(n * m);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      const double d = distance(lab[i], boot[j]);
      cost[i * m + j] = d * d;
    }
  }
  const std::vector<std::size_t> column = cheapestAssignment(cost, n, m);
  indices.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (distance(lab[i], boot[column[i]]) > kFurthestMatch) return false;
    indices[i] = static_cast<std::uint8_t>(column[i]);
  }
  return true;
}
