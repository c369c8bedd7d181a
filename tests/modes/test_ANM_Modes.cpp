// The modes solver: ProDy's published modes of 1UBI by every method, the
// null space of networks in pieces and with floppy nodes, the sparse methods
// against the dense one, and the sign rule.
#include <gtest/gtest.h>

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "modes/ANM_Modes.hpp"
#include "modes/Block_Hessian.hpp"
#include "modes/Inertia.hpp"
#include "modes/Spectrum_Check.hpp"
#include "network/Contacts.hpp"
#include "network/Nodes.hpp"
#include "modes/network_nodes.hpp"
#include "support/test_support.hpp"

namespace {

using network::Nodes;

using modestest::contacts_of;
using modestest::pdb_nodes;
using modestest::random_nodes;

// Spatial order from this many nodes (0: the default).
constexpr int64_t kSpatialAlways = 1;
constexpr int64_t kSpatialNever = int64_t{1} << 40;

modes::ModeSet solve(const Nodes& n, float cutoff, int32_t k, modes::Factorisation method,
                     int threads = 0, int64_t spatial = 0) {
  const network::Contacts c = contacts_of(n, cutoff);
  modes::SolveOptions o;
  o.method = method;
  o.threads = threads;
  o.spatial_order_nodes = spatial;
  return modes::network_modes(n.x, n.y, n.z, c.start, c.index, n.w, 1.0f, k, o);
}

double column_dot(const modes::ModeSet& a, int i, const modes::ModeSet& b, int j) {
  const std::size_t size = 3 * static_cast<std::size_t>(a.node_count);
  double s = 0;
  for (std::size_t r = 0; r < size; ++r) s += a.vectors[i * size + r] * b.vectors[j * size + r];
  return s;
}

// Every column of `a` from `first` on lies in the span of the columns of `b`
// whose eigenvalues are within 1 % of its own: the subspace overlap, which is
// |overlap| for a mode without a near-degenerate partner.
void expect_same_modes(const modes::ModeSet& a, const modes::ModeSet& b, int first) {
  ASSERT_EQ(a.values.size(), b.values.size());
  for (int i = first; i < static_cast<int>(a.values.size()); ++i) {
    EXPECT_NEAR(a.values[i], b.values[i], 1e-9 * std::fabs(b.values[i]) + 1e-12) << "mode " << i;
    double projected = 0;
    for (int j = first; j < static_cast<int>(b.values.size()); ++j)
      if (std::fabs(b.values[j] - a.values[i]) <= 0.01 * std::fabs(a.values[i]))
        projected += std::pow(column_dot(a, i, b, j), 2);
    EXPECT_GT(std::sqrt(projected), 1.0 - 1e-9) << "mode " << i;
  }
}

// Every method of this build: CHOLMOD's only when it was configured in.
const std::vector<modes::Factorisation> kMethods = [] {
  std::vector<modes::Factorisation> m = {modes::Factorisation::dense,
                                         modes::Factorisation::eigen_llt,
                                         modes::Factorisation::krylov,
                                         modes::Factorisation::shift_invert};
  if (modes::cholmod_available()) m.insert(m.begin() + 2, modes::Factorisation::cholmod);
  return m;
}();

TEST(AnmModes, ReproduceProDysModesOf1ubiByEveryMethod) {
  const Nodes n = pdb_nodes(ts::data("pdb1ubi_ca.pdb"));
  ASSERT_EQ(n.x.size(), 76u);
  std::vector<double> ref_values;
  {
    std::istringstream in(ts::read_file(ts::data("anm1ubi_evalues.dat")));
    int i;
    double v;
    while (in >> i >> v) ref_values.push_back(v);
  }
  ASSERT_EQ(ref_values.size(), 36u);
  std::vector<std::vector<double>> ref_vectors(20, std::vector<double>(228));
  {
    std::istringstream in(ts::read_file(ts::data("anm1ubi_vectors.dat")));
    for (int r = 0; r < 228; ++r) {
      int row;
      ASSERT_TRUE(in >> row);
      for (auto& v : ref_vectors) ASSERT_TRUE(in >> v[r]);
    }
  }

  for (const auto method : kMethods) {
    SCOPED_TRACE(static_cast<int>(method));
    const modes::ModeSet m = solve(n, 15.0f, 30, method);
    ASSERT_EQ(m.node_count, 76);
    ASSERT_EQ(m.zero_count, 6);
    ASSERT_EQ(m.values.size(), 36u);
    ASSERT_EQ(m.vectors.size(), 36u * 228u);
    for (int i = 0; i < 6; ++i) EXPECT_LT(std::fabs(m.values[i]), 1e-9);
    // Half a unit of the fifth significant digit, plus the peer's own noise:
    // its zero modes lie up to 2.5e-7 from zero (ours within 1e-13), and that
    // moves its 0.0339324 of mode 7 to the printed 0.033933.
    double noise = 0;
    for (int i = 0; i < 6; ++i) noise = std::max(noise, std::fabs(ref_values[i]));
    for (int i = 6; i < 36; ++i) {
      const double unit = std::pow(10.0, std::floor(std::log10(ref_values[i])) - 4);
      EXPECT_LE(std::fabs(m.values[i] - ref_values[i]), 0.5 * unit + noise) << "mode " << i + 1;
    }
    for (int j = 0; j < 20; ++j) {
      const double lj = m.values[6 + j];
      double projected = 0;
      for (int i = 6; i < 36; ++i)
        if (std::fabs(m.values[i] - lj) <= 0.01 * lj) {
          double d = 0;
          for (int r = 0; r < 228; ++r) d += m.vectors[i * 228 + r] * ref_vectors[j][r];
          projected += d * d;
        }
      EXPECT_GE(std::sqrt(projected), 0.9999) << "reference mode " << j + 7;
    }
  }
}

TEST(AnmModes, TheApiOfOneCallGivesTheSameModes) {
  const Nodes n = pdb_nodes(ts::data("pdb1ubi_ca.pdb"));
  const modes::ModeSet a = modes::anm_modes(n.x, n.y, n.z, 15.0f, 1.0f, 20);
  const modes::ModeSet b = solve(n, 15.0f, 20, modes::Factorisation::dense);
  EXPECT_EQ(a.values, b.values);
  EXPECT_EQ(a.vectors, b.vectors);
}

TEST(AnmModes, SparseMethodsAgreeWithTheDenseSolutionOfRandomNetworks) {
  // A network at protein density; one in two pieces far apart; one with a
  // node bound to a single other node (two floppy motions, beyond the six).
  Nodes one = random_nodes(400, 35.0, 7);
  Nodes two = random_nodes(150, 25.0, 8);
  const Nodes far = random_nodes(150, 25.0, 9, 200.0);
  for (std::size_t i = 0; i < far.x.size(); ++i) two.add(far.x[i], far.y[i], far.z[i]);
  Nodes floppy = random_nodes(300, 30.0, 10);
  {
    std::size_t top = 0;
    for (std::size_t i = 1; i < floppy.z.size(); ++i)
      if (floppy.z[i] > floppy.z[top]) top = i;
    floppy.add(floppy.x[top], floppy.y[top], floppy.z[top] + 14.9);
  }
  struct Case {
    const char* name;
    const Nodes& nodes;
    int32_t zeros;
  } cases[] = {{"connected", one, 6}, {"two pieces", two, 12}, {"floppy", floppy, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const modes::ModeSet dense = solve(c.nodes, 15.0f, 12, modes::Factorisation::dense);
    ASSERT_EQ(dense.zero_count, c.zeros);
    for (const auto method : kMethods) {
      if (method == modes::Factorisation::dense) continue;
      const modes::ModeSet sparse = solve(c.nodes, 15.0f, 12, method);
      ASSERT_EQ(sparse.zero_count, c.zeros);
      ASSERT_EQ(sparse.values.size(), static_cast<std::size_t>(c.zeros + 12));
      expect_same_modes(sparse, dense, c.zeros);
      // The zero modes span the same space.
      for (int i = 0; i < c.zeros; ++i) {
        double projected = 0;
        for (int j = 0; j < c.zeros; ++j) projected += std::pow(column_dot(sparse, i, dense, j), 2);
        EXPECT_NEAR(projected, 1.0, 1e-8) << "zero mode " << i;
      }
    }
  }
}

TEST(AnmModes, EveryVectorIsUnitAndItsLargestComponentPositive) {
  const Nodes n = random_nodes(400, 35.0, 11);
  for (const auto method : kMethods) {
    const modes::ModeSet m = solve(n, 15.0f, 10, method);
    const std::size_t size = 3 * static_cast<std::size_t>(m.node_count);
    for (std::size_t c = 0; c < m.values.size(); ++c) {
      double norm = 0, largest = 0;
      for (std::size_t r = 0; r < size; ++r) {
        const double v = m.vectors[c * size + r];
        norm += v * v;
        if (std::fabs(v) > std::fabs(largest)) largest = v;
      }
      EXPECT_NEAR(norm, 1.0, 1e-12);
      EXPECT_GT(largest, 0.0) << "mode " << c;
      if (c > 0) {
        EXPECT_LE(m.values[c - 1], m.values[c]);
      }
    }
  }
}

TEST(AnmModes, TheThreadCountChangesNoBit) {
  const Nodes n = random_nodes(3000, 69.0, 12);
  for (const auto method : {modes::Factorisation::krylov, modes::Factorisation::shift_invert}) {
    const modes::ModeSet one = solve(n, 15.0f, 8, method, 1);
    const modes::ModeSet three = solve(n, 15.0f, 8, method, 3);
    EXPECT_EQ(one.values, three.values);
    EXPECT_EQ(one.vectors, three.vectors);
  }
}

// The products by pairs and by rows (on one thread or shared among several)
// give the same bits, on a network of uneven springs.
TEST(AnmModes, TheProductsByPairsAndByRowsChangeNoBit) {
  using Products = modes::SolveOptions::Products;
  const Nodes n = random_nodes(600, 40.0, 31);
  const network::Contacts c = contacts_of(n, 12.0f);
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(0.3, 3.0);
  std::vector<double> w(n.x.size());
  for (double& v : w) v = u(gen);
  auto run = [&](Products form, int threads) {
    modes::SolveOptions o;
    o.method = modes::Factorisation::krylov;
    o.products = form;
    o.threads = threads;
    return modes::network_modes(n.x, n.y, n.z, c.start, c.index, w, 0.7f, 10, o);
  };
  const modes::ModeSet pairs = run(Products::pairs, 1);
  ASSERT_EQ(pairs.values.size(), 16u);
  for (const auto& [form, threads] : {std::pair{Products::rows, 1}, std::pair{Products::rows, 3},
                                      std::pair{Products::rows, 8},
                                      std::pair{Products::automatic, 0}}) {
    const modes::ModeSet other = run(form, threads);
    EXPECT_EQ(pairs.values, other.values) << threads << " threads";
    EXPECT_EQ(pairs.vectors, other.vectors) << threads << " threads";
  }
}

// The nodes put in spatial order for the solution: the same modes (to the
// rounding of sums in another order) in the user's node order, and the same
// bits on any thread count.
TEST(AnmModes, TheSpatialOrderGivesTheModesInTheUsersOrder) {
  const Nodes n = random_nodes(3000, 69.0, 12);
  const modes::ModeSet given = solve(n, 15.0f, 8, modes::Factorisation::krylov, 1, kSpatialNever);
  const modes::ModeSet sorted = solve(n, 15.0f, 8, modes::Factorisation::krylov, 1, kSpatialAlways);
  ASSERT_EQ(sorted.values.size(), given.values.size());
  ASSERT_EQ(sorted.zero_count, 6);
  for (int c = 6; c < static_cast<int>(given.values.size()); ++c) {
    EXPECT_NEAR(sorted.values[c], given.values[c], 1e-9 * given.values[c]) << "mode " << c;
    EXPECT_GT(column_dot(sorted, c, given, c), 1.0 - 1e-8) << "mode " << c;
  }
  const modes::ModeSet three = solve(n, 15.0f, 8, modes::Factorisation::krylov, 3, kSpatialAlways);
  EXPECT_EQ(sorted.values, three.values);
  EXPECT_EQ(sorted.vectors, three.vectors);
}

// Two nodes in contact at one position are refused by every method, in
// either node order, naming the user's nodes.
TEST(AnmModes, CoincidentNodesInContactAreRefused) {
  Nodes n = random_nodes(400, 30.0, 4);
  n.add(n.x[7], n.y[7], n.z[7]);
  for (const auto method : kMethods)
    for (const int64_t spatial : {kSpatialNever, kSpatialAlways}) {
      try {
        solve(n, 10.0f, 5, method, 0, spatial);
        ADD_FAILURE() << "no exception";
      } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("the nodes 8 and 401 in contact lie at one position"),
                  std::string::npos)
            << e.what();
      }
    }
}

// A contact list that names a pair from one end only is refused.
TEST(AnmModes, AContactListMissingAPairsOtherEndIsRefused) {
  const Nodes n = random_nodes(400, 30.0, 2);
  network::Contacts c = contacts_of(n, 10.0f);
  std::vector<int64_t>& start = c.start;
  std::vector<int32_t>& index = c.index;
  // Node 1's last neighbour drops from node 1's list only.
  ASSERT_GT(start[2] - start[1], 0);
  index.erase(index.begin() + start[2] - 1);
  for (std::size_t i = 2; i < start.size(); ++i) --start[i];
  // The same message in the spatial order as in the user's.
  std::string first;
  for (const int64_t spatial : {kSpatialNever, kSpatialAlways}) {
    modes::SolveOptions o;
    o.method = modes::Factorisation::krylov;
    o.products = modes::SolveOptions::Products::pairs;
    o.spatial_order_nodes = spatial;
    try {
      modes::network_modes(n.x, n.y, n.z, start, index, n.w, 1.0f, 5, o);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      if (first.empty()) first = e.what();
      EXPECT_EQ(e.what(), first);
      EXPECT_NE(first.find(", whose list misses it"), std::string::npos) << first;
    }
  }
}

TEST(AnmModes, EdgeNetworks) {
  // A single node: three translations, nothing else to find.
  Nodes single;
  single.add(1, 2, 3);
  const modes::ModeSet s = modes::anm_modes(single.x, single.y, single.z, 15.0f, 1.0f, 5);
  EXPECT_EQ(s.zero_count, 3);
  EXPECT_EQ(s.values.size(), 3u);
  // Two nodes: five zero modes and the stretch, eigenvalue 2 gamma.
  single.add(4, 2, 3);
  const modes::ModeSet p = modes::anm_modes(single.x, single.y, single.z, 15.0f, 2.0f, 5);
  EXPECT_EQ(p.zero_count, 5);
  ASSERT_EQ(p.values.size(), 6u);
  EXPECT_NEAR(p.values[5], 4.0, 1e-12);

  const std::vector<double> none;
  EXPECT_THROW(modes::anm_modes(none, none, none, 15.0f, 1.0f, 5), std::invalid_argument);
  Nodes same;
  same.add(1, 1, 1);
  same.add(1, 1, 1);
  EXPECT_THROW(modes::anm_modes(same.x, same.y, same.z, 15.0f, 1.0f, 5), std::invalid_argument);
}

// k copies of one network, far apart: every eigenvalue of the piece k
// times.  The modes of the copies are checked against the dense modes of
// the single piece: each returned mode lies in the span of that piece mode
// on the k copies.
TEST(SpectrumCheck, EveryCopyOfARepeatedEigenvalueIsFound) {
  const Nodes piece = pdb_nodes(ts::data("pdb1ubi_ca.pdb"));
  const std::size_t p = piece.x.size(), psize = 3 * p;
  const modes::ModeSet one = solve(piece, 15.0f, 40, modes::Factorisation::dense);
  ASSERT_EQ(one.zero_count, 6);
  for (const int copies : {6, 8, 12}) {
    SCOPED_TRACE(std::to_string(copies) + " copies");
    Nodes n;
    for (int c = 0; c < copies; ++c)
      for (std::size_t i = 0; i < p; ++i) n.add(piece.x[i] + 100.0 * c, piece.y[i], piece.z[i]);
    for (const auto method : {modes::Factorisation::automatic, modes::Factorisation::krylov,
                              modes::Factorisation::shift_invert}) {
      SCOPED_TRACE(static_cast<int>(method));
      const modes::ModeSet m = solve(n, 15.0f, 40, method);
      EXPECT_EQ(m.check.result, modes::SpectrumCheck::Result::proven);
      ASSERT_EQ(m.zero_count, 6 * copies);
      ASSERT_EQ(m.values.size(), static_cast<std::size_t>(6 * copies + 40));
      const std::size_t size = 3 * p * static_cast<std::size_t>(copies);
      for (int j = 0; j < 40; ++j) {
        // The piece mode of this eigenvalue: the j-th in the order of k copies of each.
        const int mode = 6 + j / copies;
        const double expected = one.values[mode];
        const double value = m.values[6 * copies + j];
        EXPECT_NEAR(value, expected, 1e-8 * expected) << "mode " << j;
        // Its span over the copies: the piece modes within 1e-6 of it.
        double projected = 0;
        for (int q = 6; q < static_cast<int>(one.values.size()); ++q) {
          if (std::fabs(one.values[q] - expected) > 1e-6 * expected) continue;
          for (int c = 0; c < copies; ++c) {
            double d = 0;
            for (std::size_t r = 0; r < psize; ++r)
              d += m.vectors[(6 * copies + j) * size + c * psize + r] * one.vectors[q * psize + r];
            projected += d * d;
          }
        }
        EXPECT_NEAR(projected, 1.0, 1e-8) << "mode " << j;
      }
    }
  }
}

// Networks with floppy parts: the null space's dimension by every sparse
// method equals the dense count of zero eigenvalues (3MHT's CA and P atoms
// but those of its DNA residues, 327 nodes, at cutoff 6: 129), and the
// non-trivial modes are the dense ones.
TEST(SpectrumCheck, TheNullSpaceOfAFloppyNetworkIsFoundWhole) {
  const Nodes n = pdb_nodes(ts::data("pdb3mht_ca_p.pdb"), {" DA", " DC", " DG", " DT"});
  ASSERT_EQ(n.x.size(), 327u);
  const modes::ModeSet dense = solve(n, 6.0f, 15, modes::Factorisation::dense);
  ASSERT_EQ(dense.zero_count, 129);
  for (const auto method : {modes::Factorisation::automatic, modes::Factorisation::krylov,
                            modes::Factorisation::shift_invert}) {
    SCOPED_TRACE(static_cast<int>(method));
    const modes::ModeSet sparse = solve(n, 6.0f, 15, method);
    EXPECT_EQ(sparse.check.result, modes::SpectrumCheck::Result::proven);
    EXPECT_EQ(sparse.check.below, 129 + 15);
    ASSERT_EQ(sparse.zero_count, 129);
    expect_same_modes(sparse, dense, 129);
    // The zero modes span the dense null space.
    for (int i = 0; i < 129; ++i) {
      double projected = 0;
      for (int j = 0; j < 129; ++j) projected += std::pow(column_dot(sparse, i, dense, j), 2);
      EXPECT_NEAR(projected, 1.0, 1e-8) << "zero mode " << i;
    }
  }
}

// 3HSY's CA and P atoms (first conformers, 730 nodes), from ProDy's test
// files: 18 zero modes at cutoff 7 and 50 at 6.5 (the dense solution's
// counts), by the method the rule chooses and by shift-invert.
TEST(SpectrumCheck, TheFloppyMotionsOf3hsyAreAllFound) {
  const std::string path = "/usr/lib/python3/dist-packages/prody/tests/datafiles/pdb3hsy.pdb";
  if (!ts::file_exists(path)) GTEST_SKIP() << "no " << path << " (python3-prody-tests)";
  Nodes n;
  std::istringstream in(ts::read_file(path));
  for (std::string l; std::getline(in, l);)
    if (l.compare(0, 6, "ATOM  ") == 0 && (l.compare(12, 4, " CA ") == 0 || l.compare(12, 4, " P  ") == 0) &&
        (l[16] == ' ' || l[16] == 'A'))
      n.add(std::stod(l.substr(30, 8)), std::stod(l.substr(38, 8)), std::stod(l.substr(46, 8)));
  ASSERT_EQ(n.x.size(), 730u);
  for (const auto& [cutoff, zeros] : {std::pair{7.0f, 18}, std::pair{6.5f, 50}}) {
    SCOPED_TRACE(cutoff);
    const modes::ModeSet a = solve(n, cutoff, 20, modes::Factorisation::automatic);
    const modes::ModeSet b = solve(n, cutoff, 20, modes::Factorisation::shift_invert);
    for (const modes::ModeSet* m : {&a, &b}) {
      EXPECT_EQ(m->check.result, modes::SpectrumCheck::Result::proven);
      EXPECT_EQ(m->zero_count, zeros);
      EXPECT_EQ(m->check.below, zeros + 20);
    }
    expect_same_modes(a, b, zeros);
  }
}

// A rod of `layers` layers: a lattice 5 x 5 nodes across, 3.8 A apart,
// each node jittered by up to 0.5 A.
Nodes rod_nodes(int layers, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> jitter(-0.5, 0.5);
  Nodes n;
  for (int k = 0; k < layers; ++k)
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) n.add(3.8 * i + jitter(gen), 3.8 * j + jitter(gen), 3.8 * k + jitter(gen));
  return n;
}

// A rod: six rigid-body modes, and the same lowest modes by shift-invert
// (which the method rule takes for it) and by Lanczos on the products.
TEST(SpectrumCheck, ARodHasSixRigidModesAndTheSameModesByBothMethods) {
  const Nodes n = rod_nodes(60, 3);
  const modes::ModeSet automatic = solve(n, 15.0f, 20, modes::Factorisation::automatic);
  const modes::ModeSet krylov = solve(n, 15.0f, 20, modes::Factorisation::krylov);
  EXPECT_NE(automatic.check.method.find("shift-invert"), std::string::npos) << automatic.check.method;
  for (const modes::ModeSet* m : {&automatic, &krylov}) {
    EXPECT_EQ(m->check.result, modes::SpectrumCheck::Result::proven);
    EXPECT_EQ(m->zero_count, 6);
    EXPECT_EQ(m->check.below, 26);
  }
  expect_same_modes(automatic, krylov, 6);
}

// The order of the factorisation is the cheaper of the two by the node
// graph: the minimum fill along a rod, whose fronts stay as narrow as its
// cross-section, nested dissection in a compact cube; the Hessian's
// analysis in the node graph's order needs about the operations it
// estimates.
TEST(SpectrumCheck, TheCheaperOrderIsTakenForTheNetworksShape) {
  const struct {
    const char* name;
    Nodes nodes;
    modes::Ordering ordering;
  } cases[] = {{"rod", rod_nodes(200, 5), modes::Ordering::minimum_fill},
               {"cube", random_nodes(1500, std::cbrt(110.0 * 1500), 11),
                modes::Ordering::nested_dissection}};
  for (const auto& c : cases) {
    const network::Contacts contacts = contacts_of(c.nodes, 15.0f);
    const modes::FactorEstimate e = modes::cheaper_factor(contacts.start, contacts.index);
    EXPECT_EQ(e.ordering, c.ordering) << c.name;
    const modes::FactorEstimate other = modes::estimate_factor(
        contacts.start, contacts.index,
        c.ordering == modes::Ordering::minimum_fill ? modes::Ordering::nested_dissection
                                                    : modes::Ordering::minimum_fill);
    EXPECT_LT(e.flops, other.flops) << c.name;
    ASSERT_EQ(e.pivots.size(), c.nodes.x.size()) << c.name;
    const network::NodeView view(c.nodes.x, c.nodes.y, c.nodes.z, c.nodes.w);
    const auto f = modes::hessian_factor(
        modes::block_hessian(view, contacts.start, contacts.index, 1.0), e.pivots);
    EXPECT_GT(f->flops(), 0.5 * e.flops) << c.name;
    EXPECT_LT(f->flops(), 2.0 * e.flops) << c.name;
  }
}

// The inertia count itself: the eigenvalues of a matrix below a shift,
// one with a zero diagonal (2 x 2 pivots) among them.
TEST(SpectrumCheck, TheInertiaCountIsTheNumberOfEigenvaluesBelowTheShift) {
  // diag(1, 2, 3) beside [[0, 1], [1, 0]] (eigenvalues -1 and 1) beside
  // [[2, 1], [1, 2]] (1 and 3): the lower triangles, by elements.
  const std::vector<int32_t> row = {0, 1, 2, 3, 4, 4, 5, 6, 6};
  const std::vector<int32_t> col = {0, 1, 2, 3, 3, 4, 5, 5, 6};
  const std::vector<double> value = {1, 2, 3, 0, 1, 0, 2, 1, 2};
  modes::ShiftedFactor f(7, row, col, value);
  const struct {
    double sigma;
    int64_t below;
  } cases[] = {{-2.0, 0}, {-0.5, 1}, {0.0, 1}, {0.5, 1}, {1.5, 4}, {2.5, 5}, {3.5, 7}};
  for (const auto& c : cases) {
    f.factor(c.sigma);
    EXPECT_EQ(f.below(), c.below) << "sigma " << c.sigma;
  }
  // (A - 0.5 I)^-1 of a vector, against the solution by hand on each block.
  f.factor(0.5);
  Eigen::MatrixXd x = Eigen::MatrixXd::Ones(7, 1);
  f.solve(x);
  const double expected[] = {2.0, 1.0 / 1.5, 1.0 / 2.5, 2.0, 2.0, 0.4, 0.4};
  for (int r = 0; r < 7; ++r) EXPECT_NEAR(x(r, 0), expected[r], 1e-14) << "row " << r;
}

// Beyond the stated limits the check is not run, and says why.
TEST(SpectrumCheck, ANetworkBeyondTheLimitsIsSolvedUncheckedAndSaysSo) {
  const Nodes n = random_nodes(400, 35.0, 7);
  const network::Contacts c = contacts_of(n, 15.0f);
  modes::SolveOptions o;
  o.check_flops = 1.0;
  const modes::ModeSet m = modes::network_modes(n.x, n.y, n.z, c.start, c.index, n.w, 1.0f, 10, o);
  EXPECT_EQ(m.check.result, modes::SpectrumCheck::Result::not_run);
  EXPECT_NE(m.check.reason.find("operations"), std::string::npos) << m.check.reason;
  EXPECT_EQ(m.zero_count, 6);
  o.method = modes::Factorisation::shift_invert;
  EXPECT_THROW(modes::network_modes(n.x, n.y, n.z, c.start, c.index, n.w, 1.0f, 10, o),
               std::invalid_argument);
}

}  // namespace

// A build without CHOLMOD refuses that method with a message saying how to
// get it, and finds the same modes by every other.
TEST(AnmModes, CholmodIsOfferedOnlyByABuildThatHasIt) {
  const Nodes n = pdb_nodes(ts::data("pdb1ubi_ca.pdb"));
  if (modes::cholmod_available()) {
    EXPECT_EQ(solve(n, 15.0f, 5, modes::Factorisation::cholmod).values.size(), 11u);
    return;
  }
  try {
    solve(n, 15.0f, 5, modes::Factorisation::cholmod);
    ADD_FAILURE() << "no refusal";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(),
                 "modes: this build has no CHOLMOD factorisation (configure with -DWITH_CHOLMOD=ON)");
  }
}
