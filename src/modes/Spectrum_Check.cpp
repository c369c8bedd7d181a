/*
 * Checks computed modes against the number of eigenvalues that a factorisation counts below a
 * shift, and searches for those missing. complete_spectrum places the shift just above the wanted
 * modes, then repeats Lanczos passes with all known modes projected out by a Deflation until the
 * counts agree. floppy_modes finds a known number of near-zero modes by subspace iteration
 * instead. The estimates work on the node graph alone, and the node order they return is what
 * hessian_factor expands to three unknowns per node.
 */
#include "modes/Spectrum_Check.hpp"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "common/records.hpp"
#include "modes/Lanczos.hpp"
#include "modes/Shift_Invert.hpp"

namespace modes {

namespace {

// A column whose part off the deflated span is below this fraction of its
// length lies in that span already.
constexpr double kInSpan = 1e-6;
// The shift of the final count lies this far (relatively) above the
// highest eigenvalue returned: the copies of a repeated eigenvalue, as the
// solutions give them, lie well within it.
constexpr double kAbove = 1e-6;
// The passes that look for missing modes, and the subspace iterations of
// the floppy motions, at most.
constexpr int kPasses = 50;
constexpr int kIterations = 40;

// Reproducible start vectors: a linear congruential sequence.
Matrix start_block(Eigen::Index rows, Eigen::Index cols) {
  Matrix x(rows, cols);
  uint64_t s = 0x2545F4914F6CDD1DULL;
  for (Eigen::Index c = 0; c < cols; ++c)
    for (Eigen::Index r = 0; r < rows; ++r) {
      // The unsigned product wraps modulo 2^64 by design. Dropping 11 bits leaves 53, which a
      // double holds exactly, so the values lie in [-0.5, 0.5).
      s = s * 6364136223846793005ULL + 1442695040888963407ULL;
      x(r, c) = static_cast<double>(s >> 11) * 0x1.0p-53 - 0.5;
    }
  return x;
}

void orthonormalise(Matrix& x) {
  const Eigen::HouseholderQR<Matrix> qr(x);
  // Multiplying by a rows x cols identity takes only the first cols columns of Q, so x keeps its
  // shape; it needs at least as many rows as columns.
  x = qr.householderQ() * Matrix::Identity(x.rows(), x.cols());
}

}  // namespace

std::string scientific(double v) {
  return std::string(rec::trim(rec::format(rec::layout("(E10.2)"), {v})));
}

double rayleigh(const PairHessian& h, const Vector& v) {
  Vector hv(v.size());
  h.multiply(v.data(), hv.data());
  // Dividing by the squared length means v need not be normalised, but it must not be zero.
  return v.dot(hv) / v.squaredNorm();
}

void Deflation::project(double* v) const {
  // The columns of q_ were made orthogonal to the null space in add(), so removing them afterwards
  // does not bring null-space parts back.
  null_(v);
  if (q_.cols() == 0) return;
  Eigen::Map<Vector> m(v, q_.rows());
  const Vector c = q_.transpose() * m;
  m.noalias() -= q_ * c;
}

void Deflation::add(const Matrix& v) {
  // Room for every column at once, cut to those kept at the end.
  Eigen::Index kept = q_.cols();
  q_.conservativeResize(v.rows(), kept + v.cols());
  const Matrix& held = q_;
  for (Eigen::Index c = 0; c < v.cols(); ++c) {
    Vector u = v.col(c);
    const double length = u.norm();
    // Twice, for vectors nearly in the span.
    for (int pass = 0; pass < 2; ++pass) {
      null_(u.data());
      const Vector coef = held.leftCols(kept).transpose() * u;
      u.noalias() -= held.leftCols(kept) * coef;
    }
    const double left = u.norm();
    // Written as a negated comparison so that a zero column (0 > 0 fails) and one holding NaN are
    // both skipped.
    if (!(left > kInSpan * length)) continue;
    q_.col(kept++) = u / left;
  }
  q_.conservativeResize(Eigen::NoChange, kept);
}

namespace {

// The node graph as a matrix, by the elements of its lower triangle: a
// Laplacian whose diagonal keeps it positive definite.
struct NodeGraph {
  int32_t n = 0;
  std::vector<int32_t> row, col;
  std::vector<double> value;
};

NodeGraph node_graph(const std::vector<int64_t>& start, const std::vector<int32_t>& index) {
  NodeGraph g;
  g.n = static_cast<int32_t>(start.size() - 1);
  // The contact list names each pair from both sides, so half its length is the number of elements
  // below the diagonal. A chain of 3 nodes has 4 list entries and gives 3 + 2 = 5 elements.
  const std::size_t entries = static_cast<std::size_t>(g.n) + index.size() / 2;
  g.row.reserve(entries);
  g.col.reserve(entries);
  g.value.reserve(entries);
  for (int32_t i = 0; i < g.n; ++i) {
    g.row.push_back(i);
    g.col.push_back(i);
    // The number of neighbours plus one exceeds the sum of the -1 elements in the row by exactly
    // 1, which is what makes the matrix positive definite. The chain of 3 nodes gets the diagonal
    // 2, 3, 2.
    g.value.push_back(static_cast<double>(start[i + 1] - start[i]) + 1.0);
    for (int64_t p = start[i]; p < start[i + 1]; ++p)
      if (index[static_cast<std::size_t>(p)] > i) {
        g.row.push_back(index[static_cast<std::size_t>(p)]);
        g.col.push_back(i);
        g.value.push_back(-1.0);
      }
  }
  return g;
}

FactorEstimate analyse(NodeGraph g, Ordering ordering) {
  const ShiftedFactor graph(g.n, std::move(g.row), std::move(g.col), std::move(g.value), 1,
                            ordering);
  // Every node a 3 x 3 block: 9 entries for one, 27 operations for one.
  return {27.0 * graph.flops(), 9.0 * graph.bytes(), ordering, graph.pivots()};
}

}  // namespace

FactorEstimate estimate_factor(const std::vector<int64_t>& start,
                               const std::vector<int32_t>& index, Ordering ordering) {
  return analyse(node_graph(start, index), ordering);
}

FactorEstimate cheaper_factor(const std::vector<int64_t>& start,
                              const std::vector<int32_t>& index) {
  NodeGraph g = node_graph(start, index);
  // This call takes a copy of the graph because the next one moves it away; the two cannot be
  // swapped without moving the std::move too. On equal cost the dissection is returned.
  const FactorEstimate dissection = analyse(g, Ordering::nested_dissection);
  const FactorEstimate fill = analyse(std::move(g), Ordering::minimum_fill);
  return fill.flops < dissection.flops ? fill : dissection;
}

double separator_flops(const network::NodeView& nodes, const std::vector<int64_t>& start,
                       const std::vector<int32_t>& index) {
  const int32_t n = nodes.size();
  if (n == 0) return 0.0;
  const double* axis[3] = {nodes.x, nodes.y, nodes.z};
  int longest = 0;
  double low[3], high[3];
  for (int a = 0; a < 3; ++a) {
    low[a] = high[a] = axis[a][0];
    for (int32_t i = 1; i < n; ++i) {
      low[a] = std::min(low[a], axis[a][i]);
      high[a] = std::max(high[a], axis[a][i]);
    }
    if (high[a] - low[a] > high[longest] - low[longest]) longest = a;
  }
  double spring2 = 0.0;
  for (int32_t i = 0; i < n; ++i)
    for (int64_t p = start[i]; p < start[i + 1]; ++p) {
      const int32_t j = index[static_cast<std::size_t>(p)];
      double r2 = 0.0;
      for (const double* c : axis) r2 += (c[i] - c[j]) * (c[i] - c[j]);
      spring2 = std::max(spring2, r2);
    }
  // The slab across the longest axis is as thick as the longest contact, so no contact can join a
  // node on one side of it to a node on the other: the slab's nodes separate the network.
  const double middle = 0.5 * (low[longest] + high[longest]), half = 0.5 * std::sqrt(spring2);
  double slab = 0.0;
  for (int32_t i = 0; i < n; ++i) slab += std::fabs(axis[longest][i] - middle) <= half ? 1.0 : 0.0;
  // A dense Cholesky factorisation of m unknowns takes about m^3 / 3 operations, and m = 3 * slab
  // gives 9 * slab^3. A slab of 100 nodes counts as 9 million.
  return 9.0 * slab * slab * slab;
}

std::unique_ptr<ShiftedFactor> hessian_factor(const BlockHessian& h,
                                              const std::vector<int32_t>& node_pivots) {
  std::vector<int32_t> row, col;
  std::vector<double> value;
  int64_t nnz = 0;
  // Only the lower triangle is stored: all 9 elements of a block between two nodes, 6 of a
  // diagonal block, and none for the mirrored block. Two nodes in contact give 6 + 9 + 6 = 21.
  for (int32_t i = 0; i < h.n; ++i)
    for (int64_t e = h.row[i]; e < h.row[i + 1]; ++e)
      nnz += h.col[e] > i ? 9 : h.col[e] == i ? 6 : 0;
  row.reserve(static_cast<std::size_t>(nnz));
  col.reserve(static_cast<std::size_t>(nnz));
  value.reserve(static_cast<std::size_t>(nnz));
  for (int32_t i = 0; i < h.n; ++i)
    for (int b = 0; b < 3; ++b)
      // Element (3j + a, 3i + b) is element (b, a) of block (i, j).
      for (int64_t e = h.row[i]; e < h.row[i + 1]; ++e) {
        const int32_t j = h.col[e];
        if (j < i) continue;
        for (int a = j == i ? b : 0; a < 3; ++a) {
          row.push_back(3 * j + a);
          col.push_back(3 * i + b);
          value.push_back(h.block[9 * static_cast<std::size_t>(e) + 3 * b + a]);
        }
      }
  if (node_pivots.size() != static_cast<std::size_t>(h.n))
    throw std::invalid_argument("modes: the node order of the factor differs in size");
  // Each node's three unknowns in a row, in the node's place.
  std::vector<int32_t> pivots(3 * static_cast<std::size_t>(h.n));
  // For example, node_pivots {1, 0} becomes {3, 4, 5, 0, 1, 2}, which keeps the three unknowns of
  // a node together.
  for (std::size_t i = 0; i < node_pivots.size(); ++i)
    for (int a = 0; a < 3; ++a) pivots[3 * i + a] = 3 * node_pivots[i] + a;
  return std::make_unique<ShiftedFactor>(3 * h.n, std::move(row), std::move(col),
                                         std::move(value), 3, Ordering::nested_dissection,
                                         std::move(pivots));
}

std::vector<Mode> floppy_modes(const ShiftedFactor& f, const PairHessian& h,
                               const RigidBasis& rigid, Eigen::Index count, double zero_limit) {
  std::vector<Mode> found;
  if (count <= 0) return found;
  const Eigen::Index size = h.rows();
  // The 8 extra vectors help the wanted ones converge. The block cannot exceed the dimension left
  // beside the rigid motions, or its columns could not stay independent after the projection.
  const Eigen::Index block = std::min<Eigen::Index>(size - rigid.dimension(), count + 8);
  Matrix x = start_block(size, block);
  Matrix hx(size, block);
  for (int it = 1; it <= kIterations; ++it) {
    for (Eigen::Index c = 0; c < block; ++c) rigid.project(x.col(c).data());
    // Needs f to be factored already. Each solve amplifies the modes nearest its shift; the
    // projection is repeated afterwards because rounding in the solve lets rigid motions back in.
    f.solve(x);
    for (Eigen::Index c = 0; c < block; ++c) rigid.project(x.col(c).data());
    orthonormalise(x);
    if (it < 3) continue;
    // Rayleigh-Ritz on the block.
    for (Eigen::Index c = 0; c < block; ++c) h.multiply(x.col(c).data(), hx.col(c).data());
    Matrix g = x.transpose() * hx;
    // Rounding leaves g slightly asymmetric. The eval() forms the sum in a temporary before g is
    // overwritten, as g also appears transposed on the right.
    g = 0.5 * (g + g.transpose()).eval();
    const Eigen::SelfAdjointEigenSolver<Matrix> small(g);
    if (small.info() != Eigen::Success) break;
    // The solver returns eigenvalues in ascending order, so those under the limit form a prefix
    // and the first count columns of the rotated x are the lowest motions.
    Eigen::Index below = 0;
    while (below < block && small.eigenvalues()[below] < zero_limit) ++below;
    x = x * small.eigenvectors();
    if (below < count) continue;
    for (Eigen::Index c = 0; c < count; ++c) {
      Vector v = x.col(c);
      // The value is taken from the Hessian and the final vector, not from the small projected
      // problem.
      const double value = rayleigh(h, v);
      found.push_back({value, std::move(v)});
    }
    return found;
  }
  throw std::runtime_error("modes: the floppy motions of the network (" + std::to_string(count) +
                           " by the inertia count) were not all found");
}

void complete_spectrum(ShiftedFactor& f, const PairHessian& h, const RigidBasis& rigid,
                       std::vector<Mode>& zero, std::vector<Mode>& nonzero,
                       Eigen::Index wanted, double zero_limit, SpectrumCheck& check) {
  complete_spectrum(
      f, [&h](const Vector& v) { return rayleigh(h, v); }, Deflation(rigid), h.rows(), zero,
      nonzero, wanted, zero_limit, check);
}

void complete_spectrum(ShiftedFactor& f, const std::function<double(const Vector&)>& quotient,
                       const Deflation& null, Eigen::Index size, std::vector<Mode>& zero,
                       std::vector<Mode>& nonzero, Eigen::Index wanted, double zero_limit,
                       SpectrumCheck& check) {
  auto by_value = [](const Mode& a, const Mode& b) { return a.value < b.value; };
  std::stable_sort(nonzero.begin(), nonzero.end(), by_value);
  double top = zero_limit;
  // Takes the last wanted mode, or the highest one present if there are fewer: wanted = 5 with 3
  // modes uses index 2. Without any, the shift stays at the zero limit.
  if (wanted > 0 && !nonzero.empty())
    top = nonzero[static_cast<std::size_t>(std::min<Eigen::Index>(wanted, nonzero.size()) - 1)].value;
  // A top of 2.0 gives 2.000002. The absolute value keeps sigma above top when top is negative.
  const double sigma = top + kAbove * std::fabs(top);
  const progress::Clock numeric;
  f.factor(sigma);
  check.factor_seconds += numeric.seconds();
  check.sigma = sigma;
  check.below = f.below();
  auto found_below = [&] {
    // Entries of zero count whatever their value, while entries of nonzero count only below sigma,
    // so that extra modes above the shift cannot hide a missing one.
    int64_t c = static_cast<int64_t>(zero.size());
    for (const Mode& m : nonzero) c += m.value < sigma ? 1 : 0;
    return c;
  };
  for (int pass = 0; found_below() < check.below; ++pass) {
    const Eigen::Index missing = check.below - found_below();
    if (pass == kPasses)
      throw std::runtime_error("modes: the inertia count shows " + std::to_string(missing) +
                               " more eigenvalues below " + std::to_string(sigma) +
                               " than the solutions found");
    // Rebuilt from the null space and all modes found so far, so a later pass cannot return the
    // same ones again. add() drops columns already in the span, which is why rank comes from
    // d.dimension() and not from the list lengths.
    Deflation d = null;
    Matrix v(size, static_cast<Eigen::Index>(zero.size() + nonzero.size()));
    Eigen::Index c = 0;
    for (const Mode& m : zero) v.col(c++) = m.vector;
    for (const Mode& m : nonzero) v.col(c++) = m.vector;
    d.add(v);
    const Eigen::Index rank = size - d.dimension();
    if (missing > rank)
      throw std::runtime_error("modes: the inertia count shows more eigenvalues below " +
                               std::to_string(sigma) + " than the network has modes");
    // The eigenvalues of (H - sigma I)^-1 off the found modes are negative
    // for the missing ones, which are below sigma, and only for them.
    const SolveOne one{f};
    ShiftInvert<SolveOne, Deflation> op(one, d, size);
    const progress::Clock time;
    Matrix more;
    // Lanczos must be asked for fewer eigenvalues than the dimension it works in, hence rank - 1;
    // a mode left out by this is still missing at the next loop test. The basis size is ask + 24
    // for small requests and 2 * ask + 1 for large ones: 3 gives 27, 30 gives 61.
    const Eigen::Index ask = std::min(missing, rank - 1);
    check.products +=
        lanczos(op, rank, ask, std::max(2 * ask + 1, ask + 24), Spectra::SortRule::SmallestAlge, more);
    ++check.passes;
    check.pass_seconds += time.seconds();
    int64_t added = 0;
    for (Eigen::Index k = 0; k < more.cols(); ++k) {
      const double value = quotient(more.col(k));
      // The quotient of the original problem decides, not the Lanczos eigenvalue, so a vector that
      // does not belong below sigma is not counted; NaN is rejected as well.
      if (!(value < sigma)) continue;
      (value < zero_limit ? zero : nonzero).push_back({value, more.col(k)});
      ++added;
    }
    // A pass without a gain ends the search with an error instead of using up the remaining
    // passes.
    if (added == 0)
      throw std::runtime_error("modes: the inertia count shows " + std::to_string(missing) +
                               " more eigenvalues below " + std::to_string(sigma) +
                               " than the solutions find");
    check.recovered += static_cast<int32_t>(added);
    std::stable_sort(nonzero.begin(), nonzero.end(), by_value);
  }
  // Reached only once the modes found account for the whole count; the failures above throw and
  // leave result as it was.
  check.result = SpectrumCheck::Result::proven;
}

}  // namespace modes
