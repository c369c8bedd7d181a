// The shared cell grid: the candidates of a node hold every node within the
// reach along all three axes, on random sets, on sets spaced exactly at the
// reach, with nodes that are not finite and with spreads near the limits of
// the reals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "common/Cell_Grid.hpp"
#include "network/Nodes.hpp"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using network::Nodes;

bool finite(const Nodes& p, int32_t i) {
  return std::isfinite(p.x[i]) && std::isfinite(p.y[i]) && std::isfinite(p.z[i]);
}

// A coordinate list as `Real`s: nodes added as 4-byte values convert back exactly.
template <class Real>
std::vector<Real> as(const std::vector<double>& v) {
  return std::vector<Real>(v.begin(), v.end());
}

// Exact |a - b| <= r for finite a, b: the difference is formed in long
// double, which holds the difference of two 8-byte reals closely enough.
bool within(double a, double b, double r) {
  return std::fabs(static_cast<long double>(a) - static_cast<long double>(b)) <=
         static_cast<long double>(r);
}

// Checks the grid of `p`, built from its coordinates as `Real`s, against
// every pair: the candidates of a placed node hold itself and every placed
// node within `reach` along all axes, each node at most once; a node left
// out has no candidates and is nobody's.
template <class Real = double>
void check_grid(const Nodes& p, double reach, const char* what) {
  SCOPED_TRACE(what);
  geometry::CellGrid grid;
  const std::vector<Real> x = as<Real>(p.x), y = as<Real>(p.y), z = as<Real>(p.z);
  grid.build(p.size(), x.data(), y.data(), z.data(), reach);
  const int32_t n = p.size();
  int32_t finite_count = 0;
  for (int32_t i = 0; i < n; ++i) finite_count += finite(p, i);
  EXPECT_EQ(grid.placed(), finite_count);

  std::vector<int32_t> times(static_cast<std::size_t>(n));
  int64_t missed = 0, repeated = 0, stray = 0;
  for (int32_t i = 0; i < n; ++i) {
    std::fill(times.begin(), times.end(), 0);
    grid.for_each_candidate(i, [&](int32_t j) {
      ASSERT_TRUE(j >= 0 && j < n);
      ++times[static_cast<std::size_t>(j)];
    });
    for (int32_t j = 0; j < n; ++j) {
      const int32_t t = times[static_cast<std::size_t>(j)];
      if (t > 1) ++repeated;
      if (!finite(p, i) || !finite(p, j)) {
        if (t != 0) ++stray;
        continue;
      }
      const bool near = (std::isinf(reach) && reach > 0) ||
                        (within(p.x[i], p.x[j], reach) && within(p.y[i], p.y[j], reach) &&
                         within(p.z[i], p.z[j], reach));
      if ((near || i == j) && t == 0) {
        if (++missed <= 5) ADD_FAILURE() << "node " << j << " missing from the candidates of " << i;
      }
    }
  }
  EXPECT_EQ(missed, 0);
  EXPECT_EQ(repeated, 0);
  EXPECT_EQ(stray, 0);
}

TEST(CellGrid, RandomNodesAtSeveralDensities) {
  std::mt19937_64 rng(20261221);
  struct Case {
    int32_t n;
    double box, reach;
  } cases[] = {{600, 40.0, 7.5}, {600, 40.0, 15.0}, {400, 1000.0, 3.0}, {300, 5.0, 100.0},
               {500, 1.0e-6, 1.0e-8}, {2, 10.0, 1.0}};
  for (const Case& c : cases) {
    std::uniform_real_distribution<double> u(-c.box / 2, c.box / 2);
    Nodes d;
    Nodes f;
    for (int32_t i = 0; i < c.n; ++i) {
      d.add(u(rng), u(rng), u(rng));
      f.add(static_cast<float>(u(rng)), static_cast<float>(u(rng)), static_cast<float>(u(rng)));
    }
    check_grid(d, c.reach, "8-byte");
    check_grid<float>(f, c.reach, "4-byte");
  }
}

// Lattices spaced exactly at the reach (and at the reach rounded either way),
// some shifted off the origin: every neighbour sits on a cell boundary.
TEST(CellGrid, NodesExactlyAtTheReach) {
  for (double reach : {1.0, 0.1, 7.5, 15.000001, 3.0e-5, 1.0e6}) {
    for (double shift : {0.0, 0.3, -1234.5678, 1.0e7}) {
      for (double step : {reach, std::nextafter(reach, 0.0), std::nextafter(reach, kInf)}) {
        Nodes p;
        for (int a = 0; a < 7; ++a)
          for (int b = 0; b < 5; ++b)
            for (int c = 0; c < 4; ++c) p.add(shift + a * step, shift - b * step, c * step);
        check_grid(p, reach, "lattice");
      }
    }
  }
  // Pairs exactly the reach apart along one or more axes, at random places:
  // many fall across a cell boundary, where a cell narrower than the reach
  // would split them two cells apart.
  std::mt19937_64 rng(7);
  for (double reach : {1.0, 0.1, 7.5, 15.000001}) {
    std::uniform_real_distribution<double> u(0.0, 10 * reach);
    Nodes p;
    for (int k = 0; k < 1000; ++k) {
      const double a = u(rng), b = u(rng), c = u(rng);
      p.add(a, b, c);
      p.add(a + reach, k % 2 ? b + reach : b, k % 3 ? c : c - reach);
    }
    check_grid(p, reach, "pairs at the reach");
  }
  // A line of many more cells than nodes would need: the cells are widened.
  Nodes line;
  for (int a = 0; a < 50; ++a) line.add(a * 0.7, 0.0, a == 49 ? 1.0e9 : 0.0);
  line.add(0.7 * 48 + 0.7, 0.0, 1.0e9 - 0.7);
  check_grid(line, 0.7, "line");
}

TEST(CellGrid, NodesThatAreNotFiniteAreLeftOut) {
  Nodes p;
  p.add(0.0, 0.0, 0.0);
  p.add(kNaN, 0.0, 0.0);
  p.add(0.5, 0.5, 0.5);
  p.add(0.0, kInf, 0.0);
  p.add(0.0, 0.0, -kInf);
  p.add(1.0, 0.0, 0.0);
  p.add(kNaN, kNaN, kNaN);
  check_grid(p, 1.0, "mixed");

  Nodes none;
  none.add(kNaN, 0.0, 0.0);
  none.add(0.0, kInf, 0.0);
  check_grid(none, 1.0, "none finite");
  check_grid(Nodes{}, 1.0, "empty");

  Nodes f;
  f.add(0.0f, 0.0f, 0.0f);
  f.add(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
  f.add(0.25f, 0.0f, 0.0f);
  f.add(0.0f, std::numeric_limits<float>::infinity(), 0.0f);
  check_grid<float>(f, 0.5, "4-byte mixed");
}

// Spreads that overflow, tiny reaches over huge boxes, clusters far from the
// origin, and reaches that are zero, negative, infinite or not a number.
TEST(CellGrid, HugeSpreadsAndOddReaches) {
  const double big = std::numeric_limits<double>::max();
  Nodes p;
  p.add(-big, 0.0, 0.0);
  p.add(big, 0.0, 0.0);
  p.add(std::nextafter(big, 0.0), 0.0, 0.0);
  p.add(0.0, -big, big);
  p.add(0.0, 0.0, 0.0);
  p.add(1.0, 1.0, 1.0);
  p.add(1.0e300, 1.0e300, 1.0e300);
  p.add(1.0e300 + 1.0e285, 1.0e300, 1.0e300);
  for (int a = 0; a < 20; ++a) p.add(1.0e15 + a, -1.0e15 - a, 1.0e15);
  for (double reach : {1.0, 1.0e-300, 1.0e285, 1.0e300, big, kInf, 0.0, -1.0, kNaN}) {
    check_grid(p, reach, "8-byte spread");
  }

  const float fbig = std::numeric_limits<float>::max();
  Nodes f;
  f.add(-fbig, -fbig, -fbig);
  f.add(fbig, fbig, fbig);
  f.add(0.0f, 0.0f, 0.0f);
  f.add(1.0e-25f, 0.0f, 0.0f);
  f.add(2.0e-25f, 1.0e-25f, 0.0f);
  f.add(1.0e-38f, 0.0f, 0.0f);
  for (double reach : {1.0e-18, 1.0e-25, 0.0, 7.5, 1.0e38, kInf})
    check_grid<float>(f, reach, "4-byte spread");

  // Coinciding nodes stay together whatever the reach.
  Nodes same;
  for (int a = 0; a < 5; ++a) same.add(3.0, -2.0, 1.0e200);
  same.add(4.0, -2.0, 1.0e200);
  for (double reach : {0.0, -5.0, 1.0e-300, kNaN}) check_grid(same, reach, "coinciding");
}

}  // namespace
