// The GNM solver: ProDy's published Kirchhoff matrix and modes of 1UBI by
// both methods, the zero modes of networks in pieces, the Lanczos solution
// against the dense one, the products on threads, and the cross-correlations
// of a mode set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "modes/Correlations.hpp"
#include "modes/GNM_Modes.hpp"
#include "modes/Kirchhoff_Matrix.hpp"
#include "network/Contacts.hpp"
#include "network/Nodes.hpp"
#include "modes/network_nodes.hpp"
#include "support/test_support.hpp"

namespace {

using network::Nodes;

using modestest::contacts_of;
using modestest::pdb_nodes;
using modestest::random_nodes;

modes::ModeSet solve(const Nodes& n, float cutoff, int32_t k, modes::Factorisation method) {
  const network::Contacts c = contacts_of(n, cutoff);
  modes::SolveOptions o;
  o.method = method;
  return modes::gnm_modes(n.x, n.y, n.z, c.start, c.index, n.w, 1.0f, k, o);
}

double column_dot(const modes::ModeSet& a, std::size_t i, const std::vector<double>& b) {
  const auto n = static_cast<std::size_t>(a.node_count);
  double s = 0;
  for (std::size_t r = 0; r < n; ++r) s += a.vectors[i * n + r] * b[r];
  return s;
}

const modes::Factorisation kMethods[] = {modes::Factorisation::dense,
                                         modes::Factorisation::krylov};

TEST(GnmModes, TheKirchhoffMatrixOf1ubiIsProDys) {
  const Nodes n = pdb_nodes(ts::data("pdb1ubi_ca.pdb"));
  const network::Contacts c = contacts_of(n, 10.0f);
  const auto lower = modes::kirchhoff_lower(modes::kirchhoff_matrix(n, c.start, c.index, 1.0));
  // The peer's upper triangle, row col value, after a line with its count.
  std::istringstream in(ts::read_file(ts::data("gnm1ubi_kirchhoff.coo")));
  int64_t count = 0;
  ASSERT_TRUE(in >> count);
  EXPECT_EQ(count, lower.nonZeros());
  int64_t read = 0;
  for (int r, col; in >> r >> col;) {
    double v;
    ASSERT_TRUE(in >> v);
    EXPECT_EQ(lower.coeff(col - 1, r - 1), v) << r << " " << col;
    ++read;
  }
  EXPECT_EQ(read, count);
}

TEST(GnmModes, ReproduceProDysModesOf1ubiDenselyAndByLanczos) {
  const Nodes n = pdb_nodes(ts::data("pdb1ubi_ca.pdb"));
  ASSERT_EQ(n.x.size(), 76u);
  std::vector<double> ref_values;
  {
    std::istringstream in(ts::read_file(ts::data("gnm1ubi_evalues.dat")));
    int i;
    double v;
    while (in >> i >> v) ref_values.push_back(v);
  }
  ASSERT_EQ(ref_values.size(), 42u);
    // The file's values: the lowest 21 (the zero first), then the highest 21.
  {
    const modes::ModeSet all = solve(n, 10.0f, 75, modes::Factorisation::dense);
    ASSERT_EQ(all.values.size(), 76u);
    for (int i = 0; i < 21; ++i) EXPECT_NEAR(all.values[55 + i], ref_values[21 + i], 5.1e-6) << i;
  }
  // Rows "chain resname resnum" and the 20 lowest non-trivial modes (4 digits).
  std::vector<std::vector<double>> ref_vectors(20, std::vector<double>(76));
  {
    std::istringstream in(ts::read_file(ts::data("gnm1ubi_vectors.dat")));
    for (int r = 0; r < 76; ++r) {
      std::string chain, name;
      int number;
      ASSERT_TRUE(in >> chain >> name >> number);
      for (auto& v : ref_vectors) ASSERT_TRUE(in >> v[r]);
    }
  }
  for (const auto method : kMethods) {
    SCOPED_TRACE(static_cast<int>(method));
    const modes::ModeSet m = solve(n, 10.0f, 20, method);
    ASSERT_EQ(m.node_count, 76);
    ASSERT_EQ(m.per_node, 1);
    ASSERT_EQ(m.zero_count, 1);
    ASSERT_EQ(m.values.size(), 21u);
    ASSERT_EQ(m.vectors.size(), 21u * 76u);
    EXPECT_LT(std::fabs(m.values[0]), 1e-12);
    // The peer's values have 5 decimals.
    for (int i = 1; i < 21; ++i) EXPECT_NEAR(m.values[i], ref_values[i], 5.1e-6) << "mode " << i;
    for (int j = 0; j < 20; ++j) {
      double norm = 0;
      for (const double v : ref_vectors[j]) norm += v * v;
      EXPECT_GE(std::fabs(column_dot(m, j + 1, ref_vectors[j])) / std::sqrt(norm), 0.9999)
          << "mode " << j + 2;
    }
  }
}

// Connected, in two pieces, and in two pieces with a node far from both:
// one zero mode per piece, each the unit vector constant over its piece, and
// the same non-trivial modes densely and by Lanczos (1,000 nodes, above the
// dense limit of the automatic choice).
TEST(GnmModes, EveryConnectedPieceHasOneZeroModeConstantOverIt) {
  const Nodes one = random_nodes(1000, 48.0, 1);
  Nodes two = random_nodes(500, 38.0, 2);
  const Nodes far = random_nodes(500, 38.0, 3, 200.0);
  for (int i = 0; i < far.size(); ++i) two.add(far.x[i], far.y[i], far.z[i]);
  Nodes three = two;
  three.add(-500.0, 0.0, 0.0);
  const struct {
    const char* name;
    const Nodes& nodes;
    std::vector<int> first_of_piece;  // the first node of every piece, then the end
  } cases[] = {{"connected", one, {0, 1000}},
               {"two pieces", two, {0, 500, 1000}},
               {"two pieces and a lone node", three, {0, 500, 1000, 1001}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int pieces = static_cast<int>(c.first_of_piece.size()) - 1;
    const modes::ModeSet dense = solve(c.nodes, 10.0f, 12, modes::Factorisation::dense);
    const modes::ModeSet lanczos = solve(c.nodes, 10.0f, 12, modes::Factorisation::krylov);
    for (const modes::ModeSet* m : {&dense, &lanczos}) {
      ASSERT_EQ(m->zero_count, pieces);
      ASSERT_EQ(m->values.size(), static_cast<std::size_t>(pieces) + 12u);
      const auto n = static_cast<std::size_t>(m->node_count);
      for (int p = 0; p < pieces; ++p) {
        EXPECT_LT(std::fabs(m->values[p]), 1e-12);
        const int size = c.first_of_piece[p + 1] - c.first_of_piece[p];
        for (std::size_t i = 0; i < n; ++i) {
          const bool inside = static_cast<int>(i) >= c.first_of_piece[p] &&
                              static_cast<int>(i) < c.first_of_piece[p + 1];
          ASSERT_NEAR(m->vectors[p * n + i], inside ? 1.0 / std::sqrt(size) : 0.0, 1e-15)
              << "piece " << p << " node " << i;
        }
      }
    }
    for (std::size_t j = static_cast<std::size_t>(pieces); j < dense.values.size(); ++j) {
      EXPECT_NEAR(lanczos.values[j], dense.values[j], 1e-9 * dense.values[j]) << "mode " << j;
      // Both with the sign rule: the same vectors, not only the same lines.
      std::vector<double> v(dense.vectors.begin() + static_cast<std::ptrdiff_t>(j * dense.node_count),
                            dense.vectors.begin() + static_cast<std::ptrdiff_t>((j + 1) * dense.node_count));
      EXPECT_GT(column_dot(lanczos, j, v), 1.0 - 1e-9) << "mode " << j;
    }
  }
}

// Networks of one, two and three nodes, whose modes are known: a lone node,
// a pair (the highest value of a pair's matrix is its Gershgorin bound), a
// line of three (values 0, 1 and 3); each vector with the sign rule.
TEST(GnmModes, TheSmallestNetworksHaveTheirKnownModes) {
  const double r = 1.0 / std::sqrt(2.0), t = 1.0 / std::sqrt(3.0), s6 = 1.0 / std::sqrt(6.0);
  const struct {
    const char* name;
    std::vector<double> x;
    std::vector<double> values;
    std::vector<double> vectors;
  } cases[] = {
      {"one node", {0.0}, {0.0}, {1.0}},
      {"a pair", {0.0, 3.0}, {0.0, 2.0}, {r, r, r, -r}},
      {"a line of three", {0.0, 3.0, 6.0}, {0.0, 1.0, 3.0}, {t, t, t, r, 0.0, -r, -s6, 2 * s6, -s6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Nodes n;
    for (const double x : c.x) n.add(x, 0.0, 0.0);
    for (const auto method : kMethods) {
      const modes::ModeSet m = solve(n, 4.0f, 5, method);
      ASSERT_EQ(m.zero_count, 1);
      ASSERT_EQ(m.values.size(), c.values.size());
      for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(m.values[i], c.values[i], 1e-14);
      for (std::size_t i = 0; i < c.vectors.size(); ++i) EXPECT_NEAR(m.vectors[i], c.vectors[i], 1e-14);
    }
  }
}

TEST(GnmModes, ProductsSharedAmongThreadsAreTheProductsOfOneThread) {
  const Nodes n = random_nodes(3000, 69.0, 4);
  const network::Contacts c = contacts_of(n, 10.0f);
  modes::KirchhoffMatrix k = modes::kirchhoff_matrix(n, c.start, c.index, 1.0);
  std::vector<double> x(3000), one(3000), shared(3000);
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (double& v : x) v = u(gen);
  k.multiply(x.data(), one.data());
  ts::ThreadCount threads(8);
  k.row_threads = 8;
  k.multiply(x.data(), shared.data());
  EXPECT_TRUE(one == shared);
  // And the product is K x: the row of node 0 by hand.
  double row = 0.0;
  for (int64_t e = c.start[0]; e < c.start[1]; ++e) row += x[c.index[e]];
  EXPECT_NEAR(one[0], static_cast<double>(c.count(0)) * x[0] - row, 1e-12);
}

TEST(GnmModes, NetworksTheSolverCannotTakeAreRefused) {
  const Nodes n = random_nodes(50, 17.0, 6);
  const network::Contacts c = contacts_of(n, 10.0f);
  modes::SolveOptions llt;
  llt.method = modes::Factorisation::eigen_llt;
  EXPECT_THROW(modes::gnm_modes(n.x, n.y, n.z, c.start, c.index, n.w, 1.0f, 5, llt),
               std::invalid_argument);
  EXPECT_THROW(modes::gnm_modes(n.x, n.y, n.z, c.start, c.index, n.w, 1.0f, -1),
               std::invalid_argument);
  const std::vector<double> none;
  const std::vector<int64_t> start{0};
  EXPECT_THROW(modes::gnm_modes(none, none, none, start, {}, none, 1.0f, 5), std::invalid_argument);
  // More modes than the network has: every one it has.
  const modes::ModeSet all = modes::gnm_modes(n.x, n.y, n.z, c.start, c.index, n.w, 1.0f, 80);
  EXPECT_EQ(all.zero_count, 1);
  EXPECT_EQ(all.values.size(), 50u);
}

// The correlations of 1UBI's GNM modes by the definition, element by
// element, symmetric to the bit, and the same on any number of threads.
TEST(Correlations, AreTheNormalisedCovarianceOfTheModesOnAnyNumberOfThreads) {
  for (const bool anm : {false, true}) {
    SCOPED_TRACE(anm ? "ANM" : "GNM");
    const Nodes n = pdb_nodes(ts::data("pdb1ubi_ca.pdb"));
    modes::ModeSet m;
    if (anm) {
      m = modes::anm_modes(n.x, n.y, n.z, 15.0f, 1.0f, 10);
    } else {
      m = solve(n, 10.0f, 10, modes::Factorisation::automatic);
    }
    const std::size_t nodes = 76, d = anm ? 3 : 1, size = nodes * d;
    auto covariance = [&](std::size_t i, std::size_t j) {
      double s = 0;
      for (std::size_t c = static_cast<std::size_t>(m.zero_count); c < m.values.size(); ++c)
        for (std::size_t a = 0; a < d; ++a)
          s += m.vectors[c * size + i * d + a] * m.vectors[c * size + j * d + a] / m.values[c];
      return s;
    };
    std::vector<double> first;
    for (const int threads : {1, 8}) {
      ts::ThreadCount count(threads);
      const std::vector<double> r = modes::cross_correlations(m);
      ASSERT_EQ(r.size(), nodes * nodes);
      if (first.empty()) first = r;
      EXPECT_TRUE(r == first) << threads << " threads";
    }
    for (std::size_t i = 0; i < nodes; ++i)
      for (std::size_t j = 0; j < nodes; ++j) {
        const double want = covariance(i, j) / std::sqrt(covariance(i, i) * covariance(j, j));
        ASSERT_NEAR(first[i * nodes + j], want, 1e-12) << i << " " << j;
        ASSERT_EQ(first[i * nodes + j], first[j * nodes + i]) << i << " " << j;
      }
  }
  // Without non-trivial modes no node moves: every correlation is 0.
  Nodes two;
  two.add(0.0, 0.0, 0.0);
  two.add(50.0, 0.0, 0.0);
  const modes::ModeSet still = solve(two, 10.0f, 3, modes::Factorisation::automatic);
  ASSERT_EQ(still.values.size(), 2u);
  EXPECT_EQ(modes::cross_correlations(still), std::vector<double>(4, 0.0));
}

}  // namespace

// Twelve identical pieces: every eigenvalue comes twelve times, which plain
// Lanczos iterations return too few times; the inertia count shows the
// missing copies and further passes find them, so the lowest 40 modes are
// those of the dense solution.
TEST(GnmModes, RepeatedEigenvaluesAreAllFoundAndTheCountProvesIt) {
  const Nodes piece = random_nodes(60, 18.0, 5);
  Nodes n;
  for (int copy = 0; copy < 12; ++copy)
    for (std::size_t i = 0; i < piece.x.size(); ++i)
      n.add(piece.x[i] + 100.0 * copy, piece.y[i], piece.z[i]);
  const modes::ModeSet lanczos = solve(n, 10.0f, 40, modes::Factorisation::krylov);
  const modes::ModeSet dense = solve(n, 10.0f, 40, modes::Factorisation::dense);
  EXPECT_EQ(lanczos.check.result, modes::SpectrumCheck::Result::proven);
  EXPECT_GT(lanczos.check.recovered, 0);
  ASSERT_EQ(lanczos.zero_count, 12);
  ASSERT_EQ(lanczos.values.size(), dense.values.size());
  for (std::size_t i = 0; i < dense.values.size(); ++i)
    EXPECT_NEAR(lanczos.values[i], dense.values[i], 1e-8 * std::fabs(dense.values[i]) + 1e-12) << i;
}
