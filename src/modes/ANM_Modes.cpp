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
// Non-trivial modes: implicitly restarted Lanczos iterations (Spectra) for
// the smallest eigenvalues of P H P + c (I - P), P the projector off the
// rigid-body motions and c an upper bound of the spectrum (its block
// Gershgorin bound; modes/Projected.hpp, modes/Lanczos.hpp), with the
// products of H formed from the pairs (each pair's block is k_ij d d' / r2,
// so a pair needs one number, not nine), each pair visited once for both its
// rows, or row by row on threads for larger networks; the vector work of the
// iterations runs on the same threads (modes/Shared_Lanczos.hpp), and the
// nodes of large networks are put in spatial order for the solution
// (modes/Node_Order.hpp).  On networks at protein density this was the fastest method
// measured (3,000 nodes, 20 modes: 0.8-2 s against 12.6 s for shift-invert
// Lanczos on CHOLMOD's supernodal factorisation of H + s I, whose 10 million
// factor entries cost 1e10 flops in the reference BLAS, and 25 s on Eigen's
// simplicial one); the shift-invert methods remain selectable.  Eigenvalues
// are the Rayleigh quotients v'Hv of the converged vectors.  Small networks
// are solved densely.  Every sum runs in a fixed order whatever the thread
// count: the same input gives the same bits.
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
#include "modes/Block_Hessian.hpp"
#include "modes/Lanczos.hpp"
#include "modes/Node_Order.hpp"
#include "modes/Pair_Hessian.hpp"
#include "modes/Projected.hpp"
#include "modes/Rigid_Basis.hpp"
#include "modes/Shift_Invert.hpp"
#include "network/Contacts.hpp"

namespace modes {

namespace {

using Sparse = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;

// Values below this fraction of the largest diagonal element count as zero.
constexpr double kZeroTolerance = 1e-9;
// The shift s, as a fraction of the mean diagonal element.
constexpr double kShift = 1e-5;
// The largest matrix solved densely when the iterations cannot be used.
constexpr int64_t kDenseFallbackLimit = 6000;
// The most values the null-space vectors may hold (2 GB).
constexpr int64_t kNullValueLimit = int64_t{1} << 28;

std::string text(int64_t v) { return std::to_string(v); }

void check_network(const std::vector<double>& x, const std::vector<double>& y,
                   const std::vector<double>& z, const std::vector<int64_t>& start,
                   const std::vector<int32_t>& index, const std::vector<double>& w,
                   int32_t nontrivial) {
  const std::size_t n = x.size();
  if (y.size() != n || z.size() != n || w.size() != n || start.size() != n + 1)
    throw std::invalid_argument("modes: coordinate, weight and contact lists differ in size");
  if (n == 0) throw std::invalid_argument("modes: the network has no nodes");
  if (3 * static_cast<int64_t>(n) > std::numeric_limits<int>::max() / 2)
    throw std::invalid_argument("modes: " + text(static_cast<int64_t>(n)) + " nodes are too many");
  if (nontrivial < 0)
    throw std::invalid_argument("modes: a negative number of modes (" + text(nontrivial) + ")");
  if (start[0] != 0 || start[n] != static_cast<int64_t>(index.size()))
    throw std::invalid_argument("modes: the contact list does not match its starts");
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !std::isfinite(z[i]) ||
        !std::isfinite(w[i]))
      throw std::invalid_argument("modes: node " + text(static_cast<int64_t>(i) + 1) +
                                  " has a value that is not a finite number");
    if (start[i + 1] < start[i])
      throw std::invalid_argument("modes: the contact starts decrease at node " +
                                  text(static_cast<int64_t>(i) + 1));
    for (int64_t p = start[i]; p < start[i + 1]; ++p) {
      const int32_t j = index[static_cast<std::size_t>(p)];
      if (j < 0 || static_cast<std::size_t>(j) >= n || static_cast<std::size_t>(j) == i ||
          (p > start[i] && index[static_cast<std::size_t>(p - 1)] >= j))
        throw std::invalid_argument("modes: the neighbours of node " +
                                    text(static_cast<int64_t>(i) + 1) +
                                    " are not distinct other nodes in increasing order");
    }
  }
}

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

// The vector scaled so that its largest component is positive.
void fix_sign(double* v, Eigen::Index size) {
  Eigen::Index best = 0;
  for (Eigen::Index r = 1; r < size; ++r)
    if (std::fabs(v[r]) > std::fabs(v[best])) best = r;
  if (v[best] < 0.0)
    for (Eigen::Index r = 0; r < size; ++r) v[r] = 0.0 - v[r];
}

double rayleigh(const PairHessian& h, const Vector& v) {
  Vector hv(v.size());
  h.multiply(v.data(), hv.data());
  return v.dot(hv) / v.squaredNorm();
}

// Finds `wanted` modes of the projected problem into the columns of a matrix.
using ModeFinder = std::function<void(Eigen::Index wanted, Matrix& vectors)>;

struct Mode {
  double value;
  Vector vector;
};

ModeSet finish(std::vector<Mode>& zero, std::vector<Mode>& nonzero, int32_t nodes,
               int32_t nontrivial) {
  auto by_value = [](const Mode& a, const Mode& b) { return a.value < b.value; };
  std::stable_sort(zero.begin(), zero.end(), by_value);
  std::stable_sort(nonzero.begin(), nonzero.end(), by_value);
  if (nonzero.size() > static_cast<std::size_t>(nontrivial)) nonzero.resize(nontrivial);
  ModeSet set;
  set.node_count = nodes;
  set.zero_count = static_cast<int32_t>(zero.size());
  const auto size = static_cast<std::size_t>(3) * static_cast<std::size_t>(nodes);
  set.values.reserve(zero.size() + nonzero.size());
  set.vectors.reserve((zero.size() + nonzero.size()) * size);
  for (auto* list : {&zero, &nonzero})
    for (Mode& m : *list) {
      m.vector.normalize();
      fix_sign(m.vector.data(), m.vector.size());
      set.values.push_back(m.value);
      set.vectors.insert(set.vectors.end(), m.vector.data(), m.vector.data() + size);
    }
  return set;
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
  return finish(zero, nonzero, nodes, nontrivial);
}

ModeSet sparse_modes(const PairHessian& h, const RigidBasis& basis, int32_t nodes,
                     int32_t nontrivial, double zero_limit, const ModeFinder& find) {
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
  // Floppy motions beyond the rigid ones come out as zeros: ask for as many
  // more as were found, until k non-trivial modes are in.
  const Eigen::Index rank = size - basis.dimension();
  Eigen::Index wanted = std::min<Eigen::Index>(nontrivial, rank);
  std::vector<Mode> nonzero;
  for (;;) {
    if (wanted == 0) break;
    Matrix v;
    if (wanted + 1 >= rank) return ModeSet{};  // too few for Lanczos: solved densely
    find(wanted, v);
    std::vector<Mode> floppy;
    nonzero.clear();
    for (Eigen::Index c = 0; c < v.cols(); ++c) {
      const double value = rayleigh(h, v.col(c));
      (value < zero_limit ? floppy : nonzero).push_back({value, v.col(c)});
    }
    if (floppy.empty() || static_cast<Eigen::Index>(nonzero.size()) >= nontrivial ||
        wanted == rank) {
      for (Mode& m : floppy) zero.push_back(std::move(m));
      break;
    }
    wanted = std::min<Eigen::Index>(rank, nontrivial + static_cast<Eigen::Index>(floppy.size()));
  }
  return finish(zero, nonzero, nodes, nontrivial);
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
  if (method == Factorisation::automatic)
    method = size <= options.dense_limit ? Factorisation::dense : Factorisation::krylov;
  if (method != Factorisation::dense) {
    const int threads =
        options.threads > 0 ? options.threads : std::min(threads::thread_count(), 8);
    h.share(threads, options.products);
    const RigidBasis basis = rigid_basis(nodes, start, index);
    if (basis.dimension() * size > kNullValueLimit) throw std::bad_alloc();
    const Eigen::Index rank = size - basis.dimension();
    Sparse lower;
    if (method != Factorisation::krylov)
      lower = lower_triangle(block_hessian(nodes, start, index, static_cast<double>(gamma)));
    ModeFinder find;
#ifdef CG_WITH_CHOLMOD
    std::unique_ptr<Eigen::CholmodSupernodalLLT<Sparse, Eigen::Lower>> cholmod;
#endif
    std::unique_ptr<Eigen::SimplicialLLT<Sparse, Eigen::Lower>> llt;
    auto invert = [&](auto& f) {
      f->setShift(shift);
      f->compute(lower);
      if (f->info() != Eigen::Success)
        throw std::runtime_error("modes: the shifted Hessian could not be factorised");
      find = [&, fp = f.get()](Eigen::Index wanted, Matrix& v) {
        ShiftInvert op(*fp, basis, size);
        lanczos(op, rank, wanted, std::max(2 * wanted + 1, wanted + 24),
                Spectra::SortRule::LargestAlge, v, threads);
      };
    };
    if (method == Factorisation::cholmod) {
#ifdef CG_WITH_CHOLMOD
      cholmod = std::make_unique<Eigen::CholmodSupernodalLLT<Sparse, Eigen::Lower>>();
      invert(cholmod);
#else
      throw std::invalid_argument(
          "modes: this build has no CHOLMOD factorisation (configure with -DWITH_CHOLMOD=ON)");
#endif
    } else if (method == Factorisation::eigen_llt) {
      llt = std::make_unique<Eigen::SimplicialLLT<Sparse, Eigen::Lower>>();
      invert(llt);
    } else {
      find = [&](Eigen::Index wanted, Matrix& v) {
        Projected op(h, basis, h.bound);
        lanczos(op, rank, wanted, options.subspace > 0 ? options.subspace : 2 * wanted + 20,
                Spectra::SortRule::SmallestAlge, v, threads);
      };
    }
    ModeSet set = sparse_modes(h, basis, n, nontrivial, zero_limit, find);
    if (set.node_count == n) return set;
    // Nearly every non-trivial mode is asked for: only a dense solution
    // finds them, and only a small network has one.
    if (size > kDenseFallbackLimit)
      throw std::runtime_error("modes: " + text(nontrivial) + " modes are nearly all of the " +
                               text(rank) + " non-trivial modes; ask for fewer");
  }
  return dense_modes(block_hessian(nodes, start, index, static_cast<double>(gamma)), n,
                     nontrivial, zero_limit);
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
