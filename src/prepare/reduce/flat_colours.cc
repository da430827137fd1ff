#include "prepare/reduce/flat_colours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "prepare/reduce/lab.h"
#include "prepare/reduce/linear_palette.h"

namespace {

constexpr float kSlack = 1e-5f;
constexpr float kLeastShare = 0.04f;
// In CIELAB lightness: how far a lone dot's lightness must be from its ground's to be seen as a
// dot rather than as a tint; the eye resolves lightness far finer than hue.
constexpr double kLoneDotContrast = 10;
// Finer than any pattern of a flat area can show.
constexpr double kShareSteps = 4096;

// w such that target = w0 p0 + w1 p1 + w2 p2 + w3 p3 with the w summing to 1; false when the four
// lie in one plane.
bool barycentric(const float* const p[4], const float* target, float w[4]) {
  float a[3][3], b[3];
  for (int k = 0; k < 3; ++k) {
    for (int c = 0; c < 3; ++c) a[k][c] = p[c][k] - p[3][k];
    b[k] = target[k] - p[3][k];
  }
  const float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                    a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                    a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  // Four colours of the palette are either well apart in space or exactly in one plane.
  if (std::fabs(det) < 1e-6f) return false;
  for (int c = 0; c < 3; ++c) {
    float m[3][3];
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < 3; ++j) m[k][j] = j == c ? b[k] : a[k][j];
    }
    w[c] = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
            m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
            m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
           det;
  }
  w[3] = 1 - w[0] - w[1] - w[2];
  return true;
}

// Four colours of the palette that are not in one plane, and the inverse of the matrix of the
// first three's offsets from the fourth: the shares that make a colour cost one product.
struct Tetrahedron {
  int set[4];
  double inverse[3][3];
};

const std::vector<Tetrahedron>& tetrahedra() {
  static const std::vector<Tetrahedron> all = [] {
    const LinearPalette& pal = linearPalette();
    std::vector<Tetrahedron> found;
    for (int a = 0; a < kColours; ++a) {
      for (int b = a + 1; b < kColours; ++b) {
        for (int c = b + 1; c < kColours; ++c) {
          for (int d = c + 1; d < kColours; ++d) {
            Tetrahedron t{{a, b, c, d}, {}};
            double m[3][3];
            for (int k = 0; k < 3; ++k) {
              for (int j = 0; j < 3; ++j) m[k][j] = pal.linear[t.set[j]][k] - pal.linear[d][k];
            }
            const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
            // Four colours of the palette are either well apart in space or exactly in one plane.
            if (std::fabs(det) < 1e-6) continue;
            for (int i = 0; i < 3; ++i) {
              for (int j = 0; j < 3; ++j) {
                const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
                t.inverse[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
              }
            }
            found.push_back(t);
          }
        }
      }
    }
    return found;
  }();
  return all;
}

// The members of a set of colours, in order.
struct Members {
  std::array<int, kColours> set;
  std::size_t n;
};

Members membersOf(std::uint16_t colours) {
  Members m{{}, 0};
  for (int i = 0; i < kColours; ++i) {
    if ((static_cast<unsigned>(colours) >> i & 1u) != 0) m.set[m.n++] = i;
  }
  return m;
}

// Shares w of n colours, at least zero and summing to one, that minimise |A w - target|^2 plus
// the sum of linear[j] w[j], where column j of A is column[j].
struct Problem {
  double column[kColours][3];
  double target[3];
  double linear[kColours];
};

std::array<double, kColours> solve(const Problem& problem, std::size_t n) {
  // Accelerated projected gradient steps; a few colours, so the rounds are plenty.
  constexpr int kRounds = 300;
  double lipschitz = 0;
  for (std::size_t j = 0; j < n; ++j) {
    for (int k = 0; k < 3; ++k) lipschitz += 2.0 * problem.column[j][k] * problem.column[j][k];
  }
  const double step = 1.0 / std::max(lipschitz, 1e-9);
  std::array<double, kColours> w{}, previous{}, ahead{};
  for (std::size_t j = 0; j < n; ++j) w[j] = previous[j] = ahead[j] = 1.0 / static_cast<double>(n);
  double momentum = 1;
  for (int round = 0; round < kRounds; ++round) {
    double residual[3];
    for (int k = 0; k < 3; ++k) {
      residual[k] = -problem.target[k];
      for (std::size_t j = 0; j < n; ++j) residual[k] += ahead[j] * problem.column[j][k];
    }
    std::array<double, kColours> v{};
    for (std::size_t j = 0; j < n; ++j) {
      double gradient = problem.linear[j];
      for (int k = 0; k < 3; ++k) gradient += 2 * residual[k] * problem.column[j][k];
      v[j] = ahead[j] - step * gradient;
    }
    // Onto the simplex: the shift that leaves the positive shares summing to one.
    std::array<double, kColours> sorted = v;
    std::sort(sorted.begin(), sorted.begin() + static_cast<long>(n), std::greater<>());
    double sum = 0, shift = 0;
    for (std::size_t j = 0; j < n; ++j) {
      sum += sorted[j];
      const double t = (sum - 1) / static_cast<double>(j + 1);
      if (sorted[j] - t > 0) shift = t;
    }
    previous = w;
    for (std::size_t j = 0; j < n; ++j) w[j] = std::max(v[j] - shift, 0.0);
    const double next = (1 + std::sqrt(1 + 4 * momentum * momentum)) / 2;
    for (std::size_t j = 0; j < n; ++j)
      ahead[j] = w[j] + (momentum - 1) / next * (w[j] - previous[j]);
    momentum = next;
  }
  return w;
}

FlatMix mixOfShares(const Members& members, const std::array<double, kColours>& w) {
  const LinearPalette& pal = linearPalette();
  FlatMix mix{0, {0, 0, 0}};
  for (std::size_t j = 0; j < members.n; ++j) {
    mix.colours = static_cast<std::uint16_t>(mix.colours | 1u << members.set[j]);
    for (int k = 0; k < 3; ++k)
      mix.linear[k] += static_cast<float>(w[j]) * pal.linear[members.set[j]][k];
  }
  return mix;
}

}  // namespace

FlatMix mixingColours(const float* linear) {
  const LinearPalette& pal = linearPalette();
  const Lab target = labOfLinear(linear[0], linear[1], linear[2]);
  FlatMix best{kAnyColour, {linear[0], linear[1], linear[2]}};
  // On a colour of any strength the eye forgives odd dots more, and a free choice shows it better.
  if (!isMuted(target)) return best;
  // How far each colour looks from the target, squared.
  std::array<float, kColours> apart{};
  for (int i = 0; i < kColours; ++i)
    apart[static_cast<std::size_t>(i)] = static_cast<float>(labDistanceSquared(
        labOfLinear(pal.linear[i][0], pal.linear[i][1], pal.linear[i][2]), target));
  float bestSpread = 1e30f;
  int bestSet[4] = {0, 0, 0, 0};
  float bestShare[4] = {0, 0, 0, 0};
  for (const Tetrahedron& t : tetrahedra()) {
    const float* origin = pal.linear[t.set[3]];
    const double offset[3] = {linear[0] - origin[0], linear[1] - origin[1], linear[2] - origin[2]};
    float w[4];
    for (int i = 0; i < 3; ++i) {
      w[i] = static_cast<float>(t.inverse[i][0] * offset[0] + t.inverse[i][1] * offset[1] +
                                t.inverse[i][2] * offset[2]);
    }
    w[3] = 1 - w[0] - w[1] - w[2];
    if (*std::min_element(w, w + 4) < -kSlack) continue;
    float spread = 0;
    for (int i = 0; i < 4; ++i)
      spread += std::max(w[i], 0.0f) * apart[static_cast<std::size_t>(t.set[i])];
    if (spread >= bestSpread) continue;
    bestSpread = spread;
    for (int i = 0; i < 4; ++i) {
      bestSet[i] = t.set[i];
      bestShare[i] = w[i];
    }
  }
  if (bestSpread == 1e30f) return best;
  // A colour of a small share whose lightness is far from the target's would stand out as lone
  // dots: it goes while the others, smallest share first, still make a colour no one tells from
  // the target side by side; when they cannot, there is no calm mix of near colours. One of
  // about the target's lightness reads as a faint tint, and stays.
  const auto standsOut = [&](int colour) {
    const float* p = pal.linear[colour];
    return std::fabs(labOfLinear(p[0], p[1], p[2]).l - target.l) > kLoneDotContrast;
  };
  bool kept[4];
  for (int i = 0; i < 4; ++i) kept[i] = bestShare[i] > kSlack;
  const auto mixOf = [&] {
    FlatMix mix{0, {0, 0, 0}};
    float total = 0;
    for (int i = 0; i < 4; ++i) {
      if (!kept[i]) continue;
      mix.colours = static_cast<std::uint16_t>(mix.colours | 1u << bestSet[i]);
      total += bestShare[i];
      for (int k = 0; k < 3; ++k) mix.linear[k] += bestShare[i] * pal.linear[bestSet[i]][k];
    }
    for (float& v : mix.linear) v /= total;
    return mix;
  };
  best = mixOf();
  for (;;) {
    int smallest = -1;
    for (int i = 0; i < 4; ++i) {
      if (kept[i] && bestShare[i] < kLeastShare && standsOut(bestSet[i]) &&
          (smallest < 0 || bestShare[i] < bestShare[smallest])) {
        smallest = i;
      }
    }
    if (smallest < 0) break;
    kept[smallest] = false;
    const FlatMix fewer = mixOf();
    const Lab shifted = labOfLinear(fewer.linear[0], fewer.linear[1], fewer.linear[2]);
    if (labDistanceSquared(shifted, target) > kJustNoticeable * kJustNoticeable)
      return {kAnyColour, {linear[0], linear[1], linear[2]}};
    best = fewer;
  }
  return best;
}

FlatMix nearestMix(std::uint16_t colours, const float* linear) {
  const LinearPalette& pal = linearPalette();
  const Members members = membersOf(colours);
  FlatMix mix{colours, {linear[0], linear[1], linear[2]}};
  if (members.n == 0) return mix;
  // Inside the hull of four of them, they make it exactly.
  const std::size_t n = members.n;
  const auto& set = members.set;
  for (std::size_t a = 0; a + 3 < n; ++a) {
    for (std::size_t b = a + 1; b + 2 < n; ++b) {
      for (std::size_t c = b + 1; c + 1 < n; ++c) {
        for (std::size_t d = c + 1; d < n; ++d) {
          const float* p[4] = {pal.linear[set[a]], pal.linear[set[b]], pal.linear[set[c]],
                               pal.linear[set[d]]};
          float w[4];
          if (barycentric(p, linear, w) && *std::min_element(w, w + 4) >= -kSlack) return mix;
        }
      }
    }
  }
  Problem problem{};
  for (std::size_t j = 0; j < n; ++j) {
    for (int k = 0; k < 3; ++k) problem.column[j][k] = pal.linear[set[j]][k];
  }
  for (int k = 0; k < 3; ++k) problem.target[k] = linear[k];
  return mixOfShares(members, solve(problem, n));
}

FlatMix calmMix(std::uint16_t colours, const float* linear) {
  const LinearPalette& pal = linearPalette();
  const Members members = membersOf(colours);
  if (members.n < 2) return nearestMix(colours, linear);
  // Lab taken as linear near the colour: its change for a unit change of each channel.
  const Lab at = labOfLinear(linear[0], linear[1], linear[2]);
  double slope[3][3];
  for (int c = 0; c < 3; ++c) {
    double moved[3] = {linear[0], linear[1], linear[2]};
    const double h = 1e-4 + 1e-3 * moved[c];
    moved[c] += h;
    const Lab m = labOfLinear(moved[0], moved[1], moved[2]);
    slope[0][c] = (m.l - at.l) / h;
    slope[1][c] = (m.a - at.a) / h;
    slope[2][c] = (m.b - at.b) / h;
  }
  const auto inLab = [&](const float* v, double* out) {
    for (int k = 0; k < 3; ++k)
      out[k] = slope[k][0] * v[0] + slope[k][1] * v[1] + slope[k][2] * v[2];
  };
  Problem problem{};
  for (std::size_t j = 0; j < members.n; ++j) {
    const float* p = pal.linear[members.set[j]];
    inLab(p, problem.column[j]);
    problem.linear[j] = kDotWeight * labDistanceSquared(labOfLinear(p[0], p[1], p[2]), at);
  }
  inLab(linear, problem.target);
  // The weighing goes through cube roots, which libraries round a little differently: shares to a
  // coarse step give every build the same mix, and so the same picture.
  std::array<double, kColours> shares = solve(problem, members.n);
  for (double& share : shares) share = std::round(share * kShareSteps) / kShareSteps;
  return mixOfShares(members, shares);
}
