// The modes of an anisotropic elastic network.
//
// The Hessian H comes from the springs of the network layer
// (network/Springs.hpp): the blocks of the Hessian file, as a sparse matrix
// (its lower triangle, modes/Block_Hessian.hpp) for the factorisations and
// the dense solution, and held by its pairs (modes/Pair_Hessian.hpp) for the
// products of the Lanczos iterations.
//
// Null space: the rigid-body motions of every connected piece (three
// translations and three rotations about its centre, orthonormalised; fewer
// for a piece of one node or of nodes on a line) span it for a network
// without floppy nodes.  They are taken out explicitly; any further motion
// that stretches no spring shows up as an eigenvalue below the zero
// tolerance and is counted with them.
//
// Non-trivial modes, by one of two methods, chosen per network from the
// analysis of a sparse indefinite factorisation of H (modes/Inertia.hpp; in
// the cheaper of two fill-reducing orders of the node graph; the rule at
// shift_invert_pays):
//  - shift-invert Lanczos on the factorisation of H - t I, t the zero
//    tolerance: its inertia is the null space's dimension, the floppy
//    motions come by subspace iteration with it (modes/Spectrum_Check.hpp);
//    elongated, multi-domain and floppy networks;
//  - implicitly restarted Lanczos iterations (Spectra) for the smallest
//    eigenvalues of P H P + c (I - P), P the projector off the rigid-body
//    motions and c an upper bound of the spectrum (its block Gershgorin
//    bound; modes/Projected.hpp, modes/Lanczos.hpp), with the products of H
//    formed from the pairs (each pair's block is k_ij d d' / r2, so a pair
//    needs one number, not nine), each pair visited once for both its rows,
//    or row by row on threads for larger networks, the vector work of the
//    iterations on the same threads (modes/Shared_Lanczos.hpp); compact
//    networks at protein density, and networks too large to factorise.
// The nodes of large networks are put in spatial order for the solution
// (modes/Node_Order.hpp); the modes come back in the given order.
// Either is checked by the inertia count just above the highest eigenvalue
// returned, and completed where the count shows modes missing.  Shift-invert
// on Eigen's simplicial Cholesky factorisation of H + s I (or CHOLMOD's)
// remains selectable.  Eigenvalues are the Rayleigh quotients v'Hv of the
// converged vectors.  Small networks are solved densely.  Every sum runs in
// a fixed order whatever the thread count: the same input gives the same
// bits.
#include "modes/ANM_Modes.hpp"

#ifdef CG_WITH_CHOLMOD
#include <Eigen/CholmodSupport>
#endif
#include <Eigen/Dense>
#include <Eigen/Sparse>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "common/Threads.hpp"
#include "common/records.hpp"
#include "modes/Block_Hessian.hpp"
#include "modes/Lanczos.hpp"
#include "modes/Node_Order.hpp"
#include "modes/Pair_Hessian.hpp"
#include "modes/Projected.hpp"
#include "modes/Rigid_Basis.hpp"
#include "modes/Shift_Invert.hpp"
#include "modes/Spectrum_Check.hpp"
#include "modes/Solve_Support.hpp"
#include "network/Contacts.hpp"

namespace modes {

namespace {

using Sparse = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;

// The shift s, as a fraction of the mean diagonal element.
constexpr double kShift = 1e-5;
// The most values the null-space vectors may hold (2 GB).
constexpr int64_t kNullValueLimit = int64_t{1} << 28;


// The lower triangle of H as a sparse matrix, column by column.
Sparse lower_triangle(const BlockHessian& h) {
  int64_t nnz = 0;
  for (int32_t i = 0; i < h.n; ++i)
    for (int64_t e = h.row[i]; e < h.row[i + 1]; ++e)
      nnz += h.col[e] > i ? 9 : h.col[e] == i ? 6 : 0;
  if (nnz > std::numeric_limits<int>::max()) throw std::bad_alloc();
  Sparse s(3 * h.n, 3 * h.n);
  s.reserve(static_cast<Eigen::Index>(nnz));
  for (int32_t i = 0; i < h.n; ++i)
    for (int b = 0; b < 3; ++b) {
      s.startVec(3 * i + b);
      // Element (3j + a, 3i + b) is element (b, a) of block (i, j).
      for (int64_t e = h.row[i]; e < h.row[i + 1]; ++e) {
        const int32_t j = h.col[e];
        if (j < i) continue;
        for (int a = j == i ? b : 0; a < 3; ++a)
          s.insertBack(3 * j + a, 3 * i + b) = h.block[9 * static_cast<std::size_t>(e) + 3 * b + a];
      }
    }
  s.finalize();
  return s;
}

ModeSet dense_modes(const BlockHessian& h, int32_t nodes, int32_t nontrivial,
                    double zero_limit) {
  const Sparse lower = lower_triangle(h);
  const Sparse both = lower.selfadjointView<Eigen::Lower>();
  const Matrix full = Matrix(both);
  Eigen::SelfAdjointEigenSolver<Matrix> solver(full);
  if (solver.info() != Eigen::Success)
    throw std::runtime_error("modes: the dense eigensolver failed");
  std::vector<Mode> zero, nonzero;
  for (Eigen::Index c = 0; c < full.cols(); ++c) {
    const double v = solver.eigenvalues()[c];
    if (v < zero_limit)
      zero.push_back({v, solver.eigenvectors().col(c)});
    else if (nonzero.size() < static_cast<std::size_t>(nontrivial))
      nonzero.push_back({v, solver.eigenvectors().col(c)});
  }
  return finish(zero, nonzero, nodes, 3, nontrivial);
}

// The method rule: shift-invert on the factorisation when its estimated
// operations are at most kShiftInvertFill per neighbour entry, else Lanczos
// on the Hessian's products.  Measured (20 modes, cutoff 15): a rod of
// 10,000 nodes (3,700 per entry: shift-invert 18 times faster), a ribosome
// of 14,219 CA and P nodes (26,000: 7 times faster), a random cube of
// 3,000 nodes at protein density (61,000: Lanczos 1.5 times faster).
constexpr double kShiftInvertFill = 4e4;
bool shift_invert_pays(double flops, double entries) {
  return flops <= kShiftInvertFill * std::max(entries, 1.0);
}

// The rigid-body motions of the pieces as modes, their eigenvalues the
// Rayleigh quotients.
std::vector<Mode> rigid_modes(const PairHessian& h, const RigidBasis& basis) {
  const Eigen::Index size = 3 * static_cast<Eigen::Index>(h.n);
  std::vector<Mode> zero;
  for (std::size_t c = 0; c < basis.nodes.size(); ++c) {
    const std::vector<int32_t>& piece = basis.nodes[c];
    for (Eigen::Index q = 0; q < basis.vectors[c].cols(); ++q) {
      Vector v = Vector::Zero(size);
      for (std::size_t k = 0; k < piece.size(); ++k)
        for (int a = 0; a < 3; ++a) v[3 * piece[k] + a] = basis.vectors[c](3 * k + a, q);
      zero.push_back({rayleigh(h, v), std::move(v)});
    }
  }
  return zero;
}

// The modes by Lanczos passes off the rigid-body motions: floppy motions
// beyond them come out as zeros; ask for as many more as were found, until
// k non-trivial modes are in.  False when too few modes are left for
// Lanczos.
bool lanczos_modes(const PairHessian& h, const RigidBasis& basis, int32_t nontrivial,
                   double zero_limit, const Finder& find, SpectrumCheck& check,
                   std::vector<Mode>& zero, std::vector<Mode>& nonzero) {
  const Eigen::Index size = 3 * static_cast<Eigen::Index>(h.n);
  zero = rigid_modes(h, basis);
  const Deflation rigid(basis);
  const Eigen::Index rank = size - basis.dimension();
  Eigen::Index wanted = std::min<Eigen::Index>(nontrivial, rank);
  while (wanted > 0) {
    if (wanted + 1 >= rank) return false;
    const progress::Clock pass;
    std::vector<Mode> v = find(rigid, wanted, check.products);
    check.pass_seconds += pass.seconds();
    ++check.passes;
    wanted = sort_pass(std::move(v), zero_limit, nontrivial, wanted, rank, zero, nonzero);
  }
  return true;
}

// The modes with `f` factorised at the zero tolerance: the null space by its
// count and subspace iteration, the non-trivial modes by `find` off it.
// False when too few modes are left for Lanczos.
bool factored_modes(const ShiftedFactor& f, const PairHessian& h, const RigidBasis& basis,
                    int32_t nontrivial, double zero_limit, const Finder& find,
                    SpectrumCheck& check, std::vector<Mode>& zero, std::vector<Mode>& nonzero) {
  const Eigen::Index size = 3 * static_cast<Eigen::Index>(h.n);
  const int64_t null = f.below();
  if (null < basis.dimension())
    throw std::runtime_error("modes: the inertia count of the null space (" + text(null) +
                             ") is below the rigid-body motions of the network (" +
                             text(basis.dimension()) + ")");
  if (null * size > kNullValueLimit) throw std::bad_alloc();
  zero = rigid_modes(h, basis);
  const progress::Clock floppy_time;
  std::vector<Mode> floppy = floppy_modes(f, h, basis, null - basis.dimension(), zero_limit);
  check.floppy_seconds = floppy_time.seconds();
  Deflation deflation(basis);
  if (!floppy.empty()) {
    Matrix v(size, static_cast<Eigen::Index>(floppy.size()));
    for (std::size_t c = 0; c < floppy.size(); ++c) v.col(static_cast<Eigen::Index>(c)) = floppy[c].vector;
    deflation.add(v);
  }
  for (Mode& m : floppy) zero.push_back(std::move(m));
  const Eigen::Index rank = size - null;
  const Eigen::Index wanted = std::min<Eigen::Index>(nontrivial, rank);
  if (wanted > 0 && wanted + 1 >= rank) return false;
  if (wanted > 0) {
    const progress::Clock pass;
    nonzero = find(deflation, wanted, check.products);
    check.pass_seconds += pass.seconds();
    ++check.passes;
  }
  return true;
}

}  // namespace


SolutionCost solution_cost(int64_t nodes, int64_t entries, int32_t nontrivial,
                           const SolveOptions& options) {
  SolutionCost c;
  const double size = 3.0 * static_cast<double>(std::max<int64_t>(nodes, 0));
  const double k = static_cast<double>(std::max<int32_t>(nontrivial, 0));
  const double modes = std::min(size, k + 6.0);  // with the zero modes of one rigid body
  // The dense solution: the Hessian, its eigenvectors and the solver's
  // work space, three matrices of size x size.
  auto dense = [&] {
    c.bytes = 8.0 * (3.0 * size * size + 2.0 * modes * size);
    c.operations = 10.0 * size * size * size;
    c.basis = 0;
  };
  const Factorisation method = options.method == Factorisation::automatic
                                   ? (static_cast<int64_t>(size) <= options.dense_limit
                                          ? Factorisation::dense
                                          : Factorisation::krylov)
                                   : options.method;
  const double rank = size - 6.0;
  if (method == Factorisation::dense || k + 1.0 >= rank) {
    if (method == Factorisation::dense || size <= static_cast<double>(kDenseFallbackLimit)) dense();
    return c;
  }
  const double subspace = options.subspace > 0 ? static_cast<double>(options.subspace) : 2.0 * k + 20.0;
  const double basis = std::min(rank, std::max(subspace, k + 1.0));
  c.basis = static_cast<int64_t>(basis);
  // The pair data: coordinates, diagonal and a few vectors per node, a
  // factor and an index per neighbour entry, twice for the pairs.
  const double pairs = 8.0 * 12.0 * size / 3.0 + 24.0 * static_cast<double>(std::max<int64_t>(entries, 0));
  // The basis, the Ritz vectors handed back, the modes and their copy in the
  // mode set, and the basis-sized dense matrices of the restarts.
  c.bytes = pairs + 8.0 * (size * basis + 3.0 * size * modes + 4.0 * basis * basis);
  // A restart: the re-orthogonalisation of the basis, its dense problem, and
  // a product with the Hessian (about 20 operations a neighbour entry) for
  // each new vector.
  c.operations = 4.0 * size * basis * basis + 10.0 * basis * basis * basis +
                 20.0 * basis * static_cast<double>(std::max<int64_t>(entries, 0));
  return c;
}

bool cholmod_available() {
#ifdef CG_WITH_CHOLMOD
  return true;
#else
  return false;
#endif
}

bool solves_beside_other_work(int64_t entries) { return entries < 3000000; }

namespace {

// The modes of a checked network, in its own node order.
ModeSet solve_network(const std::vector<double>& x, const std::vector<double>& y,
                      const std::vector<double>& z, const std::vector<int64_t>& start,
                      const std::vector<int32_t>& index, const std::vector<double>& w,
                      float gamma, int32_t nontrivial, const SolveOptions& options) {
  const auto n = static_cast<int32_t>(x.size());
  const network::NodeView nodes(x, y, z, w);
  PairHessian h = pair_hessian(nodes, start, index, static_cast<double>(gamma));
  const int64_t size = 3 * static_cast<int64_t>(n);
  double largest = 0.0, sum = 0.0;
  for (int64_t r = 0; r < size; ++r) {
    const double d = std::fabs(h.diagonal[static_cast<std::size_t>(r)]);
    largest = std::max(largest, d);
    sum += d;
  }
  const double zero_limit = kZeroTolerance * std::max(largest, std::numeric_limits<double>::min());
  const double shift = kShift * std::max(sum / static_cast<double>(size), 1e-300);

  Factorisation method = options.method;
  if (method == Factorisation::automatic && size <= options.dense_limit)
    method = Factorisation::dense;
  if (method != Factorisation::dense) {
    const int threads =
        options.threads > 0 ? options.threads : std::min(threads::thread_count(), 8);
    h.share(threads, options.products);
    const RigidBasis basis = rigid_basis(nodes, start, index);
    if (basis.dimension() * size > kNullValueLimit) throw std::bad_alloc();
    SpectrumCheck check;
    // The factorisation of the check, when it keeps within its limits:
    // factorised at the zero tolerance, its count is the null space's
    // dimension.
    std::unique_ptr<ShiftedFactor> factor;
    // A factorisation that fails leaves the solution unchecked, unless
    // shift-invert was asked for.
    auto failed = [&](const FactorFailure& e) {
      if (method == Factorisation::shift_invert && options.method == Factorisation::shift_invert)
        throw;
      factor.reset();
      std::string what = e.what();
      if (what.starts_with("modes: ")) what.erase(0, 7);
      check.reason = "its factorisation failed (" + what + ")";
      check.result = SpectrumCheck::Result::not_run;
    };
    if (options.check || method == Factorisation::shift_invert) try {
      // The order comes from the node graph, whose analysis costs a
      // fraction of the Hessian's.  A small network's limits are judged on
      // the Hessian's own analysis; a large one's on its shape, then on its
      // node graph, so that a factorisation beyond them is never laid out
      // (an analysis of a network far beyond them would cost seconds for
      // nothing).
      const progress::Clock analysis;
      const double elements = 4.5 * static_cast<double>(index.size()) + 6.0 * static_cast<double>(n);
      const bool large = elements > kDirectAnalysis;
      FactorEstimate estimate;
      if (large) estimate.flops = separator_flops(nodes, start, index);
      if (!(estimate.flops > options.check_flops)) {
        estimate = cheaper_factor(start, index);
        if (!large) {
          factor = hessian_factor(block_hessian(nodes, start, index, static_cast<double>(gamma)),
                                  estimate.pivots);
          estimate.flops = factor->flops();
          estimate.bytes = factor->bytes();
        }
      }
      check.factor_flops = estimate.flops;
      check.factor_bytes = estimate.bytes;
      if (estimate.flops > options.check_flops || estimate.bytes > options.check_bytes) {
        factor.reset();
        // The shape's estimate alone gives no bytes: the operations say it.
        check.reason = estimate.bytes > 0.0
                           ? "its factorisation would need about " + scientific(estimate.flops) +
                                 " operations and " + scientific(estimate.bytes) +
                                 " bytes, beyond " + scientific(options.check_flops) + " and " +
                                 scientific(options.check_bytes)
                           : "its factorisation would need about " + scientific(estimate.flops) +
                                 " operations, beyond " + scientific(options.check_flops);
        if (method == Factorisation::shift_invert)
          throw std::invalid_argument("modes: the network is too large for shift-invert: " +
                                      check.reason);
      } else if (!factor) {
        factor = hessian_factor(block_hessian(nodes, start, index, static_cast<double>(gamma)),
                                estimate.pivots);
      }
      check.analysis_seconds = analysis.seconds();
    } catch (const FactorFailure& e) {
      failed(e);
    } else {
      check.reason = "not asked for";
    }
    check.result = SpectrumCheck::Result::not_run;
    if (method == Factorisation::automatic)
      method = factor && shift_invert_pays(check.factor_flops, static_cast<double>(index.size()))
                   ? Factorisation::shift_invert
                   : Factorisation::krylov;
    if (method == Factorisation::shift_invert) {
      // Factorised at the zero tolerance, its count is the null space's
      // dimension.
      const progress::Clock numeric;
      try {
        factor->factor(zero_limit);
      } catch (const FactorFailure& e) {
        failed(e);
        method = Factorisation::krylov;
      }
      check.factor_seconds = numeric.seconds();
    }

    Sparse lower;
    if (method == Factorisation::eigen_llt || method == Factorisation::cholmod)
      lower = lower_triangle(block_hessian(nodes, start, index, static_cast<double>(gamma)));
    // The modes of one Lanczos pass, from the columns it returns.
    auto modes_of = [&h](const Matrix& v) {
      std::vector<Mode> m;
      for (Eigen::Index c = 0; c < v.cols(); ++c) m.push_back({rayleigh(h, v.col(c)), v.col(c)});
      return m;
    };
    Finder find;
#ifdef CG_WITH_CHOLMOD
    std::unique_ptr<Eigen::CholmodSupernodalLLT<Sparse, Eigen::Lower>> cholmod;
#endif
    std::unique_ptr<Eigen::SimplicialLLT<Sparse, Eigen::Lower>> llt;
    auto invert = [&](auto& f) {
      f->setShift(shift);
      f->compute(lower);
      if (f->info() != Eigen::Success)
        throw std::runtime_error("modes: the shifted Hessian could not be factorised");
      find = [&, fp = f.get()](const Deflation& d, Eigen::Index wanted, int64_t& products) {
        ShiftInvert op(*fp, d, size);
        Matrix v;
        products += lanczos(op, size - d.dimension(), wanted, std::max(2 * wanted + 1, wanted + 24),
                            Spectra::SortRule::LargestAlge, v, threads);
        return modes_of(v);
      };
    };
    if (method == Factorisation::cholmod) {
#ifdef CG_WITH_CHOLMOD
      cholmod = std::make_unique<Eigen::CholmodSupernodalLLT<Sparse, Eigen::Lower>>();
      invert(cholmod);
      check.method = "shift-invert Lanczos on CHOLMOD's factorisation";
#else
      throw std::invalid_argument(
          "modes: this build has no CHOLMOD factorisation (configure with -DWITH_CHOLMOD=ON)");
#endif
    } else if (method == Factorisation::eigen_llt) {
      llt = std::make_unique<Eigen::SimplicialLLT<Sparse, Eigen::Lower>>();
      invert(llt);
      check.method = "shift-invert Lanczos on a simplicial Cholesky factorisation";
    } else if (method == Factorisation::shift_invert) {
      // Its eigenvalues 1 / (lambda - tolerance), the largest first.
      find = [&](const Deflation& d, Eigen::Index wanted, int64_t& products) {
        const SolveOne one{*factor};
        ShiftInvert<SolveOne, Deflation> op(one, d, size);
        Matrix v;
        products += lanczos(op, size - d.dimension(), wanted, std::max(2 * wanted + 1, wanted + 24),
                            Spectra::SortRule::LargestAlge, v, threads);
        return modes_of(v);
      };
      check.method = "shift-invert Lanczos on the sparse LDL' factorisation";
    } else {
      find = [&](const Deflation& d, Eigen::Index wanted, int64_t& products) {
        Projected op(h, d, h.bound);
        Matrix v;
        products += lanczos(op, size - d.dimension(), wanted,
                            options.subspace > 0 ? options.subspace : 2 * wanted + 20,
                            Spectra::SortRule::SmallestAlge, v, threads);
        return modes_of(v);
      };
      check.method = "Lanczos on the Hessian with its null space projected out";
    }
    std::vector<Mode> zero, nonzero;
    const bool enough =
        method == Factorisation::shift_invert
            ? factored_modes(*factor, h, basis, nontrivial, zero_limit, find, check, zero, nonzero)
            : lanczos_modes(h, basis, nontrivial, zero_limit, find, check, zero, nonzero);
    if (enough) {
      if (factor) try {
        const auto k = std::min<Eigen::Index>(nontrivial, static_cast<Eigen::Index>(nonzero.size()));
        complete_spectrum(*factor, h, basis, zero, nonzero, k, zero_limit, check);
      } catch (const FactorFailure& e) {
        failed(e);
      }
      ModeSet set = finish(zero, nonzero, n, 3, nontrivial);
      set.check = check;
      return set;
    }
    // Nearly every non-trivial mode is asked for: only a dense solution
    // finds them, and only a small network has one.
    if (size > kDenseFallbackLimit)
      throw std::runtime_error("modes: " + text(nontrivial) + " modes are nearly all of the " +
                               text(size - basis.dimension()) + " non-trivial modes; ask for fewer");
  }
  ModeSet set = dense_modes(block_hessian(nodes, start, index, static_cast<double>(gamma)), n,
                            nontrivial, zero_limit);
  set.check.method = "the dense eigensolver";
  return set;
}

}  // namespace

ModeSet network_modes(const std::vector<double>& x, const std::vector<double>& y,
                      const std::vector<double>& z, const std::vector<int64_t>& start,
                      const std::vector<int32_t>& index, const std::vector<double>& w,
                      float gamma, int32_t nontrivial, const SolveOptions& options) {
  check_network(x, y, z, start, index, w, nontrivial);
  const int64_t spatial =
      options.spatial_order_nodes > 0 ? options.spatial_order_nodes : kSpatialOrderNodes;
  if (static_cast<int64_t>(x.size()) < spatial)
    return solve_network(x, y, z, start, index, w, gamma, nontrivial, options);
  const NodeOrder order = spatial_order(x, y, z, start, index, w);
  ModeSet set = solve_network(order.x, order.y, order.z, order.start, order.index, order.w, gamma,
                              nontrivial, options);
  restore_order(order, set);
  // The sign rule in the user's order (the first of tied components).
  const std::size_t size = 3 * x.size();
  for (std::size_t c = 0; c * size < set.vectors.size(); ++c)
    fix_sign(set.vectors.data() + c * size, static_cast<Eigen::Index>(size));
  return set;
}

ModeSet anm_modes(const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& z, float cutoff, float gamma, int32_t nontrivial) {
  network::Contacts contacts;
  network::find_contacts(network::NodeView(x, y, z), network::cutoff_squared(cutoff), contacts);
  const std::vector<double> w(x.size(), 1.0);
  return network_modes(x, y, z, contacts.start, contacts.index, w, gamma, nontrivial);
}

}  // namespace modes
