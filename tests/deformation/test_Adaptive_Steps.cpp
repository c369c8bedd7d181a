// Adaptive steps: the choice of modes by overlap, the step along them with a
// stand-in solver whose modes are known, and a real network step.
#include <gtest/gtest.h>

#include <cmath>

#include "common/RMSD_Calculator.hpp"
#include "deformation/Adaptive_Steps.hpp"
#include "dv_test_util.hpp"

namespace {

TEST(ChooseByOverlap, TakesTheLargestOverlapsUntilTheShareIsReached) {
  struct Case {
    std::vector<double> overlaps;
    std::vector<int32_t> chosen;
  } cases[] = {
      {{0.0, 0.0, 0.0}, {}},                  // nothing to follow
      {{0.5}, {0}},                           // one mode
      {{0.1, -0.8, 0.3, 0.05}, {1}},          // 0.8^2 = 0.64 >= 0.81 * 0.7425
      {{0.1, -0.6, 0.5, 0.05}, {1, 2}},       // 0.36 < 0.81 * 0.6225 <= 0.36 + 0.25
      {{0.6, 0.0, -0.6, 0.1}, {0, 2}},        // a tie: the lower mode first
      {{0.3, 0.3, 0.3, 0.3}, {0, 1, 2, 3}},   // equal overlaps: 3 of 4 give only 0.75
      {{-0.9, 0.1, 0.1}, {0}},                // 0.81 >= 0.81 * 0.83
  };
  for (const Case& c : cases) EXPECT_EQ(dv::choose_by_overlap(c.overlaps), c.chosen);
}

// A stand-in network: mode k (0-based) is the unit vector of row k of the
// modes' layout (row 3j + c); modes 0 and 1 are its zero modes, the others
// have eigenvalues 1, 2, 3, ...
modes::ModeSet unit_modes(const std::vector<double>& x, const std::vector<double>&,
                          const std::vector<double>&, float, float, int32_t nontrivial) {
  modes::ModeSet m;
  const std::size_t dim = 3 * x.size();
  m.node_count = static_cast<int32_t>(x.size());
  m.zero_count = 2;
  for (std::size_t k = 0; k < std::min(dim, std::size_t{2} + static_cast<std::size_t>(nontrivial)); ++k) {
    m.values.push_back(k < 2 ? 0.0 : static_cast<double>(k - 1));
    std::vector<double> v(dim, 0.0);
    v[k] = 1.0;
    m.vectors.insert(m.vectors.end(), v.begin(), v.end());
  }
  return m;
}

TEST(AdaptiveStep, FollowsTheChosenModesByTheFractionOfTheirProjection) {
  // Two nodes, coordinate sets x x y y z z.  The difference in the modes'
  // layout (x0 y0 z0 x1 y1 z1) is (9, 0, 0, 4, 0, -3): the zero modes cover
  // rows 0 and 1, modes 3 to 6 the rest, so the considered overlaps are
  // those of (z0, x1, y1, z1) = (0, 4, 0, -3) over |d| = sqrt(106).
  const tp::CoordSet moving = {0, 0, 0, 0, 0, 0};
  const tp::CoordSet target = {9, 4, 0, 0, 0, -3};
  dv::StepSettings s;
  s.modes_considered = 4;
  s.step_fraction = 0.5f;
  s.max_step_rmsd = 100.0f;
  std::vector<double> step;
  dv::StepReport report;
  dv::adaptive_step(s, unit_modes, 2, moving, target, step, report);
  EXPECT_EQ(report.considered, 4);
  ASSERT_EQ(report.chosen.size(), 2u);  // 16 falls short of 0.81 * 25, 16 + 9 reaches it
  EXPECT_EQ(report.chosen[0].number, 4);  // x1 (row 3), the larger overlap
  EXPECT_EQ(report.chosen[1].number, 6);  // z1 (row 5)
  EXPECT_DOUBLE_EQ(report.chosen[0].eigenvalue, 2.0);
  EXPECT_DOUBLE_EQ(report.chosen[0].overlap, 4.0 / std::sqrt(106.0));
  EXPECT_DOUBLE_EQ(report.chosen[1].overlap, -3.0 / std::sqrt(106.0));
  EXPECT_DOUBLE_EQ(report.cumulative_overlap, std::sqrt(25.0 / 106.0));
  EXPECT_FALSE(report.capped);
  // Half the projection: x1 by 2, z1 by -1.5; x0, left to the zero modes, not at all.
  EXPECT_EQ(step, (std::vector<double>{0, 2, 0, 0, 0, -1.5}));

  // The same step shortened to an RMSD of 0.5.
  s.max_step_rmsd = 0.5f;
  dv::adaptive_step(s, unit_modes, 2, moving, target, step, report);
  EXPECT_TRUE(report.capped);
  const double rmsd = std::sqrt((step[1] * step[1] + step[5] * step[5]) / 2.0);
  EXPECT_NEAR(rmsd, 0.5, 1e-12);
  EXPECT_NEAR(step[1] / step[5], -4.0 / 3.0, 1e-12);

  // No difference: no mode, no step.
  dv::adaptive_step(s, unit_modes, 2, moving, moving, step, report);
  EXPECT_TRUE(report.chosen.empty());
  EXPECT_EQ(step, std::vector<double>(6, 0.0));
}

TEST(AdaptiveStep, ANetworkStepOnARealPairNarrowsTheGap) {
  const tp::CoordSet a = dvt::ca_coordinates(dvt::conformer(1));
  const tp::CoordSet b = dvt::ca_coordinates(dvt::conformer(2));
  dv::StepSettings s;  // cutoff 15, 20 modes, half the projection
  s.max_step_rmsd = 100.0f;
  std::vector<double> step;
  dv::StepReport report;
  dv::adaptive_step(s, &modes::anm_modes, 76, a, b, step, report);
  EXPECT_EQ(report.considered, 20);
  EXPECT_FALSE(report.chosen.empty());
  for (const dv::ChosenMode& m : report.chosen) EXPECT_GE(m.number, 7);  // no rigid motion
  tp::CoordSet after = a;
  for (std::size_t q = 0; q < a.size(); ++q) after[q] = static_cast<float>(a[q] + step[q]);
  const float before_gap = geometry::rmsd(76, a.data(), b.data());
  const float after_gap = geometry::rmsd(76, after.data(), b.data());
  const double c = report.cumulative_overlap;
  // Half of the projection on the chosen modes removes 1 - (1 - 0.5)^2 of
  // their share of the squared gap (when not shortened).
  ASSERT_FALSE(report.capped);
  EXPECT_NEAR(after_gap * after_gap, before_gap * before_gap * (1.0 - 0.75 * c * c), 1e-3);
  EXPECT_LT(after_gap, before_gap);
}

}  // namespace
