// The energy plot: every coordinate a finite number on the canvas whatever
// the energies, one line per series broken where a value is not finite, a
// bounded drawing for a long pathway, and the marker on the top-energy step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <sstream>
#include <string_view>
#include <string>
#include <vector>

#include "pathway/Energy_Plot.hpp"
#include "pathway/TopEnergyStructure.hpp"

namespace {

struct Point {
  double x, y;
};

// The points of every <path> of the document, one list per path, and the
// number of pen lifts ("M") of each.
struct Paths {
  std::vector<std::vector<Point>> points;
  std::vector<int> moves;
};

// (Read by hand: a long path is too long for std::regex's recursion.)
Paths paths_of(const std::string& svg) {
  Paths p;
  for (std::size_t at = svg.find("<path "); at != std::string::npos; at = svg.find("<path ", at + 1)) {
    const std::size_t d = svg.find(" d=\"", at) + 4;
    const std::size_t end = svg.find('"', d);
    p.points.emplace_back();
    p.moves.push_back(0);
    std::istringstream in(svg.substr(d, end - d));
    char op = 0;
    Point q{};
    while (in >> op >> q.x >> q.y) {
      EXPECT_TRUE(op == 'M' || op == 'L') << op;
      p.points.back().push_back(q);
      p.moves.back() += op == 'M';
    }
    EXPECT_TRUE(in.eof()) << "unreadable path data";
  }
  return p;
}

// Every number of a coordinate attribute and of every path lies on the
// 800 x 480 canvas; no field overflowed or held a non-number.
void expect_on_canvas(const std::string& svg) {
  EXPECT_EQ(svg.find('*'), std::string::npos);
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  for (const char* name : {" x=\"", " x1=\"", " x2=\"", " cx=\"", " y=\"", " y1=\"", " y2=\"", " cy=\""}) {
    const double limit = std::string_view(name).find('x') != std::string_view::npos ? 800.0 : 480.0;
    for (std::size_t at = svg.find(name); at != std::string::npos; at = svg.find(name, at + 1)) {
      const double v = std::stod(svg.substr(at + std::strlen(name), 12));
      EXPECT_TRUE(v >= 0.0 && v <= limit) << svg.substr(at, 20);
    }
  }
  for (const auto& list : paths_of(svg).points)
    for (const Point& q : list) EXPECT_TRUE(q.x >= 0 && q.x <= 800 && q.y >= 0 && q.y <= 480);
}

// The centre of the marker dot, or (-1, -1) when there is none.
Point marker_of(const std::string& svg) {
  std::smatch m;
  if (!std::regex_search(svg, m, std::regex("<circle cx=\"([0-9.]+)\" cy=\"([0-9.]+)\"")))
    return {-1, -1};
  return {std::stod(m[1]), std::stod(m[2])};
}

tp::EnergyTable table_of(std::vector<float> energy, std::vector<float> eng1,
                         std::vector<float> eng2) {
  tp::EnergyTable t;
  t.energy = std::move(energy);
  t.eng1 = std::move(eng1);
  t.eng2 = std::move(eng2);
  return t;
}

int32_t top_of(const tp::EnergyTable& t) {
  int32_t top = 1;
  float e = 0.0f;
  tp::top_step(t.energy, top, e);
  return top;
}

TEST(EnergyPlot, EveryCaseDrawsOnTheCanvasAndMarksTheTopStep) {
  const float nan = std::nanf(""), inf = INFINITY;
  struct Case {
    const char* name;
    tp::EnergyTable table;
    int32_t top;           // the step the marker stands on
    int energy_moves;      // pen lifts of the profile's line
  };
  const std::vector<Case> cases = {
      {"rise and fall", table_of({0, 1, 3, 2}, {0, 2, 5, 9}, {9, 5, 2, 0}), 3, 1},
      {"one step", table_of({0.5f}, {0}, {1}), 1, 1},
      {"flat at zero", table_of({0, 0, 0}, {0, 0, 0}, {0, 0, 0}), 1, 1},
      // No energy above zero: step 1, as the top-energy structure takes it.
      {"all negative", table_of({-3, -1, -2}, {1, 2, 3}, {3, 2, 1}), 1, 1},
      {"not finite", table_of({1, nan, 2, 4, -inf, 3}, {1, 2, 3, 4, 5, 6}, {1, inf, 1, 1, nan, 1}), 4, 3},
      {"huge", table_of({1e30f, 3e30f, 2e30f}, {0, 1e30f, 2e30f}, {3e30f, 0, 0}), 2, 1},
      {"tiny", table_of({1e-7f, 3e-7f, 2e-7f}, {0, 1e-7f, 2e-7f}, {3e-7f, 0, 0}), 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(top_of(c.table), c.top);
    const std::string svg = tp::energy_svg(c.table, c.top, "[ab12-cd34]");
    expect_on_canvas(svg);
    EXPECT_NE(svg.find("Energy of every step of [ab12-cd34]"), std::string::npos);
    EXPECT_NE(svg.find(">top-energy step " + std::to_string(c.top)), std::string::npos);
    const Paths p = paths_of(svg);
    ASSERT_EQ(p.points.size(), 3u);  // Eng1, Eng2, Energy
    EXPECT_EQ(p.moves[2], c.energy_moves);
    std::size_t finite = 0;
    for (float v : c.table.energy) finite += std::isfinite(v);
    EXPECT_EQ(p.points[2].size(), finite);
    // The dot is the profile's point of the top step; steps run left to right.
    const Point dot = marker_of(svg);
    std::size_t at = 0;
    for (std::size_t s = 0; s + 1 < static_cast<std::size_t>(c.top); ++s) at += std::isfinite(c.table.energy[s]);
    ASSERT_LT(at, p.points[2].size());
    EXPECT_EQ(dot.x, p.points[2][at].x);
    EXPECT_EQ(dot.y, p.points[2][at].y);
    for (std::size_t i = 1; i < p.points[2].size(); ++i) EXPECT_GT(p.points[2][i].x, p.points[2][i - 1].x);
  }
}

TEST(EnergyPlot, HigherEnergyIsHigherOnThePicture) {
  const tp::EnergyTable t = table_of({0, 2, 1}, {0, 2, 1}, {0, 2, 1});
  const Paths p = paths_of(tp::energy_svg(t, 2, "[a-b]"));
  for (const auto& line : p.points) {
    ASSERT_EQ(line.size(), 3u);
    EXPECT_LT(line[1].y, line[2].y);
    EXPECT_LT(line[2].y, line[0].y);
  }
}

// A long pathway is drawn by the extremes of at most 1000 step groups: the
// document stays small and the top step still stands out.
TEST(EnergyPlot, ALongPathwayKeepsItsPeakInABoundedDrawing) {
  const std::size_t m = 200000, peak = 123456;
  std::vector<float> e(m);
  for (std::size_t s = 0; s < m; ++s) e[s] = static_cast<float>(s % 97) * 0.01f;
  e[peak] = 50.0f;
  const tp::EnergyTable t = table_of(e, e, e);
  const int32_t top = top_of(t);
  ASSERT_EQ(top, static_cast<int32_t>(peak + 1));
  const std::string svg = tp::energy_svg(t, top, "[a-b]");
  EXPECT_LT(svg.size(), 200000u);
  expect_on_canvas(svg);
  const Paths p = paths_of(svg);
  ASSERT_EQ(p.points.size(), 3u);
  EXPECT_LE(p.points[2].size(), 2000u);
  double highest = 480;
  for (const Point& q : p.points[2]) highest = std::min(highest, q.y);
  const Point dot = marker_of(svg);
  EXPECT_EQ(dot.y, highest);  // the peak is drawn, and the dot sits on it
  EXPECT_NEAR(dot.x, 90 + 480.0 * peak / (m - 1), 0.01);
}

}  // namespace
