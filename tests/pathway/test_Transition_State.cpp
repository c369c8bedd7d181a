// The transition state: the structures between two steps made as the steps
// are, the crossing of the two end energies found by bisection whatever the
// RMSD interval, a crossing at a step, no crossing at all, and the mark on
// the plot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "common/RMSD_Calculator.hpp"
#include "pathway/Energy_Plot.hpp"
#include "pathway/Intermediate_Structures.hpp"
#include "pathway/Min_RMSD.hpp"
#include "pathway/Transition_State.hpp"
#include "pathway_test_util.hpp"

namespace {

// A pathway of n nodes and its pieces, cut at one interval.
struct Pathway {
  int32_t n = 0, m = 0;
  tp::Intermediates steps;
  tp::PathPieces pieces;
  const float* step(int32_t s) const { return steps.data() + static_cast<std::size_t>(s) * 3 * n; }
};

void make_pathway(const tp::CoordSet& a, const tp::CoordSet& b, const tp::Deformations& da,
                  const tp::Deformations& db, int32_t iterations, float interval, Pathway& p) {
  p.n = static_cast<int32_t>(a.size() / 3);
  tp::RmsdTable table;
  float min_rmsd = 0.0f;
  pw::begin_capture();
  tp::minrmsd(iterations, a, b, da, db, table, min_rmsd);
  p.m = static_cast<int32_t>(tp::planned_steps(iterations, interval, table));
  tp::interstru(iterations, p.m, interval, a, b, da, db, table, p.steps);
  pw::end_capture();
  tp::path_pieces(iterations, interval, a, b, da, db, table, p.pieces);
}

// Twelve nodes of a helix (3.8 A apart), and the same helix with its second
// half swung about the middle node: two states of one chain.  Each end has
// two deformations, 0.3 and 0.25 of the way towards the other.
struct Hinge {
  static constexpr int32_t n = 12;
  tp::CoordSet a, b;
  tp::Deformations da, db;
  Hinge() : a(3 * n), b(3 * n), da(6 * n), db(6 * n) {
    for (int32_t k = 0; k < n; ++k) {
      const double t = 1.745 * k;
      const double p[3] = {2.3 * std::cos(t), 2.3 * std::sin(t), 1.5 * k};
      double q[3] = {p[0], p[1], p[2]};
      if (k > n / 2) {  // turned by 0.6 rad about the x axis through node n/2
        const double y = p[1] - 2.3 * std::sin(1.745 * (n / 2)), z = p[2] - 1.5 * (n / 2);
        q[1] = y * std::cos(0.6) - z * std::sin(0.6) + 2.3 * std::sin(1.745 * (n / 2));
        q[2] = y * std::sin(0.6) + z * std::cos(0.6) + 1.5 * (n / 2);
      }
      for (int c = 0; c < 3; ++c) {
        a[static_cast<std::size_t>(c * n + k)] = static_cast<float>(p[c]);
        b[static_cast<std::size_t>(c * n + k)] = static_cast<float>(q[c]);
      }
    }
    for (std::size_t q = 0; q < a.size(); ++q) {
      const float d = b[q] - a[q];
      da[q] = 0.3f * d + 0.01f * static_cast<float>(q % 5);
      da[a.size() + q] = 0.25f * d;
      db[q] = -0.3f * d;
      db[a.size() + q] = -0.25f * d - 0.01f * static_cast<float>(q % 3);
    }
  }
};

const tp::EnergyParameters kEnergy{1.0f, 7.0f, 0.05f, 0.0f};

float largest_difference(const float* x, const float* y, std::size_t w) {
  float d = 0.0f;
  for (std::size_t q = 0; q < w; ++q) d = std::max(d, std::fabs(x[q] - y[q]));
  return d;
}

TEST(PathPoint, RunsFromEachStepToTheNextOnTheirPiece) {
  // Coarse and fine cuts, so that steps meet at the ends of every piece: the
  // first structure's deformations, the gap, the second's walked backwards.
  const Hinge h;
  for (const float interval : {0.9f, 0.15f}) {
    SCOPED_TRACE(testing::Message() << "interval " << interval);
    Pathway p;
    make_pathway(h.a, h.b, h.da, h.db, 2, interval, p);
    const std::size_t w = 3 * static_cast<std::size_t>(p.n);
    std::vector<float> at(w);
    for (int32_t s = 0; s + 1 < p.m; ++s) {
      SCOPED_TRACE(testing::Message() << "from step " << s + 1);
      tp::path_point(p.pieces, s, 0.0f, at.data());
      EXPECT_TRUE(std::equal(at.begin(), at.end(), p.step(s)));  // the step itself, bit for bit
      tp::path_point(p.pieces, s, 1.0f, at.data());
      EXPECT_LT(largest_difference(at.data(), p.step(s + 1), w), 1e-5f);
      // Half-way: on the straight segment between the two steps.
      tp::path_point(p.pieces, s, 0.5f, at.data());
      std::vector<float> middle(w);
      for (std::size_t q = 0; q < w; ++q) middle[q] = 0.5f * (p.step(s)[q] + p.step(s + 1)[q]);
      EXPECT_LT(largest_difference(at.data(), middle.data(), w), 1e-5f);
    }
  }
}

TEST(TransitionState, TheSameCrossingWhateverTheInterval) {
  const Hinge h;
  struct Found {
    float interval;
    tp::TransitionState ts;
  };
  std::vector<Found> found;
  for (const float interval : {0.9f, 0.5f, 0.25f, 0.05f, 0.01f}) {
    SCOPED_TRACE(testing::Message() << "interval " << interval);
    Pathway p;
    make_pathway(h.a, h.b, h.da, h.db, 2, interval, p);
    tp::EnergyTable table;
    tp::energy_table(kEnergy, p.n, p.m, p.steps, table);
    tp::TransitionState ts;
    tp::find_transition_state(kEnergy, p.n, p.m, p.steps, table, p.pieces, ts);
    ASSERT_TRUE(ts.found);
    // The bracket: the end energies on either side of their crossing.
    const auto s = static_cast<std::size_t>(ts.step - 1);
    EXPECT_LT(tp::end_energy_difference(kEnergy, table.eng1[s], table.eng2[s]), 0.0f);
    EXPECT_GE(tp::end_energy_difference(kEnergy, table.eng1[s + 1], table.eng2[s + 1]), 0.0f);
    // At the state they are equal, up to the tolerance of the bisection.
    EXPECT_LT(std::fabs(tp::end_energy_difference(kEnergy, ts.eng1, ts.eng2)), 1e-3f * ts.eng1);
    EXPECT_GT(ts.halvings, 0);
    // It lies between the two steps, where path_point puts it, and the
    // table's own sums give its energies.
    std::vector<float> at(3 * static_cast<std::size_t>(p.n));
    tp::path_point(p.pieces, static_cast<int64_t>(s), ts.way, at.data());
    EXPECT_EQ(at, ts.structure);
    tp::Intermediates with_state(p.steps.begin(), p.steps.begin() + static_cast<std::ptrdiff_t>(at.size()));
    with_state.insert(with_state.end(), at.begin(), at.end());
    with_state.insert(with_state.end(), p.steps.end() - static_cast<std::ptrdiff_t>(at.size()), p.steps.end());
    tp::EnergyTable three;
    tp::energy_table(kEnergy, p.n, 3, with_state, three);
    EXPECT_EQ(three.eng1[1], ts.eng1);
    EXPECT_EQ(three.eng2[1], ts.eng2);
    EXPECT_EQ(three.energy[1], ts.energy);
    EXPECT_EQ(three.rate[1], ts.rate);
    found.push_back({interval, ts});
  }
  for (const Found& f : found) {
    SCOPED_TRACE(testing::Message() << "interval " << f.interval);
    EXPECT_NEAR(f.ts.energy, found.back().ts.energy, 1e-4f * found.back().ts.energy);
    EXPECT_NEAR(f.ts.rate, found.back().ts.rate, 1e-4f);
  }
  // The coarsest cut misses the barrier by far more than 10%, the finest
  // by far less.
  EXPECT_TRUE(found.front().ts.coarse);
  EXPECT_FALSE(found.back().ts.coarse);
}

TEST(TransitionState, CrossingAtAStepIsThatStepAndNoCrossingIsNone) {
  // Two nodes 3 apart, then 5: the straight line at half the RMSD between
  // the ends has a step at 4, where both networks hold the same energy.
  const tp::CoordSet a = {0, 3, 0, 0, 0, 0}, b = {0, 5, 0, 0, 0, 0};
  const tp::Deformations zero(6, 0.0f);
  Pathway p;
  make_pathway(a, b, zero, zero, 1, std::sqrt(2.0f) / 2.0f, p);
  ASSERT_EQ(p.m, 5);  // 3, 3, 4, 5, 5
  ASSERT_EQ(p.step(2)[1], 4.0f);
  struct Case {
    const char* name;
    tp::EnergyParameters energy;
    bool found;
  };
  const Case cases[] = {
      {"the crossing at step 3", {1.0f, 10.0f, 0.0f, 0.0f}, true},
      {"the end state far below", {1.0f, 10.0f, 0.0f, 5.0f}, false},
      {"the end state far above", {1.0f, 10.0f, 0.0f, -5.0f}, false},
      {"no network: every difference 0", {1.0f, -1.0f, 0.0f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tp::EnergyTable table;
    tp::energy_table(c.energy, p.n, p.m, p.steps, table);
    tp::TransitionState ts;
    tp::find_transition_state(c.energy, p.n, p.m, p.steps, table, p.pieces, ts);
    EXPECT_EQ(ts.found, c.found);
    if (!c.found) continue;
    EXPECT_EQ(ts.step, 2);
    EXPECT_EQ(ts.way, 1.0f);
    EXPECT_EQ(ts.structure, tp::CoordSet(p.step(2), p.step(3)));
    EXPECT_EQ(ts.energy, 0.5f);
    EXPECT_EQ(ts.rate, 0.5f);
    EXPECT_FALSE(ts.coarse);
  }
}

TEST(EnergyPlot, MarksTheTransitionStateBetweenTwoSteps) {
  tp::EnergyTable t;
  t.energy = {0, 1, 1.5f, 0};
  t.eng1 = {0, 1, 2, 3};
  t.eng2 = {3, 2, 1, 0};
  const std::string without = tp::energy_svg(t, 3, "[a-b]");
  EXPECT_EQ(without.find("transition state"), std::string::npos);
  const tp::TransitionMark mark{2.5, 4.0f};
  const std::string svg = tp::energy_svg(t, 3, "[a-b]", &mark);
  EXPECT_NE(svg.find(">transition state (4.000)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">transition state</text>"), std::string::npos);  // the legend
  // The dotted line half-way between the x of steps 2 and 3 (on the
  // profile's path), and the diamond on the plot area even above every step.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, std::regex("stroke-dasharray=\"6 3\" d=\"M([0-9.]+) [0-9.]+ L([0-9.]+) [0-9.]+ L([0-9.]+)")));
  const double x2 = std::stod(m[2]), x3 = std::stod(m[3]);
  ASSERT_TRUE(std::regex_search(svg, m, std::regex("<line x1=\"([0-9.]+)\" y1=\"50.00\" x2=\"[0-9.]+\" y2=\"410.00\" stroke=\"#9467bd\"")));
  EXPECT_NEAR(std::stod(m[1]), 0.5 * (x2 + x3), 0.01);
  ASSERT_TRUE(std::regex_search(svg, m, std::regex("<polygon points=\"([0-9.]+),([0-9.]+) ")));
  EXPECT_NEAR(std::stod(m[1]), 0.5 * (x2 + x3), 0.01);
  EXPECT_GE(std::stod(m[2]) + 6.0, 50.0);
  EXPECT_LE(std::stod(m[2]) + 6.0, 410.0);
}

}  // namespace
