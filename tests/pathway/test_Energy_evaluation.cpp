// Energy evaluation: network energies against the first and last steps,
// the two-state energy, rate and diversity, the table file; the pair list
// gives exactly the sums of the loop over all pairs.
#include <gtest/gtest.h>

#include <cmath>

#include "all_pairs_energy.hpp"
#include "pathway/Energy_evaluation.hpp"
#include "all_pairs_energy.hpp"
#include "pathway_test_util.hpp"
#include "support/stop_check.hpp"

namespace {

// Uniform 4-byte reals in [0, 1) from a linear congruential sequence.
auto uniform_floats(uint32_t seed) {
  return [seed]() mutable {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
}


// Two nodes on the x axis, 3, 4 and 5 apart in three steps.
const tp::Intermediates kStretch = {0, 3, 0, 0, 0, 0,  //
                                    0, 4, 0, 0, 0, 0,  //
                                    0, 5, 0, 0, 0, 0};

tp::EnergyTable table_of(const tp::EnergyParameters& p, int32_t n, int32_t m,
                         const tp::Intermediates& x) {
  tp::EnergyTable t;
  tp::energy_table(p, n, m, x, t);
  return t;
}

TEST(EnergyTable, NoCouplingGivesTheSmallerNetworkEnergy) {
  const tp::EnergyTable t = table_of({1.0f, 10.0f, 0.0f, 0.0f}, 2, 3, kStretch);
  EXPECT_EQ(t.eng1, (std::vector<float>{0.0f, 0.5f, 2.0f}));
  EXPECT_EQ(t.eng2, (std::vector<float>{2.0f, 0.5f, 0.0f}));
  EXPECT_EQ(t.energy, (std::vector<float>{0.0f, 0.5f, 0.0f}));
  EXPECT_EQ(t.rate, (std::vector<float>{0.0f, 0.5f, 1.0f}));
  EXPECT_EQ(t.diversity, (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

TEST(EnergyTable, CouplingLowersTheEnds) {
  const tp::EnergyTable t = table_of({1.0f, 10.0f, 1.5f, 0.0f}, 2, 3, kStretch);
  // 0.5 (e2 - sqrt(e2^2 + 4 eps^2)) with e2 = 2: 0.5 (2 - sqrt(13)).
  EXPECT_FLOAT_EQ(t.energy[0], 0.5f * (2.0f - std::sqrt(13.0f)));
  EXPECT_LT(t.energy[0], 0.0f);
  EXPECT_LT(t.energy[2], 0.0f);
}

TEST(EnergyTable, NegativeCutoffLeavesBothNetworksEmpty) {
  const tp::EnergyTable t = table_of({1.0f, -1.0f, 1.0f, 1.5f}, 2, 3, kStretch);
  EXPECT_EQ(t.eng1, std::vector<float>(3, 0.0f));
  EXPECT_EQ(t.eng2, std::vector<float>(3, 0.0f));
  // 0.5 (-1.5 - sqrt(2.25 + 4)) = -2.
  EXPECT_EQ(t.energy, std::vector<float>(3, -2.0f));
}

TEST(EnergyTable, PairExactlyAtTheCutoffCounts) {
  // First-step distance 3, last-step distance 5.
  const tp::EnergyTable t = table_of({1.0f, 3.0f, 0.0f, 0.0f}, 2, 3, kStretch);
  EXPECT_EQ(t.eng1, (std::vector<float>{0.0f, 0.5f, 2.0f}));
  EXPECT_EQ(t.eng2, std::vector<float>(3, 0.0f));
}

TEST(EnergyTable, CoincidingEndStepsGiveRateZero) {
  // One node: out to (3, 4, 0) and back.
  const tp::Intermediates x = {0, 0, 0, 3, 4, 0, 0, 0, 0};
  const tp::EnergyTable t = table_of({1.0f, 10.0f, 0.0f, 0.0f}, 1, 3, x);
  EXPECT_EQ(t.rate, std::vector<float>(3, 0.0f));
  EXPECT_EQ(t.diversity, (std::vector<float>{0.0f, 5.0f, 0.0f}));
}

TEST(EnergyTable, PairListGivesTheSumsOfAllPairs) {
  // 400 nodes in a 40 A box, the last step a noisy shift of the first; a
  // duplicated node so that a cutoff of 0 finds a pair.
  const int32_t n = 400, m = 43;  // steps in groups of eight and a partial group
  const std::size_t w = 3 * static_cast<std::size_t>(n);
  auto rnd = uniform_floats(12345u);
  std::vector<float> a(w), b(w);
  for (std::size_t q = 0; q < w; ++q) {
    a[q] = 40.0f * rnd();
    b[q] = a[q] + 6.0f * (rnd() - 0.3f);
  }
  for (std::size_t k = 0; k < 3; ++k) {
    a[k * n + 7] = a[k * n + 3];
    b[k * n + 7] = b[k * n + 3];
  }
  tp::Intermediates x(w * m);
  for (int32_t s = 0; s < m; ++s) {
    const float f = static_cast<float>(s) / static_cast<float>(m - 1);
    for (std::size_t q = 0; q < w; ++q)
      x[static_cast<std::size_t>(s) * w + q] = f * (b[q] - a[q]) + a[q] + (s % 2) * 0.3f * rnd();
  }
  // The steps are shared among the threads: every sum is the same on one
  // thread, on two and on many, and so is the rest of the table.
  for (float cutoff : {-1.0f, 0.0f, 3.8f, 7.5f, 15.0f, 1000.0f}) {
    const tp::EnergyParameters p{0.7f, cutoff, 0.5f, 0.0f};
    std::vector<float> r1, r2;
    pw::all_pairs_energies(p, n, m, x, r1, r2);
    tp::EnergyTable one;
    for (const int threads : {1, 2, 15}) {
      SCOPED_TRACE(testing::Message() << "cutoff " << cutoff << ", " << threads << " threads");
      ts::ThreadCount count(threads);
      std::vector<float> e1, e2;
      tp::network_energies(p, n, m, x, e1, e2);
      EXPECT_EQ(e1, r1);
      EXPECT_EQ(e2, r2);
      tp::EnergyTable t;
      tp::energy_table(p, n, m, x, t);
      if (threads == 1) {
        one = t;
      } else {
        EXPECT_EQ(t.energy, one.energy);
        EXPECT_EQ(t.rate, one.rate);
        EXPECT_EQ(t.diversity, one.diversity);
      }
    }
  }
  // The pair list holds each pair once, in (i, j) order.
  tp::ContactPairs pairs;
  ASSERT_TRUE(tp::contact_pairs(n, a.data(), b.data(), 7.5f, pairs));
  for (std::size_t q = 0; q < pairs.j.size(); ++q) {
    EXPECT_LT(pairs.i[q], pairs.j[q]);
    if (q > 0) {
      EXPECT_TRUE(pairs.i[q - 1] < pairs.i[q] ||
                  (pairs.i[q - 1] == pairs.i[q] && pairs.j[q - 1] < pairs.j[q]));
    }
  }
  // Not finite: no pair list, the caller visits every pair.
  a[5] = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(tp::contact_pairs(n, a.data(), b.data(), 7.5f, pairs));
}

// The table of the two nodes' three steps, written as the run writes it.
void write_table(const std::string& first, const std::string& second, const tp::EnergyParameters& p,
              int32_t iterations, std::vector<float>& energies) {
  tp::EnergyTable table;
  tp::energy_table(p, 2, 3, kStretch, table);
  tp::energyevaluating(first, second, iterations, table, energies);
}

TEST(EnergyEvaluating, TableFile) {
  ts::TempDir dir;
  ts::ScopedCwd cwd(dir.path());
  dir.write("Energy_Function.inp", pw::energy_function("1.0", "10.0", "0.0", "0.0"));
  std::vector<float> energies;
  tp::EnergyParameters p;
  tp::read_energy_function(p);
  write_table("1ake", "4ake", p, 3, energies);
  EXPECT_EQ(energies, (std::vector<float>{0.0f, 0.5f, 0.0f}));
  EXPECT_EQ(dir.read("[1ake-4ake]_Energy Evaluation[03].dat"),
            "        Step    Rate      diversity          Energy         Eng1           Eng2\n"
            "    1    0.000000        0.000000        0.000000        0.000000        2.000000\n"
            "    2    0.500000        0.000000        0.500000        0.500000        0.500000\n"
            "    3    1.000000        0.000000        0.000000        2.000000        0.000000\n");
  // Iteration counts from 100 on give ER; values too wide give asterisks.
  dir.write("Energy_Function.inp", pw::energy_function("1.0e6", "10.0", "0.0", "0.0"));
  tp::read_energy_function(p);
  write_table("1ab ", "2ab ", p, 100, energies);
  const std::vector<std::string> rows = pw::lines_of(dir.read("[1ab -2ab ]_Energy Evaluation[ER].dat"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], "    1    0.000000        0.000000        0.000000        0.000000    ************");
}

TEST(EnergyEvaluating, ParameterFileErrors) {
  ts::TempDir dir;
  ts::ScopedCwd cwd(dir.path());
  std::vector<float> energies;
  auto evaluate = [&] {
    tp::EnergyParameters p;
    tp::read_energy_function(p);
    write_table("1ake", "4ake", p, 1, energies);
  };
  EXPECT_TRUE(ts::stops(evaluate, 1, "^Fatal: Energy_Function\\.inp: cannot open for reading"));
  dir.write("Energy_Function.inp", pw::energy_function("1.0", "ten", "0.0", "0.0"));
  EXPECT_TRUE(ts::stops(evaluate, 1, "^Fatal: Energy_Function\\.inp, record 6: .*ten"));
  dir.write("Energy_Function.inp", "a\nb\n1.0\nc\nd\n5.0\n");
  EXPECT_TRUE(ts::stops(evaluate, 1, "^Fatal: Energy_Function\\.inp, .*end of file$"));
  dir.write("Energy_Function.inp", pw::energy_function("1.0", "10", "nan", "0.0"));
  EXPECT_TRUE(ts::stops(evaluate, 1, "^Fatal: Energy_Function\\.inp, record 9: .*\"nan\" is not a number$"));
}

}  // namespace

TEST(EnergyTable, PairListIsTheSameOnAnyNumberOfThreads) {
  // 9,000 nodes at protein density: several ranges of nodes, joined in order.
  const int32_t n = 9000;
  const std::size_t w = 3 * static_cast<std::size_t>(n);
  auto rnd = uniform_floats(777u);
  std::vector<float> a(w), b(w);
  for (std::size_t q = 0; q < w; ++q) {
    a[q] = 96.5f * rnd();
    b[q] = a[q] + 3.0f * rnd();
  }
  tp::ContactPairs one;
  for (const int threads : {1, 2, 15}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    ts::ThreadCount count(threads);
    tp::ContactPairs pairs;
    ASSERT_TRUE(tp::contact_pairs(n, a.data(), b.data(), 10.0f, pairs));
    if (threads == 1) {
      one = pairs;
      ASSERT_GT(one.j.size(), 100000u);
      EXPECT_GT(one.i.back(), 3 * 2048);  // pairs from the last range too
      continue;
    }
    EXPECT_EQ(pairs.i, one.i);
    EXPECT_EQ(pairs.j, one.j);
    EXPECT_EQ(pairs.d_first, one.d_first);
    EXPECT_EQ(pairs.d_last, one.d_last);
  }
}

TEST(EnergyTable, PairListKeepsPairsWhoseDistanceUnderflows) {
  // 200 nodes 1e-25 apart on a line in the first step: every 4-byte distance
  // underflows to 0 and so lies within a cutoff of 0, although the nodes are
  // many cell widths apart in a grid sized by the spread.  The last step
  // spreads them 1 apart, so a missed pair would change Eng1 of that step.
  const int32_t n = 200, m = 2;
  const std::size_t w = 3 * static_cast<std::size_t>(n);
  tp::Intermediates x(w * m, 0.0f);
  for (int32_t k = 0; k < n; ++k) {
    x[static_cast<std::size_t>(k)] = static_cast<float>(k) * 1e-25f;
    x[w + static_cast<std::size_t>(k)] = static_cast<float>(k);
  }
  const tp::EnergyParameters p{1.0f, 0.0f, 0.0f, 0.0f};
  tp::ContactPairs pairs;
  ASSERT_TRUE(tp::contact_pairs(n, x.data(), x.data() + w, 0.0f, pairs));
  EXPECT_EQ(pairs.j.size(), static_cast<std::size_t>(n * (n - 1) / 2));
  std::vector<float> e1, e2, r1, r2;
  tp::network_energies(p, n, m, x, e1, e2);
  pw::all_pairs_energies(p, n, m, x, r1, r2);
  EXPECT_EQ(e1, r1);
  EXPECT_EQ(e2, r2);
  EXPECT_GT(e1[1], 0.0f);
}
