// Intermediate structures: the three phases, their assembly, the console
// summary and the step-count guard.
#include <gtest/gtest.h>

#include "pathway/Intermediate_Structures.hpp"
#include "pathway/Min_RMSD.hpp"
#include "pathway_test_util.hpp"
#include "support/stop_check.hpp"

namespace {

// Step s (1-based) of n nodes.
tp::CoordSet step(const tp::Intermediates& all, int32_t n, int32_t s) {
  const std::size_t w = 3 * static_cast<std::size_t>(n);
  return tp::CoordSet(all.begin() + static_cast<std::ptrdiff_t>((s - 1) * w),
                      all.begin() + static_cast<std::ptrdiff_t>(s * w));
}

TEST(Interstru, StraightLineInFifths) {
  const tp::CoordSet a = {0, 0, 0, 0, 0, 0}, b = {5, 5, 0, 0, 0, 0};
  const tp::Deformations zero(6, 0.0f);
  const tp::RmsdTable table = {{5.0f, 5.0f}, {0.0f, 0.0f}};
  tp::Intermediates all;
  pw::begin_capture();
  tp::interstru(1, 8, 1.0f, a, b, zero, zero, table, all);
  const std::string out = pw::end_capture();
  ASSERT_EQ(all.size(), 8u * 6u);
  EXPECT_EQ(step(all, 2, 1), a);
  EXPECT_EQ(step(all, 2, 2), a);
  for (int32_t s = 3; s <= 6; ++s) {
    const tp::CoordSet p = step(all, 2, s);
    EXPECT_FLOAT_EQ(p[0], static_cast<float>(s - 2));
    EXPECT_FLOAT_EQ(p[1], static_cast<float>(s - 2));
    EXPECT_EQ(p[2], 0.0f);
  }
  EXPECT_EQ(step(all, 2, 7), b);
  EXPECT_EQ(step(all, 2, 8), b);

  const std::string blank(29, ' '), dashes = "|--------------------------------------------|";
  EXPECT_EQ(out, blank + "\n" + dashes + "\n" + "| Transition steps [Struc. A]:   1\n" +
                     "| Transition steps [Gap]     :   6\n" +
                     "| Transition steps [Struc. B]:   1\n" + dashes + "\n" + blank + "\n");
}

TEST(Interstru, DeformationsOnBothSidesEndExactlyAtTheStructures) {
  // One node.  First side: 2.9 then 0.5 along x; second side: 1.5 along y.
  const tp::CoordSet a = {0.1f, 0.2f, 0.3f}, b = {10.0f, 4.0f, -2.0f};
  const tp::Deformations da = {2.9f, 0, 0, 0.5f, 0, 0}, db = {0, 1.5f, 0, 0, 0.25f, 0};
  tp::RmsdTable table;
  float min = 0.0f;
  pw::begin_capture();
  tp::minrmsd(2, a, b, da, db, table, min);
  pw::end_capture();
  const float interval = 1.0f;
  const int64_t planned = tp::planned_steps(2, interval, table);
  // A: 2 + 1; B: 1 + 1; gap: substeps(gap) + 1.
  EXPECT_EQ(planned, 3 + 2 + tp::substeps(table[0][1], interval) + 1);
  tp::Intermediates all;
  pw::begin_capture();
  tp::interstru(2, static_cast<int32_t>(planned), interval, a, b, da, db, table, all);
  pw::end_capture();
  const int32_t m = static_cast<int32_t>(planned);
  EXPECT_EQ(step(all, 1, 1), a);
  EXPECT_EQ(step(all, 1, m), b);
  // The piece of 2.9 is cut in two: fractions 0 and 0.5.
  EXPECT_EQ(step(all, 1, 2), (tp::CoordSet{0.5f * 2.9f + 0.1f, 0.2f, 0.3f}));
  // Then the first side's second deformation from its start.
  EXPECT_EQ(step(all, 1, 3)[0], 0.1f + 2.9f);
  // Phase B reversed: the step before the last is the second structure moved
  // by its first deformation at fraction 0 of the second one.
  EXPECT_EQ(step(all, 1, m - 1), (tp::CoordSet{10.0f, 4.0f + 1.5f, -2.0f}));
}

TEST(Interstru, DisagreeingStepCountStops) {
  const tp::CoordSet a = {0, 0, 0}, b = {5, 0, 0};
  const tp::Deformations zero(3, 0.0f);
  const tp::RmsdTable table = {{5.0f, 5.0f}, {0.0f, 0.0f}};
  EXPECT_TRUE(ts::reports_then_stops(
      [&] {
        tp::Intermediates all;
        tp::interstru(1, 9, 1.0f, a, b, zero, zero, table, all);
      },
      std::string(29, ' ') + "\n" + "Error! The total steps in the transition pathway, [Nstp] :     9\n" +
          "       The total steps in the transition pathway, [j]    :     8\n"));
}

}  // namespace
