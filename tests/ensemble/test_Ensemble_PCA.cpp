// The numerical core of ensemble_modes: the iterative superposition, the
// components from either eigenproblem, checked against the covariance
// itself, and their independence of the thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "ensemble/Ensemble_Modes.hpp"
#include "ensemble/Ensemble_PCA.hpp"
#include "support/structure_records.hpp"
#include "support/test_support.hpp"

namespace {

using ens::Coordinates;

// A deterministic pseudo-random value in [-1, 1).
double jitter(uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 52) - 1.0;
}

// A rotation of angle `t` about the unit axis (a, b, c), applied to member
// coordinates (x..., y..., z...), then a shift.
Coordinates moved(const Coordinates& p, double t, double a, double b, double c, double shift) {
  const std::size_t n = p.size() / 3;
  const double ct = std::cos(t), st = std::sin(t), u = 1.0 - ct;
  const double r[3][3] = {{ct + a * a * u, a * b * u - c * st, a * c * u + b * st},
                          {b * a * u + c * st, ct + b * b * u, b * c * u - a * st},
                          {c * a * u - b * st, c * b * u + a * st, ct + c * c * u}};
  Coordinates q(p.size());
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < 3; ++i)
      q[i * n + j] = r[i][0] * p[j] + r[i][1] * p[n + j] + r[i][2] * p[2 * n + j] + shift * (i + 1.0);
  return q;
}

// `m` members of `n` nodes: one shape with random deformations, each member
// rotated and shifted.
std::vector<Coordinates> ensemble(int m, int n, double deformation, uint64_t seed = 7) {
  uint64_t s = seed;
  Coordinates base(3 * static_cast<std::size_t>(n));
  for (double& v : base) v = 10.0 * jitter(s);
  std::vector<Coordinates> out;
  for (int k = 0; k < m; ++k) {
    Coordinates c = base;
    for (double& v : c) v += deformation * jitter(s);
    const double a = jitter(s), b = jitter(s), cc = jitter(s);
    const double norm = std::sqrt(a * a + b * b + cc * cc);
    out.push_back(moved(c, 3.0 * jitter(s), a / norm, b / norm, cc / norm, 5.0 * jitter(s)));
  }
  return out;
}

TEST(Iterpose, RigidCopiesOfOneShapeCoincideAndHaveNoComponent) {
  const std::vector<Coordinates> members = ensemble(6, 12, 0.0);
  const ens::Superposed s = ens::iterpose(members, 12);
  ASSERT_TRUE(s.converged);
  EXPECT_LE(s.changes.size(), 3u);
  for (const Coordinates& m : s.members)
    for (std::size_t q = 0; q < m.size(); ++q) EXPECT_NEAR(m[q], s.mean[q], 1e-9);
  // The first member was the first reference: it keeps its place.
  for (std::size_t q = 0; q < s.mean.size(); ++q) EXPECT_NEAR(s.mean[q], members[0][q], 1e-9);
  EXPECT_TRUE(ens::principal_components(s, 5).variances.empty());
}

TEST(Iterpose, StopsAtTheTolerance) {
  const std::vector<Coordinates> members = ensemble(8, 10, 1.0);
  const ens::Superposed s = ens::iterpose(members, 10);
  ASSERT_TRUE(s.converged);
  ASSERT_GE(s.changes.size(), 2u);
  EXPECT_LE(s.changes.back(), ens::kIterposeTolerance);
  for (std::size_t i = 0; i + 1 < s.changes.size(); ++i) EXPECT_GT(s.changes[i], ens::kIterposeTolerance);
  const ens::Superposed one = ens::iterpose(members, 10, 1e-4, 1);
  EXPECT_EQ(one.changes.size(), 1u);
  EXPECT_FALSE(one.converged);
}

// Both eigenproblems: fewer members than coordinates (the Gram matrix) and
// more (the covariance).  Every component must be a unit eigenvector of the
// covariance built here from its definition, the variances its eigenvalues
// in descending order, the first of them the largest eigenvalue.
TEST(PrincipalComponents, AreEigenvectorsOfTheCovarianceWhicheverProblemFindsThem) {
  struct Case {
    int members, nodes, wanted;
    bool gram;
    std::size_t found;
  };
  for (const Case& c : {Case{12, 20, 5, true, 5}, Case{90, 8, 6, false, 6},
                        Case{5, 30, 10, true, 4}, Case{40, 4, 6, false, 6}}) {
    SCOPED_TRACE(testing::Message() << c.members << " members, " << c.nodes << " nodes");
    const ens::Superposed s = ens::iterpose(ensemble(c.members, c.nodes, 0.8), c.nodes);
    const ens::Components comp = ens::principal_components(s, c.wanted);
    EXPECT_EQ(comp.from_gram, c.gram);
    ASSERT_EQ(comp.variances.size(), c.found);
    const Eigen::Index size = 3 * c.nodes, n = c.nodes;
    Eigen::MatrixXd cov = Eigen::MatrixXd::Zero(size, size);
    for (const Coordinates& m : s.members) {
      Eigen::VectorXd d(size);
      for (Eigen::Index j = 0; j < n; ++j)
        for (Eigen::Index a = 0; a < 3; ++a) d(3 * j + a) = m[a * n + j] - s.mean[a * n + j];
      cov += d * d.transpose();
    }
    cov /= c.members;
    EXPECT_NEAR(comp.total_variance, cov.trace(), 1e-9 * cov.trace());
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> ref(cov);
    for (std::size_t i = 0; i < c.found; ++i) {
      const Eigen::Map<const Eigen::VectorXd> v(comp.vectors.data() + i * size, size);
      EXPECT_NEAR(v.norm(), 1.0, 1e-12);
      EXPECT_LT((cov * v - comp.variances[i] * v).norm(), 1e-9 * ref.eigenvalues()(size - 1));
      EXPECT_NEAR(comp.variances[i], ref.eigenvalues()(size - 1 - static_cast<Eigen::Index>(i)),
                  1e-9 * ref.eigenvalues()(size - 1));
      if (i > 0) {
        EXPECT_GE(comp.variances[i - 1], comp.variances[i]);
      }
      // The sign rule: the largest component is positive.
      Eigen::Index at = 0;
      v.cwiseAbs().maxCoeff(&at);
      EXPECT_GT(v(at), 0.0);
    }
    // The projections are the deviations' coordinates along the components.
    const std::vector<double> p = ens::projections(s, comp);
    double sum = 0.0;
    for (std::size_t k = 0; k < s.members.size(); ++k) sum += p[k * c.found] * p[k * c.found];
    EXPECT_NEAR(sum / c.members, comp.variances[0], 1e-9 * comp.variances[0]);
  }
}

TEST(PrincipalComponents, TheSameBitsOnAnyNumberOfThreads) {
  const std::vector<Coordinates> members = ensemble(150, 120, 0.5);
  std::vector<double> first;
  for (int threads : {1, 3, 8}) {
    ts::ThreadCount t(threads);
    const ens::Superposed s = ens::iterpose(members, 120);
    const ens::Components c = ens::principal_components(s, 8);
    std::vector<double> all = c.variances;
    all.insert(all.end(), c.vectors.begin(), c.vectors.end());
    for (const Coordinates& m : s.members) all.insert(all.end(), m.begin(), m.end());
    if (first.empty()) {
      first = all;
    } else {
      EXPECT_TRUE(all == first) << threads << " threads";
    }
  }
}

TEST(Overlaps, OfComponentsWithModesAndTheirCumulativeSum) {
  // Two components of two nodes against a mode set of 1 zero mode and 2
  // non-trivial modes.
  ens::Components c;
  c.node_count = 2;
  c.variances = {2.0, 1.0};
  c.vectors = {1, 0, 0, 0, 0, 0, /**/ 0, 0.6, 0.8, 0, 0, 0};
  modes::ModeSet m;
  m.node_count = 2;
  m.zero_count = 1;
  m.values = {0.0, 1.0, 2.0};
  m.vectors = {0, 0, 0, 0, 0, 1, /**/ 0, 1, 0, 0, 0, 0, /**/ 0.6, 0, 0.8, 0, 0, 0};
  const std::vector<double> o = ens::overlaps(c, m);
  ASSERT_EQ(o.size(), 4u);
  EXPECT_DOUBLE_EQ(o[0], 0.0);
  EXPECT_DOUBLE_EQ(o[1], 0.6);
  EXPECT_DOUBLE_EQ(o[2], 0.6);
  EXPECT_DOUBLE_EQ(o[3], 0.64);
  const std::vector<double> cum = ens::cumulative_overlaps(o, 2);
  EXPECT_DOUBLE_EQ(cum[0], 0.6);
  EXPECT_DOUBLE_EQ(cum[1], std::sqrt(0.36 + 0.64 * 0.64));
}

}  // namespace

namespace {

// ProDy's reference PCA of the 116 models of 2K39 (CA) as they stand, without
// a superposition (python3-prody-tests): its eigenvalues and eigenvectors
// against the components of the same coordinates, read by the structure
// library and the ensemble's common nodes.
TEST(PrincipalComponents, MatchProDysReferenceOf2K39) {
  const std::string dir = "/usr/lib/python3/dist-packages/prody/tests/datafiles/";
  if (!ts::file_exists(dir + "pca2k39_evalues.dat"))
    GTEST_SKIP() << "ProDy's test data are not installed (apt-get install python3-prody-tests)";
  const std::string text = ts::read_file(ts::data("pdb2k39_ca.pdb"));
  pdb::Structure s;
  const pdb::NodeList list{"PDB Nodes Atoms.inp", {{' ', 'C', 'A', ' '}}};
  pdb::load_structure(pdb::Source::memory(names::Identifier("2k39"), text), list,
                      {1, pdb::HydrogenSlot::own, pdb::SequenceFile::none, pdb::Headers::skip, nullptr}, s);
  const std::vector<int32_t> models = ens::member_models(s);
  ASSERT_EQ(models.size(), 116u);
  ens::SharedNodes shared(s, models[0], list.names);
  for (std::size_t k = 1; k < models.size(); ++k) shared.add(s, models[k]);
  ens::Superposed raw;
  raw.node_count = static_cast<int32_t>(shared.sites().size());
  ASSERT_EQ(raw.node_count, 76);
  raw.members = shared.coordinates();
  raw.mean.assign(3 * 76, 0.0);
  for (const Coordinates& m : raw.members)
    for (std::size_t q = 0; q < m.size(); ++q) raw.mean[q] += m[q] / 116.0;
  const ens::Components c = ens::principal_components(raw, 20);
  ASSERT_EQ(c.variances.size(), 20u);

  std::vector<double> values;
  for (const std::string& line : ts::lines_of(ts::read_file(dir + "pca2k39_evalues.dat")))
    values.push_back(std::stod(line));
  std::vector<std::vector<double>> vectors;  // rows of the file: coordinates
  for (const std::string& line : ts::lines_of(ts::read_file(dir + "pca2k39_vectors.dat"))) {
    std::istringstream in(line);
    vectors.emplace_back(std::istream_iterator<double>(in), std::istream_iterator<double>());
  }
  ASSERT_EQ(vectors.size(), 228u);
  for (std::size_t j = 0; j < 20; ++j) {
    EXPECT_NEAR(c.variances[j], values[j], 1e-6 * values[j]) << "component " << j + 1;
    double dot = 0.0;
    for (std::size_t r = 0; r < 228; ++r) dot += c.vectors[j * 228 + r] * vectors[r][j];
    EXPECT_GT(std::fabs(dot), 0.99999) << "component " << j + 1;
  }
}

}  // namespace
