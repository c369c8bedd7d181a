/*
 * Takes an ensemble from raw coordinates to its principal components. iterpose fits the members
 * onto their mean, principal_components diagonalises the deviations from that mean, and
 * projections and overlaps read the vectors it returns. Two layouts meet here: coordinates keep
 * all x, then all y, then all z (a * n + j), while component vectors interleave them by node (3 *
 * j + a). Only the fits and the matrix products run on threads, each chunk writing its own member
 * or block of rows.
 */
#include "ensemble/Ensemble_PCA.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <Eigen/Dense>

#include "common/Threads.hpp"
#include "deformation/Superposition.hpp"

namespace ens {

namespace {

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// The RMSD of two coordinate sets as they stand.
double plain_rmsd(const Coordinates& a, const Coordinates& b, int32_t n) {
  double sum = 0.0;
  for (std::size_t q = 0; q < a.size(); ++q) sum += (a[q] - b[q]) * (a[q] - b[q]);
  // Divides by the nodes, not the 3n values, so it is a distance per node: one node moved by (3,
  // 4, 0) gives 5.
  return std::sqrt(sum / static_cast<double>(n));
}

// Rows of a product formed apart: the partition depends on the sizes only,
// so the products are the same whatever the thread count.
constexpr Eigen::Index kBlockRows = 64;

// out = a * b^T, its row blocks on the threads.
void product_transposed(const Matrix& a, const Matrix& b, Matrix& out) {
  // Sized before the threads start, as they write into its rows at the same time; `out` must be
  // neither `a` nor `b`, because noalias writes without a temporary.
  out.resize(a.rows(), b.rows());
  // Rounds up so that the last, shorter block is counted: 130 rows give 3 blocks, of 64, 64 and 2.
  const auto blocks = static_cast<std::size_t>((a.rows() + kBlockRows - 1) / kBlockRows);
  threads::parallel_chunks(blocks, [&](std::size_t k) {
    const Eigen::Index first = static_cast<Eigen::Index>(k) * kBlockRows;
    const Eigen::Index rows = std::min(kBlockRows, a.rows() - first);
    out.middleRows(first, rows).noalias() = a.middleRows(first, rows) * b.transpose();
  });
}

}  // namespace

Superposed iterpose(const std::vector<Coordinates>& members, int32_t node_count, double tolerance,
                    int32_t max_steps) {
  Superposed s;
  s.node_count = node_count;
  s.members = members;
  if (members.empty()) return s;
  const std::size_t n = static_cast<std::size_t>(node_count);
  Coordinates reference = members.front();
  for (int32_t step = 0; step < max_steps && !s.converged; ++step) {
    threads::parallel_chunks(members.size(), [&](std::size_t k) {
      // Fits the given member, not its last fitted copy, so rounding does not build up from step
      // to step.
      const dv::Fit fit = dv::kabsch(node_count, reference, members[k]);
      for (std::size_t j = 0; j < n; ++j) {
        const std::array<double, 3> p =
            dv::apply(fit, members[k][j], members[k][n + j], members[k][2 * n + j]);
        for (std::size_t c = 0; c < 3; ++c) s.members[k][c * n + j] = p[c];
      }
    });
    // The mean, member by member in order.
    s.mean.assign(3 * n, 0.0);
    for (const Coordinates& m : s.members)
      for (std::size_t q = 0; q < 3 * n; ++q) s.mean[q] += m[q];
    for (double& v : s.mean) v /= static_cast<double>(members.size());
    // Must come before the reference is replaced, or the change would always be zero.
    s.changes.push_back(plain_rmsd(reference, s.mean, node_count));
    s.converged = s.changes.back() <= tolerance;
    reference = s.mean;
  }
  // The mean is the average of exactly these fitted members, so their deviations from it sum to
  // zero; principal_components relies on this for its limit.
  return s;
}

Components principal_components(const Superposed& s, int32_t wanted) {
  Components c;
  c.node_count = s.node_count;
  c.member_count = static_cast<int32_t>(s.members.size());
  const Eigen::Index m = c.member_count, size = 3 * static_cast<Eigen::Index>(s.node_count);
  const std::size_t n = static_cast<std::size_t>(s.node_count);
  if (m < 2 || size == 0 || wanted <= 0) return c;
  // The deviations, one row per member, the columns in the order x, y, z of
  // node 1, then of node 2, ...
  Matrix d(m, size);
  // Changes the layout: with 4 nodes, y of node index 2 moves from place 1 * 4 + 2 = 6 to column 3
  // * 2 + 1 = 7.
  for (Eigen::Index k = 0; k < m; ++k)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t a = 0; a < 3; ++a)
        d(k, static_cast<Eigen::Index>(3 * j + a)) =
            s.members[static_cast<std::size_t>(k)][a * n + j] - s.mean[a * n + j];
  const double scale = 1.0 / static_cast<double>(m);
  // Both matrices have the same non-zero eigenvalues, so the smaller is solved: 3 members of 100
  // nodes need a 3 x 3 matrix instead of 300 x 300.
  c.from_gram = size > m;
  Matrix small;  // the Gram matrix, or the covariance
  if (c.from_gram) {
    product_transposed(d, d, small);
  } else {
    const Matrix dt = d.transpose();
    product_transposed(dt, dt, small);
  }
  small *= scale;
  // Taken after the scaling and over the whole matrix, so it includes the variance of components
  // that are not returned.
  c.total_variance = small.trace();
  const Eigen::SelfAdjointEigenSolver<Matrix> eigen(small);
  const Eigen::VectorXd& values = eigen.eigenvalues();  // ascending
  const Eigen::Index dim = values.size();
  // Deviations that sum to zero span at most m - 1 dimensions: 5 members give at most 4
  // components, even when 10 are wanted.
  const Eigen::Index limit = std::min<Eigen::Index>({wanted, m - 1, dim});
  // A variance at most 1e-12 times the largest, or the mean's own spread
  // (its mean square distance from its centre), is rounding: no component.
  double spread = 0.0;
  for (std::size_t a = 0; a < 3; ++a) {
    double centre = 0.0;
    for (std::size_t j = 0; j < n; ++j) centre += s.mean[a * n + j];
    centre /= static_cast<double>(n);
    for (std::size_t j = 0; j < n; ++j) spread += (s.mean[a * n + j] - centre) * (s.mean[a * n + j] - centre);
  }
  spread /= static_cast<double>(n);
  // For identical members the largest eigenvalue is itself rounding and would pass a test against
  // itself; the spread gives a scale that does not vanish with the deviations.
  const double largest = std::max(values(dim - 1), spread);
  for (Eigen::Index j = 0; j < limit; ++j) {
    const double value = values(dim - 1 - j);
    // Values descend from here on, so the first one refused ends the list. The negated test also
    // stops on NaN, and on zero when `largest` is zero.
    if (!(value > 1e-12 * largest)) break;
    Eigen::VectorXd v;
    if (c.from_gram) {
      // A Gram eigenvector u of the value gives the component D^T u.
      v = d.transpose() * eigen.eigenvectors().col(dim - 1 - j);
      // The length before this is sqrt(m * value), for example 6 for 4 members and a variance of
      // 9; the test above keeps it from being zero.
      v /= v.norm();
    } else {
      v = eigen.eigenvectors().col(dim - 1 - j);
    }
    modes::fix_sign(v.data(), v.size());
    c.variances.push_back(value);
    c.vectors.insert(c.vectors.end(), v.data(), v.data() + v.size());
  }
  return c;
}

// The mean over the members of a component's squared projections is its variance, up to rounding,
// since both divide by the number of members.
std::vector<double> projections(const Superposed& s, const Components& c) {
  const std::size_t n = static_cast<std::size_t>(s.node_count), count = c.variances.size();
  std::vector<double> p(s.members.size() * count, 0.0);
  for (std::size_t k = 0; k < s.members.size(); ++k)
    for (std::size_t i = 0; i < count; ++i) {
      const double* v = c.vectors.data() + i * 3 * n;
      double sum = 0.0;
      for (std::size_t j = 0; j < n; ++j)
        for (std::size_t a = 0; a < 3; ++a)
          sum += (s.members[k][a * n + j] - s.mean[a * n + j]) * v[3 * j + a];
      p[k * count + i] = sum;
    }
  return p;
}

std::vector<double> overlaps(const Components& c, const modes::ModeSet& m) {
  const std::size_t size = 3 * static_cast<std::size_t>(c.node_count);
  const std::size_t count = c.variances.size();
  const std::size_t first = static_cast<std::size_t>(m.zero_count);
  // The zero modes come first in the set and are skipped: 26 values with 6 zeros leave 20. The
  // comparison keeps the unsigned difference from wrapping round.
  const std::size_t modes = m.values.size() > first ? m.values.size() - first : 0;
  std::vector<double> o(count * modes, 0.0);
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = 0; j < modes; ++j) {
      const double* a = c.vectors.data() + i * size;
      const double* b = m.vectors.data() + (first + j) * size;
      double sum = 0.0;
      for (std::size_t r = 0; r < size; ++r) sum += a[r] * b[r];
      o[i * modes + j] = sum;
    }
  return o;
}

std::vector<double> cumulative_overlaps(const std::vector<double>& table, std::size_t components) {
  std::vector<double> out(components, 0.0);
  if (components == 0) return out;
  // The table carries no width of its own, so it is derived: 60 values for 3 components are 20
  // modes a row.
  const std::size_t modes = table.size() / components;
  for (std::size_t i = 0; i < components; ++i) {
    double sum = 0.0;
    for (std::size_t j = 0; j < modes; ++j) sum += table[i * modes + j] * table[i * modes + j];
    // Squaring drops the signs of the overlaps: a row of 0.6 and -0.8 gives 1, a component lying
    // wholly within the span of orthonormal modes.
    out[i] = std::sqrt(sum);
  }
  return out;
}

}  // namespace ens
