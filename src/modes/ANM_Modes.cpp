// The modes of an anisotropic elastic network.
//
// The Hessian H is assembled as a sparse matrix (its lower triangle) from the
// pairs in contact, with the terms of the Hessian file: for d = node i - node
// j, r2 = (dy*dy + dx*dx) + dz*dz and k_ij = gamma * w(i) * w(j) in 4-byte
// reals, t_ab = ((d_a * k_ij) * d_b) / r2; the diagonal block of a node sums
// its neighbours' terms in increasing neighbour order.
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
// Gershgorin bound), with the products of H formed from the pairs (each
// pair's block is k_ij d d' / r2, so a pair needs one number, not nine),
// each pair visited once for both its rows, or row by row on threads for
// large networks.  On networks at protein density this was the fastest method
// measured (3,000 nodes, 20 modes: 0.8-2 s against 12.6 s for shift-invert
// Lanczos on CHOLMOD's supernodal factorisation of H + s I, whose 10 million
// factor entries cost 1e10 flops in the reference BLAS, and 25 s on Eigen's
// simplicial one); the shift-invert methods remain selectable.  Eigenvalues
// are the Rayleigh quotients v'Hv of the converged vectors.  Small networks
// are solved densely.  Every sum runs in a fixed order whatever the thread
// count: the same input gives the same bits.
#include "modes/ANM_Modes.hpp"

#include <Eigen/CholmodSupport>
#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <Spectra/SymEigsSolver.h>

#include <algorithm>
#include <barrier>
#include <functional>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/Cell_Grid.hpp"
#include "common/Threads.hpp"

namespace modes {

namespace {

using Sparse = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;
using Vector = Eigen::VectorXd;
using Matrix = Eigen::MatrixXd;

// Values below this fraction of the largest diagonal element count as zero.
constexpr double kZeroTolerance = 1e-9;
// The shift s, as a fraction of the mean diagonal element.
constexpr double kShift = 1e-5;
// Convergence tolerance of the Ritz values and the iteration limit.
constexpr double kLanczosTolerance = 1e-10;
constexpr int kLanczosIterations = 3000;
// The largest matrix solved densely when the iterations cannot be used.
constexpr int64_t kDenseFallbackLimit = 6000;
// The most values the null-space vectors may hold (2 GB).
constexpr int64_t kNullValueLimit = int64_t{1} << 28;

std::string text(int64_t v) { return std::to_string(v); }

// The terms t_ab of the pair (i, j) in contact and its spring k_ij; returns
// r2.  Throws when the two nodes lie at one position.
double pair_terms(const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& z, const std::vector<double>& w, double gamma,
                  int32_t i, int32_t j, double (&t)[3][3], double& kij) {
  const double d[3] = {x[i] - x[j], y[i] - y[j], z[i] - z[j]};
  const double r2 = (d[1] * d[1] + d[0] * d[0]) + d[2] * d[2];
  if (r2 == 0.0)
    throw std::invalid_argument("modes: the nodes " + text(std::min(i, j) + 1) + " and " +
                                text(std::max(i, j) + 1) + " in contact lie at one position");
  kij = static_cast<double>(static_cast<float>((gamma * w[i]) * w[j]));
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) t[a][b] = ((d[a] * kij) * d[b]) / r2;
  return r2;
}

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

// The neighbour entries a thread of the products by rows gets at least.
constexpr int64_t kEntriesPerThread = 1000000;

// Threads that share the node rows of every product: thread k of t takes
// the nodes n k / t .. n (k + 1) / t - 1.
class RowPool {
 public:
  using Rows = std::function<void(const double* x, double* y, int32_t first, int32_t last)>;
  RowPool(int32_t n, int t, Rows rows) : n_(n), t_(t), rows_(std::move(rows)), start_(t), done_(t) {
    for (int k = 1; k < t; ++k)
      workers_.emplace_back([this, k] {
        for (;;) {
          start_.arrive_and_wait();
          if (stop_) return;
          rows_(x_, y_, first(k), first(k + 1));
          done_.arrive_and_wait();
        }
      });
  }
  ~RowPool() {
    stop_ = true;
    start_.arrive_and_wait();
    for (std::thread& w : workers_) w.join();
  }
  RowPool(const RowPool&) = delete;
  RowPool& operator=(const RowPool&) = delete;
  void run(const double* x, double* y) {
    x_ = x;
    y_ = y;
    start_.arrive_and_wait();
    rows_(x, y, 0, first(1));
    done_.arrive_and_wait();
  }

 private:
  int32_t first(int k) const { return static_cast<int32_t>(int64_t{n_} * k / t_); }
  int32_t n_;
  int t_;
  Rows rows_;
  std::barrier<> start_, done_;
  std::vector<std::thread> workers_;
  const double* x_ = nullptr;
  double* y_ = nullptr;
  bool stop_ = false;
};

// H held by its pairs for the products: the off-diagonal block of a pair is
// -(k_ij / r2) d d', so (H x)_i = sum_j (k_ij / r2) d (d'(x_i - x_j)), d =
// node i - node j, over the neighbours in increasing order.  A pair costs
// 12 bytes a direction (its neighbour and k_ij / r2) instead of a 72-byte
// block, so the matrix of a few thousand nodes stays in cache.
//
// Two ways to form a product, with the same operations in the same order
// for every row, so the same bits:
//  - by rows, shared among threads (each thread its own range of rows), for
//    large networks;
//  - by pairs, on one thread: each pair i < j is visited once, and its term
//    d'(x_i - x_j) serves both rows (row j's d and x_j - x_i are the exact
//    negatives of row i's, so its products are the same numbers).  Row j
//    receives the terms of its neighbours i < j as rows i = 0, 1, ... are
//    visited, then its own pairs j < k in increasing k: the increasing
//    neighbour order of the rows.  Half the work of the rows, and no threads
//    to wake at every product, which costs more than a product of a few
//    thousand nodes on machines whose wake-ups are slow.
struct PairHessian {
  int32_t n = 0;
  const int64_t* start = nullptr;
  const int32_t* index = nullptr;
  std::vector<double> p;         // the node coordinates, x y z of every node
  std::vector<double> s;         // k_ij / r2 of every neighbour entry
  std::vector<double> diagonal;  // the 3 n diagonal elements of H
  double bound = 0.0;            // an upper bound of the eigenvalues
  std::unique_ptr<RowPool> pool;
  // The pairs i < j for the products by pairs: row i's are entries
  // upper_start[i] .. upper_start[i + 1] - 1, with the neighbour j, k_ij / r2
  // and k_ji / r2 (which the weights can make differ in the last bit).
  std::vector<int64_t> upper_start;
  std::vector<int32_t> upper_index;
  std::vector<double> upper_s;  // k_ij / r2, k_ji / r2 of every pair

  void multiply_rows(const double* x, double* y, int32_t first, int32_t last) const {
    for (int32_t i = first; i < last; ++i) {
      const double* pi = &p[3 * static_cast<std::size_t>(i)];
      const double* xi = x + 3 * static_cast<std::size_t>(i);
      double s0 = 0.0, s1 = 0.0, s2 = 0.0;
      for (int64_t e = start[i]; e < start[i + 1]; ++e) {
        const std::size_t j = 3 * static_cast<std::size_t>(index[e]);
        const double d0 = pi[0] - p[j], d1 = pi[1] - p[j + 1], d2 = pi[2] - p[j + 2];
        const double t = s[e] * ((d0 * (xi[0] - x[j]) + d1 * (xi[1] - x[j + 1])) +
                                 d2 * (xi[2] - x[j + 2]));
        s0 += t * d0;
        s1 += t * d1;
        s2 += t * d2;
      }
      y[3 * i] = s0;
      y[3 * i + 1] = s1;
      y[3 * i + 2] = s2;
    }
  }
  void multiply_pairs(const double* x, double* y) const {
    std::fill(y, y + 3 * static_cast<std::size_t>(n), 0.0);
    for (int32_t i = 0; i < n; ++i) {
      const double* pi = &p[3 * static_cast<std::size_t>(i)];
      const double* xi = x + 3 * static_cast<std::size_t>(i);
      double* yi = y + 3 * static_cast<std::size_t>(i);
      double s0 = yi[0], s1 = yi[1], s2 = yi[2];
      for (int64_t e = upper_start[i]; e < upper_start[i + 1]; ++e) {
        const std::size_t j = 3 * static_cast<std::size_t>(upper_index[e]);
        const double d0 = pi[0] - p[j], d1 = pi[1] - p[j + 1], d2 = pi[2] - p[j + 2];
        const double dot =
            (d0 * (xi[0] - x[j]) + d1 * (xi[1] - x[j + 1])) + d2 * (xi[2] - x[j + 2]);
        const double t = upper_s[2 * e] * dot;
        s0 += t * d0;
        s1 += t * d1;
        s2 += t * d2;
        const double u = upper_s[2 * e + 1] * dot;
        y[j] -= u * d0;
        y[j + 1] -= u * d1;
        y[j + 2] -= u * d2;
      }
      yi[0] = s0;
      yi[1] = s1;
      yi[2] = s2;
    }
  }
  void multiply(const double* x, double* y) const {
    if (pool) return pool->run(x, y);
    if (!upper_start.empty()) return multiply_pairs(x, y);
    multiply_rows(x, y, 0, n);
  }
  // Chooses how the products are formed: by rows on up to `threads` threads
  // when at least three threads get kEntriesPerThread neighbour entries each
  // (a few milliseconds of work, well above the cost of waking them; the
  // rows do twice the work of the pairs; see products_on_one_thread), else
  // by pairs.
  void share(int threads, SolveOptions::Products form) {
    using Products = SolveOptions::Products;
    if (form == Products::rows ||
        (form == Products::automatic && threads >= 3 && !products_on_one_thread(start[n]))) {
      const int t = form == Products::rows
                        ? std::max(threads, 1)
                        : static_cast<int>(std::min<int64_t>(threads, start[n] / kEntriesPerThread));
      if (t > 1)
        pool = std::make_unique<RowPool>(
            n, t, [this](const double* x, double* y, int32_t first, int32_t last) {
              multiply_rows(x, y, first, last);
            });
      return;
    }
    upper_start.assign(static_cast<std::size_t>(n) + 1, 0);
    upper_index.clear();
    upper_s.clear();
    upper_index.reserve(static_cast<std::size_t>(start[n] / 2));
    upper_s.reserve(static_cast<std::size_t>(start[n]));
    // The entry of pair (j, i) in row j, i < j: row j's neighbours below j
    // come first, in the increasing order in which the rows i meet them.
    std::vector<int64_t> mirror(start, start + n);
    for (int32_t i = 0; i < n; ++i) {
      for (int64_t e = start[i]; e < start[i + 1]; ++e) {
        const int32_t j = index[e];
        if (j < i) continue;
        const int64_t back = mirror[static_cast<std::size_t>(j)]++;
        if (back >= start[j + 1] || index[back] != i)
          throw std::invalid_argument("modes: the contact list of node " + text(i + 1) +
                                      " names node " + text(j + 1) + ", whose list misses it");
        upper_index.push_back(j);
        upper_s.push_back(s[static_cast<std::size_t>(e)]);
        upper_s.push_back(s[static_cast<std::size_t>(back)]);
      }
      upper_start[static_cast<std::size_t>(i) + 1] = static_cast<int64_t>(upper_index.size());
    }
  }
};

// H in 3 by 3 blocks, node row by node row, for the factorisations and the
// dense solution: the blocks of node i are entries row[i] .. row[i + 1] - 1,
// by increasing node column (the diagonal block in its place), 9 values
// each, row by row.
struct BlockHessian {
  int32_t n = 0;
  std::vector<int64_t> row;
  std::vector<int32_t> col;
  std::vector<double> block;
};

PairHessian pair_hessian(const std::vector<double>& x, const std::vector<double>& y,
                         const std::vector<double>& z, const std::vector<int64_t>& start,
                         const std::vector<int32_t>& index, const std::vector<double>& w,
                         double gamma) {
  PairHessian h;
  h.n = static_cast<int32_t>(x.size());
  h.start = start.data();
  h.index = index.data();
  const auto n = static_cast<std::size_t>(h.n);
  h.p.resize(3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    h.p[3 * i] = x[i];
    h.p[3 * i + 1] = y[i];
    h.p[3 * i + 2] = z[i];
  }
  h.s.resize(index.size());
  h.diagonal.assign(3 * n, 0.0);
  double t[3][3];
  bool finite = true;
  for (int32_t i = 0; i < h.n; ++i) {
    // Block Gershgorin: the blocks of a pair and its share of the diagonal
    // block have the norm |k_ij| each.
    double row_bound = 0.0;
    for (int64_t e = start[i]; e < start[i + 1]; ++e) {
      const int32_t j = index[static_cast<std::size_t>(e)];
      double kij;
      const double r2 = pair_terms(x, y, z, w, gamma, i, j, t, kij);
      for (int a = 0; a < 3; ++a) {
        h.diagonal[3 * static_cast<std::size_t>(i) + a] += t[a][a];
        for (int b = 0; b < 3; ++b) finite = finite && std::isfinite(t[a][b]);
      }
      h.s[static_cast<std::size_t>(e)] = kij / r2;
      row_bound += 2.0 * std::fabs(kij);
    }
    h.bound = std::max(h.bound, row_bound);
  }
  for (const double v : h.diagonal) finite = finite && std::isfinite(v);
  for (const double v : h.s) finite = finite && std::isfinite(v);
  if (!finite) throw std::invalid_argument("modes: a Hessian element is not finite");
  return h;
}

BlockHessian assemble(const std::vector<double>& x, const std::vector<double>& y,
                      const std::vector<double>& z, const std::vector<int64_t>& start,
                      const std::vector<int32_t>& index, const std::vector<double>& w,
                      double gamma) {
  BlockHessian h;
  h.n = static_cast<int32_t>(x.size());
  const int32_t n = h.n;
  const int64_t entries = static_cast<int64_t>(index.size()) + n;
  h.row.resize(static_cast<std::size_t>(n) + 1);
  h.col.reserve(static_cast<std::size_t>(entries));
  h.block.reserve(9 * static_cast<std::size_t>(entries));
  double t[3][3];
  for (int32_t i = 0; i < n; ++i) {
    h.row[i] = static_cast<int64_t>(h.col.size());
    int64_t d = -1;  // the entry of the diagonal block
    for (int64_t p = start[i]; p <= start[i + 1]; ++p) {
      const int32_t j = p < start[i + 1] ? index[static_cast<std::size_t>(p)] : n;
      if (d < 0 && j > i) {
        d = static_cast<int64_t>(h.col.size());
        h.col.push_back(i);
        h.block.insert(h.block.end(), 9, 0.0);
      }
      if (j == n) break;
      double kij;
      pair_terms(x, y, z, w, gamma, i, j, t, kij);
      h.col.push_back(j);
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) h.block.push_back(0.0 - t[a][b]);
    }
    // The diagonal block: the neighbours' terms in increasing neighbour order.
    double* diag = &h.block[9 * static_cast<std::size_t>(d)];
    for (int64_t e = h.row[i]; e < static_cast<int64_t>(h.col.size()); ++e)
      if (e != d)
        for (int q = 0; q < 9; ++q) diag[q] += 0.0 - h.block[9 * static_cast<std::size_t>(e) + q];
  }
  h.row[n] = static_cast<int64_t>(h.col.size());
  for (const double v : h.block)
    if (!std::isfinite(v)) throw std::invalid_argument("modes: a Hessian element is not finite");
  return h;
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

// The rigid-body motions of the connected pieces: for every piece its nodes
// and up to six orthonormal vectors over their coordinates.
struct RigidBasis {
  std::vector<std::vector<int32_t>> nodes;
  std::vector<Matrix> vectors;  // 3 * nodes rows each
  int64_t dimension() const {
    int64_t d = 0;
    for (const Matrix& m : vectors) d += m.cols();
    return d;
  }
  // v <- v - N N'v.
  void project(double* v) const {
    for (std::size_t c = 0; c < nodes.size(); ++c) {
      const std::vector<int32_t>& piece = nodes[c];
      const Matrix& m = vectors[c];
      Vector local(3 * static_cast<Eigen::Index>(piece.size()));
      for (std::size_t k = 0; k < piece.size(); ++k)
        for (int a = 0; a < 3; ++a) local[3 * k + a] = v[3 * piece[k] + a];
      const Vector coef = m.transpose() * local;
      local.noalias() -= m * coef;
      for (std::size_t k = 0; k < piece.size(); ++k)
        for (int a = 0; a < 3; ++a) v[3 * piece[k] + a] = local[3 * k + a];
    }
  }
};

RigidBasis rigid_basis(const std::vector<double>& x, const std::vector<double>& y,
                       const std::vector<double>& z, const std::vector<int64_t>& start,
                       const std::vector<int32_t>& index) {
  const auto n = static_cast<int32_t>(x.size());
  RigidBasis basis;
  std::vector<int32_t> piece_of(static_cast<std::size_t>(n), -1);
  for (int32_t s = 0; s < n; ++s) {
    if (piece_of[s] >= 0) continue;
    const auto c = static_cast<int32_t>(basis.nodes.size());
    std::vector<int32_t> piece{s};
    piece_of[s] = c;
    for (std::size_t q = 0; q < piece.size(); ++q)
      for (int64_t p = start[piece[q]]; p < start[piece[q] + 1]; ++p) {
        const int32_t j = index[static_cast<std::size_t>(p)];
        if (piece_of[j] < 0) {
          piece_of[j] = c;
          piece.push_back(j);
        }
      }
    std::sort(piece.begin(), piece.end());
    const auto m = static_cast<Eigen::Index>(piece.size());
    double centre[3] = {0.0, 0.0, 0.0};
    for (const int32_t i : piece) {
      centre[0] += x[i];
      centre[1] += y[i];
      centre[2] += z[i];
    }
    for (double& v : centre) v /= static_cast<double>(m);
    Matrix raw = Matrix::Zero(3 * m, 6);
    for (Eigen::Index k = 0; k < m; ++k) {
      const int32_t i = piece[static_cast<std::size_t>(k)];
      const double r[3] = {x[i] - centre[0], y[i] - centre[1], z[i] - centre[2]};
      for (int a = 0; a < 3; ++a) raw(3 * k + a, a) = 1.0;
      // Rotation about axis a: e_a x r.
      raw(3 * k + 1, 3) = -r[2];
      raw(3 * k + 2, 3) = r[1];
      raw(3 * k + 0, 4) = r[2];
      raw(3 * k + 2, 4) = -r[0];
      raw(3 * k + 0, 5) = -r[1];
      raw(3 * k + 1, 5) = r[0];
    }
    // Modified Gram-Schmidt, twice; a motion that the others (nearly) span
    // is dropped.
    Matrix kept(3 * m, 6);
    Eigen::Index count = 0;
    for (int v = 0; v < 6; ++v) {
      Vector u = raw.col(v);
      const double before = u.norm();
      for (int pass = 0; pass < 2; ++pass)
        for (Eigen::Index q = 0; q < count; ++q) u -= kept.col(q).dot(u) * kept.col(q);
      const double after = u.norm();
      if (before > 0.0 && after > 1e-8 * before) kept.col(count++) = u / after;
    }
    basis.nodes.push_back(std::move(piece));
    basis.vectors.push_back(kept.leftCols(count));
  }
  return basis;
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

// y = P (H + s I)^-1 P x, for Spectra.
template <class Factor>
class ShiftInvert {
 public:
  using Scalar = double;
  ShiftInvert(const Factor& f, const RigidBasis& basis, Eigen::Index size)
      : f_(f), basis_(basis), size_(size) {}
  Eigen::Index rows() const { return size_; }
  Eigen::Index cols() const { return size_; }
  void perform_op(const double* in, double* out) const {
    Vector v = Eigen::Map<const Vector>(in, size_);
    basis_.project(v.data());
    Eigen::Map<Vector>(out, size_) = f_.solve(v);
    basis_.project(out);
  }

 private:
  const Factor& f_;
  const RigidBasis& basis_;
  Eigen::Index size_;
};

// y = P H P x + c (I - P) x, for Spectra: the rigid-body motions moved to
// the eigenvalue c, above the spectrum of H.
class Projected {
 public:
  using Scalar = double;
  Projected(const PairHessian& h, const RigidBasis& basis, double c)
      : h_(h), basis_(basis), c_(c), v_(rows()) {}
  Eigen::Index rows() const { return 3 * static_cast<Eigen::Index>(h_.n); }
  Eigen::Index cols() const { return rows(); }
  void perform_op(const double* in, double* out) const {
    const Eigen::Map<const Vector> x(in, rows());
    v_ = x;
    basis_.project(v_.data());
    Eigen::Map<Vector> y(out, rows());
    h_.multiply(v_.data(), out);
    basis_.project(out);
    y += c_ * (x - v_);
  }

 private:
  const PairHessian& h_;
  const RigidBasis& basis_;
  double c_;
  mutable Vector v_;
};

// The `wanted` eigenpairs of `op` first by `rule`: vectors in the columns of
// `vectors`.
template <class Op>
void lanczos(Op& op, Eigen::Index rank, Eigen::Index wanted, Eigen::Index subspace,
             Spectra::SortRule rule, Matrix& vectors) {
  const Eigen::Index ncv = std::min(rank, std::max(subspace, wanted + 1));
  Spectra::SymEigsSolver<Op> eigs(op, wanted, ncv);
  eigs.init();
  eigs.compute(rule, kLanczosIterations, kLanczosTolerance, rule);
  if (eigs.info() != Spectra::CompInfo::Successful)
    throw std::runtime_error("modes: the Lanczos iterations did not converge");
  vectors = eigs.eigenvectors();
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

bool products_on_one_thread(int64_t entries) { return entries / kEntriesPerThread < 3; }

void find_pairs(const std::vector<double>& x, const std::vector<double>& y,
                const std::vector<double>& z, float cutoff, std::vector<int64_t>& start,
                std::vector<int32_t>& index) {
  const auto n = static_cast<int32_t>(x.size());
  const auto cutoff2 = static_cast<double>(cutoff * cutoff);
  start.assign(static_cast<std::size_t>(n) + 1, 0);
  index.clear();
  if (n < 2 || !(cutoff2 > 0.0)) return;
  rec::CellGrid grid;
  grid.build(n, x.data(), y.data(), z.data(), std::sqrt(cutoff2) * (1.0 + 1e-12));
  for (int32_t i = 0; i < n; ++i) {
    const auto first = static_cast<std::ptrdiff_t>(index.size());
    grid.for_each_candidate(i, [&](int32_t j) {
      const double dx = x[i] - x[j], dy = y[i] - y[j], dz = z[i] - z[j];
      if (j != i && (dy * dy + dx * dx) + dz * dz < cutoff2) index.push_back(j);
    });
    std::sort(index.begin() + first, index.end());
    start[i + 1] = static_cast<int64_t>(index.size());
  }
}

ModeSet network_modes(const std::vector<double>& x, const std::vector<double>& y,
                      const std::vector<double>& z, const std::vector<int64_t>& start,
                      const std::vector<int32_t>& index, const std::vector<double>& w,
                      float gamma, int32_t nontrivial, const SolveOptions& options) {
  check_network(x, y, z, start, index, w, nontrivial);
  const auto n = static_cast<int32_t>(x.size());
  PairHessian h = pair_hessian(x, y, z, start, index, w, static_cast<double>(gamma));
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
    h.share(options.threads > 0 ? options.threads : std::min(rec::thread_count(), 8),
            options.products);
    const RigidBasis basis = rigid_basis(x, y, z, start, index);
    if (basis.dimension() * size > kNullValueLimit) throw std::bad_alloc();
    const Eigen::Index rank = size - basis.dimension();
    Sparse lower;
    if (method != Factorisation::krylov)
      lower = lower_triangle(assemble(x, y, z, start, index, w, static_cast<double>(gamma)));
    ModeFinder find;
    std::unique_ptr<Eigen::CholmodSupernodalLLT<Sparse, Eigen::Lower>> cholmod;
    std::unique_ptr<Eigen::SimplicialLLT<Sparse, Eigen::Lower>> llt;
    auto invert = [&](auto& f) {
      f->setShift(shift);
      f->compute(lower);
      if (f->info() != Eigen::Success)
        throw std::runtime_error("modes: the shifted Hessian could not be factorised");
      find = [&, fp = f.get()](Eigen::Index wanted, Matrix& v) {
        ShiftInvert op(*fp, basis, size);
        lanczos(op, rank, wanted, std::max(2 * wanted + 1, wanted + 24),
                Spectra::SortRule::LargestAlge, v);
      };
    };
    if (method == Factorisation::cholmod) {
      cholmod = std::make_unique<Eigen::CholmodSupernodalLLT<Sparse, Eigen::Lower>>();
      invert(cholmod);
    } else if (method == Factorisation::eigen_llt) {
      llt = std::make_unique<Eigen::SimplicialLLT<Sparse, Eigen::Lower>>();
      invert(llt);
    } else {
      find = [&](Eigen::Index wanted, Matrix& v) {
        Projected op(h, basis, h.bound);
        lanczos(op, rank, wanted, options.subspace > 0 ? options.subspace : 2 * wanted + 20,
                Spectra::SortRule::SmallestAlge, v);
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
  return dense_modes(assemble(x, y, z, start, index, w, static_cast<double>(gamma)), n,
                     nontrivial, zero_limit);
}

ModeSet anm_modes(const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& z, float cutoff, float gamma, int32_t nontrivial) {
  std::vector<int64_t> start;
  std::vector<int32_t> index;
  find_pairs(x, y, z, cutoff, start, index);
  const std::vector<double> w(x.size(), 1.0);
  return network_modes(x, y, z, start, index, w, gamma, nontrivial);
}

}  // namespace modes
