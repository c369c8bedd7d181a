// The modes of an isotropic elastic network.
//
// Null space: the Kirchhoff matrix K of a network whose springs are all
// positive has exactly one zero eigenvalue per connected piece, its vector
// constant over the piece.  Those vectors are the zero modes, built
// explicitly; any further motion whose value falls below the zero tolerance
// (a spring of weight 0) is counted with them, as the anisotropic solver
// counts floppy motions.
//
// Non-trivial modes: the smallest eigenvalues of P K P + c (I - P), P the
// projector off the pieces' vectors and c twice the Gershgorin bound of K
// (strictly above its spectrum, so that no non-trivial mode shares its value
// with the null space): implicitly restarted Lanczos iterations
// (modes/Lanczos.hpp), or for small networks a dense solution of that same
// matrix, formed column by column from the products.  Eigenvalues are the
// Rayleigh quotients v'Kv of the vectors.  Every sum runs in a fixed order
// whatever the thread count: the same input gives the same bits.
//
// The spectrum of a solution can be checked against K itself: kirchhoff_lower
// gives its lower triangle, and the values returned are those of the mode set
// (at the end of gnm_modes).
#include "modes/GNM_Modes.hpp"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "common/Threads.hpp"
#include "modes/Kirchhoff_Matrix.hpp"
#include "modes/Lanczos.hpp"
#include "modes/Projected.hpp"
#include "modes/Solve_Support.hpp"
#include "modes/Spectrum_Check.hpp"
#include "network/Contacts.hpp"

namespace modes {

namespace {

// The automatic choice solves the networks of the anisotropic solver's
// dense limit densely: as many nodes (a third of its coordinates), not as
// many unknowns.  Above, the Lanczos iterations are far faster (900 nodes, 20
// modes: 9 ms against 0.4 s for the dense solution).
int64_t dense_nodes(const SolveOptions& options) { return options.dense_limit / 3; }

double rayleigh(const KirchhoffMatrix& k, const Vector& v) {
  Vector kv(v.size());
  k.multiply(v.data(), kv.data());
  return v.dot(kv) / v.squaredNorm();
}

// The check of a Lanczos solution, as for the anisotropic network: the
// inertia of K - sigma I, sigma just above the highest eigenvalue returned,
// counts the eigenvalues below it; modes it shows missing (a repeated
// eigenvalue the iterations returned too few times, a zero mode beyond the
// pieces) are found by shift-invert passes off those found.  Not run when
// the factorisation would pass the limits of `options`, or fails.
void prove_spectrum(const KirchhoffMatrix& k, const network::NodeView& nodes,
                    const std::vector<int64_t>& start, const std::vector<int32_t>& index,
                    const PieceBasis& basis, const SolveOptions& options, double zero_limit,
                    std::vector<Mode>& zero, std::vector<Mode>& nonzero, int32_t nontrivial,
                    SpectrumCheck& check) {
  const progress::Clock analysis;
  // The node graph's estimate first for a large network: a scalar front
  // costs a 27th of the operations of the 3 x 3 blocks it estimates.
  if (static_cast<double>(index.size()) + static_cast<double>(k.n) > kDirectAnalysis) {
    const double flops = separator_flops(nodes, start, index) / 27.0;
    if (flops > options.check_flops) {
      check.result = SpectrumCheck::Result::not_run;
      check.factor_flops = flops;
      check.reason = "its factorisation would need about " + scientific(flops) +
                     " operations, beyond " + scientific(options.check_flops);
      return;
    }
  }
  try {
    const Eigen::SparseMatrix<double, Eigen::ColMajor, int> lower = kirchhoff_lower(k);
    std::vector<int32_t> row, col;
    std::vector<double> value;
    row.reserve(static_cast<std::size_t>(lower.nonZeros()));
    col.reserve(row.capacity());
    value.reserve(row.capacity());
    for (int c = 0; c < lower.outerSize(); ++c)
      for (Eigen::SparseMatrix<double, Eigen::ColMajor, int>::InnerIterator it(lower, c); it; ++it) {
        row.push_back(it.row());
        col.push_back(c);
        value.push_back(it.value());
      }
    ShiftedFactor f(k.n, std::move(row), std::move(col), std::move(value));
    check.factor_flops = f.flops();
    check.factor_bytes = f.bytes();
    check.analysis_seconds = analysis.seconds();
    if (f.flops() > options.check_flops || f.bytes() > options.check_bytes) {
      check.result = SpectrumCheck::Result::not_run;
      check.reason = "its factorisation would need about " + scientific(f.flops()) +
                     " operations and " + scientific(f.bytes()) + " bytes, beyond " +
                     scientific(options.check_flops) + " and " + scientific(options.check_bytes);
      return;
    }
    complete_spectrum(
        f, [&k](const Vector& v) { return rayleigh(k, v); }, Deflation(basis), k.n, zero, nonzero,
        std::min<Eigen::Index>(nontrivial, static_cast<Eigen::Index>(nonzero.size())), zero_limit,
        check);
  } catch (const FactorFailure& e) {
    check.result = SpectrumCheck::Result::not_run;
    check.reason = std::string("its factorisation failed (") + e.what() + ")";
  }
}

}  // namespace

ModeSet gnm_modes(const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& z, const std::vector<int64_t>& start,
                  const std::vector<int32_t>& index, const std::vector<double>& w, float gamma,
                  int32_t nontrivial, const SolveOptions& options) {
  check_network(x, y, z, start, index, w, nontrivial, 1);
  if (options.method != Factorisation::automatic && options.method != Factorisation::dense &&
      options.method != Factorisation::krylov)
    throw std::invalid_argument("modes: the GNM modes are found densely or by Lanczos iterations");
  const auto n = static_cast<int32_t>(x.size());
  const network::NodeView nodes(x, y, z, w);
  KirchhoffMatrix k = kirchhoff_matrix(nodes, start, index, static_cast<double>(gamma));
  const int threads = options.threads > 0 ? options.threads : std::min(threads::thread_count(), 8);
  k.share(threads);
  double largest = 0.0;
  for (const double d : k.diagonal) largest = std::max(largest, std::fabs(d));
  const double zero_limit = kZeroTolerance * std::max(largest, std::numeric_limits<double>::min());

  const PieceBasis basis{network::connected_pieces(n, start, index)};
  std::vector<Mode> zero;
  for (const std::vector<int32_t>& piece : basis.nodes) {
    Vector v = Vector::Zero(n);
    const double value = 1.0 / std::sqrt(static_cast<double>(piece.size()));
    for (const int32_t i : piece) v[i] = value;
    zero.push_back({rayleigh(k, v), std::move(v)});
  }

  Projected<KirchhoffMatrix, PieceBasis> op(k, basis, k.bound > 0.0 ? 2.0 * k.bound : 1.0);
  const Eigen::Index rank = n - basis.dimension();
  bool dense = options.method == Factorisation::dense ||
               (options.method == Factorisation::automatic && n <= dense_nodes(options));
  Matrix dense_vectors;  // every eigenvector of the projected matrix, once solved
  auto find = [&](Eigen::Index wanted, Matrix& v) {
    if (!dense) {
      lanczos(op, rank, wanted, options.subspace > 0 ? options.subspace : 2 * wanted + 20,
              Spectra::SortRule::SmallestAlge, v, threads);
      return;
    }
    if (dense_vectors.size() == 0) {
      Matrix m(n, n);
      Vector unit = Vector::Zero(n);
      for (int32_t c = 0; c < n; ++c) {
        unit[c] = 1.0;
        op.perform_op(unit.data(), m.col(c).data());
        unit[c] = 0.0;
      }
      Eigen::SelfAdjointEigenSolver<Matrix> solver(m);
      if (solver.info() != Eigen::Success)
        throw std::runtime_error("modes: the dense eigensolver failed");
      dense_vectors = solver.eigenvectors();
    }
    v = dense_vectors.leftCols(wanted);
  };

  // Floppy motions come out as zeros: ask for as many more as were found,
  // until k non-trivial modes are in.
  Eigen::Index wanted = std::min<Eigen::Index>(nontrivial, rank);
  std::vector<Mode> nonzero;
  while (wanted > 0) {
    if (!dense && wanted + 1 >= rank) {
      // Nearly every non-trivial mode is asked for: only a dense solution
      // finds them, and only a small network has one.
      if (n > kDenseFallbackLimit)
        throw std::runtime_error("modes: " + text(nontrivial) + " modes are nearly all of the " +
                                 text(rank) + " non-trivial modes; ask for fewer");
      dense = true;
    }
    Matrix v;
    find(wanted, v);
    std::vector<Mode> pass;
    for (Eigen::Index c = 0; c < v.cols(); ++c) pass.push_back({rayleigh(k, v.col(c)), v.col(c)});
    wanted = sort_pass(std::move(pass), zero_limit, nontrivial, wanted, rank, zero, nonzero);
  }
  SpectrumCheck check;
  if (dense) {
    check.method = "the dense eigensolver";
  } else {
    check.method = "Lanczos on the Kirchhoff matrix with its null space projected out";
    prove_spectrum(k, nodes, start, index, basis, options, zero_limit, zero, nonzero, nontrivial,
                   check);
  }
  // The zero modes in piece order, then any floppy ones: their values are
  // rounding noise around 0, no order.
  ModeSet set = finish(zero, nonzero, n, 1, nontrivial, true);
  set.check = std::move(check);
  return set;
}

SolutionCost gnm_solution_cost(int64_t nodes, int64_t entries, int32_t nontrivial,
                               const SolveOptions& options) {
  SolutionCost c;
  const double size = static_cast<double>(std::max<int64_t>(nodes, 0));
  const double k = static_cast<double>(std::max<int32_t>(nontrivial, 0));
  const double modes = std::min(size, k + 1.0);  // with the zero mode of one piece
  const double contacts = static_cast<double>(std::max<int64_t>(entries, 0));
  const double rank = size - 1.0;
  const bool dense = options.method == Factorisation::dense ||
                     (options.method == Factorisation::automatic &&
                      static_cast<int64_t>(size) <= dense_nodes(options)) ||
                     (k + 1.0 >= rank && size <= static_cast<double>(kDenseFallbackLimit));
  if (dense) {
    // The projected matrix, its eigenvectors and the solver's work space.
    c.bytes = 8.0 * (3.0 * size * size + 2.0 * modes * size);
    c.operations = 10.0 * size * size * size;
    return c;
  }
  const double subspace =
      options.subspace > 0 ? static_cast<double>(options.subspace) : 2.0 * k + 20.0;
  const double basis = std::min(rank, std::max(subspace, k + 1.0));
  c.basis = static_cast<int64_t>(basis);
  // The matrix (a spring and an index per neighbour entry, a diagonal
  // element and a few vectors per node), the basis, the Ritz vectors, the
  // modes and their copy, and the basis-sized dense matrices.
  c.bytes = 12.0 * contacts + 8.0 * 6.0 * size +
            8.0 * (size * basis + 3.0 * size * modes + 4.0 * basis * basis);
  // A restart: the re-orthogonalisation, the dense problem, and a product
  // (two operations a neighbour entry) for each new vector.
  c.operations = 4.0 * size * basis * basis + 10.0 * basis * basis * basis +
                 2.0 * basis * contacts;
  return c;
}

}  // namespace modes
