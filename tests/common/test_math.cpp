// The vector and RMSD helpers of the pathway: exact 4-byte arithmetic in the
// stated order, and the two-digit text of ace.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/Math_Subroutine.hpp"
#include "common/RMSD_Calculator.hpp"

namespace {

TEST(Ace, DigitsAndErrorMarker) {
  struct Case {
    int32_t number, width;
    const char* text;
  } cases[] = {
      {7, 2, "07"},   {42, 2, "42"},   {0, 2, "00"},    {99, 2, "99"},    {100, 2, "ER"},
      {-5, 2, "ER"},  {-1, 2, "ER"},   {5, 3, "005"},   {1234, 3, "ER4"}, {120, 3, "120"},
      {2147483647, 2, "ER"},           {-2147483647 - 1, 2, "ER"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rec::ace(c.number, c.width), c.text) << c.number << "," << c.width;
}

// Coordinate sets: n x values, then n y values, then n z values.
std::vector<float> set(std::initializer_list<float> x, std::initializer_list<float> y,
                       std::initializer_list<float> z) {
  std::vector<float> v(x);
  v.insert(v.end(), y);
  v.insert(v.end(), z);
  return v;
}

TEST(Rmsd, WorkedCases) {
  const auto a = set({1.5f, -2.0f, 3.25f}, {0.5f, 7.0f, -1.0f}, {2.0f, 2.0f, 9.0f});
  EXPECT_EQ(geometry::rmsd(3, a.data(), a.data()), 0.0f);
  const auto shifted = set({2.5f, -1.0f, 4.25f}, {0.5f, 7.0f, -1.0f}, {2.0f, 2.0f, 9.0f});
  EXPECT_EQ(geometry::rmsd(3, a.data(), shifted.data()), 1.0f);
  const auto p = set({0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f});
  const auto q = set({2.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f});
  EXPECT_EQ(geometry::rmsd(2, p.data(), q.data()), std::sqrt(2.0f));
  EXPECT_EQ(geometry::rmsd(0, p.data(), q.data()), 0.0f);
}

TEST(Rmsd, EachSquareIsAddedOnItsOwn) {
  // node 1 gives 2^24; node 2 gives 1, 1, 1.  Added one by one, each 1 is a tie
  // that rounds back to 2^24; a node sum of 3 first would give 2^24 + 4.
  const auto a = set({4096.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f});
  const auto b = set({0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f});
  EXPECT_EQ(geometry::rmsd(2, a.data(), b.data()), std::sqrt(16777216.0f / 2.0f));
  EXPECT_NE(std::sqrt(16777216.0f / 2.0f), std::sqrt(16777220.0f / 2.0f));
}

TEST(Dotpduct3d, NodeTermLeftToRightThenSum) {
  // (1 + 1e8) - 1e8 is 0 in 4-byte reals; 1 + (1e8 - 1e8) would be 1
  const auto a = set({1.0f}, {1e4f}, {-1e4f});
  const auto b = set({1.0f}, {1e4f}, {1e4f});
  EXPECT_EQ(geometry::dotpduct3d(a.data(), b.data(), 1), 0.0f);
  // the node terms are added to the running sum in node order
  const auto c = set({4096.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  const auto d = set({4096.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(geometry::dotpduct3d(c.data(), d.data(), 3), 16777216.0f);
  const auto e = set({1.0f, 2.0f}, {3.0f, 4.0f}, {5.0f, 6.0f});
  EXPECT_EQ(geometry::dotpduct3d(e.data(), e.data(), 2), 1.0f + 9.0f + 25.0f + 4.0f + 16.0f + 36.0f);
}

}  // namespace
