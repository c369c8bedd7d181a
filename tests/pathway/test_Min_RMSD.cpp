// RMSD check and step planning: the table, the smallest RMSD, the console
// block, the planned number of steps and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pathway/Intermediate_Structures.hpp"
#include "pathway/Min_RMSD.hpp"
#include "pathway/Transition_Pathway.hpp"
#include "pathway_test_util.hpp"
#include "support/stop_check.hpp"

namespace {

// Two nodes at the origin; the second structure has both 5.0 along x.
const tp::CoordSet kA = {0, 0, 0, 0, 0, 0};
// Values run x of both nodes, then y, then z, so the two fives are x positions of two different
// nodes.
const tp::CoordSet kB = {5, 5, 0, 0, 0, 0};

TEST(MinRmsd, NoIterationsGivesOneZeroDeformation) {
  int32_t iterations = 0;
  tp::Deformations da, db;
  // The iteration count goes in as 0 and comes back as 1, with 3 * 2 zeros for either side, so the
  // RMSD table below still gets a row 1.
  tp::read_deformations("none", "none", iterations, 2, da, db);  // reads no file
  EXPECT_EQ(iterations, 1);
  EXPECT_EQ(da, tp::Deformations(6, 0.0f));
  EXPECT_EQ(db, tp::Deformations(6, 0.0f));

  tp::RmsdTable table;
  float min = -1.0f;
  pw::begin_capture();
  tp::minrmsd(iterations, kA, kB, da, db, table, min);
  const std::string out = pw::end_capture();
  // Row 0 holds the RMSD between the two structures before and after the deformations; row k holds
  // the size of deformation k, first structure then second. Nothing is deformed here, so row 0 is
  // 5 twice.
  EXPECT_EQ(table, (tp::RmsdTable{{5.0f, 5.0f}, {0.0f, 0.0f}}));
  EXPECT_EQ(min, 0.0f);

  const std::string stars = std::string(47, '*') + " ", blank(29, ' ');
  const std::string five = "   5.000000    ", zero = "   0.000000    ";
  EXPECT_EQ(out, stars + "\n" + "RMSD Check : \n" +
                     "Initial RMSD bwtween two ending struc.  5.000\n" +
                     "Final   RMSD bwtween two gap    struc.  5.000\n" + blank + "\n" +
                     "            0 " + five + " " + five + "\n" +
                     "            1 " + zero + " " + zero + "\n" + blank + "\n" +
                     "The smallest RMSD between adjacent states :  0.000\n" + stars + "\n" +
                     blank + "\n");

  float interval = 1.0f;
  int32_t steps = 0;
  pw::begin_capture();
  tp::plan_steps(interval, min, table, iterations, 2, steps);
  EXPECT_EQ(pw::end_capture(), "The steps in the transition pathway will be :      8\n");
  // A zero deformation still counts one step, which gives 1 for either side; the gap of 5 at
  // interval 1 gives 5 pieces and one step more.
  EXPECT_EQ(steps, 1 + 1 + 6);
}

TEST(MinRmsd, DeformationRowsAndSmallestEntry) {
  // One node; the first structure moves 3 then 4 along x, the second 1
  // along y; the initial RMSD is 10.
  const tp::CoordSet a = {0, 0, 0}, b = {10, 0, 0};
  // With one node, three values make one iteration. The iterations add up, so the first structure
  // ends at 3 + 4 = 7 along x before the gap is measured.
  const tp::Deformations da = {3, 0, 0, 4, 0, 0}, db = {0, 1, 0, 0, 0, 0};
  tp::RmsdTable table;
  float min = -1.0f;
  pw::begin_capture();
  tp::minrmsd(2, a, b, da, db, table, min);
  pw::end_capture();
  // Gap between (7, 0, 0) and (10, 1, 0): sqrt(10).
  EXPECT_EQ(table, (tp::RmsdTable{{10.0f, std::sqrt(10.0f)}, {3.0f, 1.0f}, {4.0f, 0.0f}}));
  // The minimum comes from the second structure's second deformation, which is zero, and not from
  // the gap.
  EXPECT_EQ(min, 0.0f);
}

// The expected sums go through the table row by row, then add the gap's pieces and one more step.
// In the first case the interval becomes 0.25, so 0.5 and 0.75 give 2 + 3, 0.25 and 0.5 give 1 +
// 2, and the gap of 1 gives 4 + 1: 13 steps in all.
TEST(StepPlanning, WorkedExamples) {
  struct Case {
    const char* what;
    tp::RmsdTable table;
    float interval, min;
    int32_t steps;
    float effective;
  };
  const Case cases[] = {
      {"interval 0 takes the smallest RMSD",
       {{3.0f, 1.0f}, {0.5f, 0.75f}, {0.25f, 0.5f}}, 0.0f, 0.25f, 2 + 3 + 1 + 2 + 4 + 1, 0.25f},
      {"an interval above every RMSD", {{3.0f, 1.0f}, {0.5f, 0.75f}, {0.25f, 0.5f}}, 10.0f, 0.25f,
       2 * 2 + 2, 10.0f},
      {"a piece of 2.9 at interval 1 counts 2", {{5.0f, 2.0f}, {2.9f, 0.5f}}, 1.0f, 0.5f,
       2 + 1 + 2 + 1, 1.0f},
  };
  for (const Case& c : cases) {
    float interval = c.interval;
    int32_t steps = 0;
    pw::begin_capture();
    // The interval is passed by reference and may be replaced, which is why a local copy goes in
    // and is compared afterwards. Row 0 of the table is no iteration, hence the size less one.
    tp::plan_steps(interval, c.min, c.table, static_cast<int32_t>(c.table.size()) - 1, 10, steps);
    pw::end_capture();
    EXPECT_EQ(steps, c.steps) << c.what;
    EXPECT_EQ(interval, c.effective) << c.what;
  }
}

// The count is the whole part of the RMSD over the interval, but at least 1, so 2.9 gives 2 and 0
// gives 1. A quotient too large for the count, such as 1e33 or infinity, gives the marker value
// instead of an out-of-range conversion.
TEST(StepPlanning, SubstepsRule) {
  EXPECT_EQ(tp::substeps(2.9f, 1.0f), 2);
  EXPECT_EQ(tp::substeps(1.0f, 1.0f), 1);
  EXPECT_EQ(tp::substeps(0.5f, 1.0f), 1);
  EXPECT_EQ(tp::substeps(0.0f, 1.0f), 1);
  EXPECT_EQ(tp::substeps(5.0f, 1.0f), 5);
  EXPECT_EQ(tp::substeps(1.0e30f, 1.0e-3f), tp::kTooManySteps);
  EXPECT_EQ(tp::substeps(std::numeric_limits<float>::infinity(), 1.0f), tp::kTooManySteps);
}

// Interval 0 falls back on the smallest RMSD, which is 0 here as well, so it stops like the tiny
// and negative ones.
TEST(StepPlanning, IntervalTooSmallStops) {
  const tp::RmsdTable table = {{5.0f, 5.0f}, {0.0f, 0.0f}};
  for (float interval : {0.0f, 1.0e-4f, -1.0f}) {
    EXPECT_TRUE(ts::reports_then_stops(
        [&] {
          float iv = interval;
          int32_t steps = 0;
          tp::plan_steps(iv, 0.0f, table, 1, 2, steps);
        },
        "Error!  The RMSD interval in the transition pathway is too small ! \n"))
        << interval;
  }
}

TEST(StepPlanning, TooManyStepsStopBeforeTheQuestion) {
  // Plans a pathway whose gap is `gap` at interval 0.001 for `nodes` nodes.
  auto plan = [](float gap, int32_t nodes) {
    const tp::RmsdTable table = {{gap, gap}, {0.0f, 0.0f}};
    float iv = 1.0e-3f;
    int32_t steps = 0;
    tp::plan_steps(iv, 0.0f, table, 1, nodes, steps);
  };
  // 1e7 / 0.001 is 1e10 pieces, beyond a 4-byte count, so the message names the limit and not a
  // number.
  EXPECT_TRUE(ts::reports_then_stops([&] { plan(1.0e7f, 10); },
                                     "Error! The transition pathway would have too many steps (over "
                                     "2147483647) for 10 common nodes: give a larger RMSD interval.\n"));
  // Fits in a 4-byte integer, but not in memory with 1000 nodes.
  const ts::StopResult r = ts::run_to_stop([&] { plan(1.0e5f, 1000); });
  EXPECT_EQ(r.status, 1);
  // The pattern takes digits alone between the parentheses, so the "over" wording of the previous
  // case would not match.
  EXPECT_TRUE(std::regex_search(r.console, std::regex("too many steps \\([0-9]+\\) for 1000 common nodes")))
      << r.console;
  // Within the memory budget of 2^30 values: 36,000 nodes and about 990 steps.
  const tp::RmsdTable table = {{0.9895f, 0.9895f}, {0.0f, 0.0f}};
  float iv = 1.0e-3f;
  int32_t steps = 0;
  pw::begin_capture();
  tp::plan_steps(iv, 0.0f, table, 1, 36000, steps);
  EXPECT_EQ(pw::end_capture(), "The steps in the transition pathway will be :    992\n");
  // 0.9895 / 0.001 is cut to 989 pieces, plus 1 for the gap and 1 for either zero deformation.
  EXPECT_EQ(steps, 992);
}

}  // namespace
