// The Hessian of an anisotropic elastic network held by its pairs, for the
// products of the Lanczos iterations: an operator as Spectra's are (rows(),
// cols(), perform_op(x, y): y = H x).
//
// The off-diagonal block of a pair is -(k_ij / r2) d d' (network/Springs.hpp),
// so (H x)_i = sum_j (k_ij / r2) d (d'(x_i - x_j)), d = node i - node j, over
// the neighbours in increasing order.  A pair costs 12 bytes a direction (its
// neighbour and k_ij / r2) instead of a 72-byte block, so the matrix of a few
// thousand nodes stays in cache.  The products round differently from the
// blocks of the Hessian file (k_ij / r2 is formed first), and row i takes
// its own k_ij where the file mirrors the block of the pair's lower node (a
// 4-byte rounding apart, for the rare weights whose k_ij and k_ji differ);
// the diagonal elements are those of the file, bit for bit.
//
// Two ways to form a product, with the same operations in the same order
// for every row, so the same bits:
//  - by rows, shared among threads (ranges of rows on threads::parallel_chunks),
//    for networks of a thousand nodes and more; a row forms each k_ij / r2
//    from the nodes as pair_hessian does (the same bits), so a product
//    streams 4 bytes a neighbour entry, not 12;
//  - by pairs, on one thread: each pair i < j is visited once, and its term
//    d'(x_i - x_j) serves both rows (row j's d and x_j - x_i are the exact
//    negatives of row i's, so its products are the same numbers).  Row j
//    receives the terms of its neighbours i < j as rows i = 0, 1, ... are
//    visited, then its own pairs j < k in increasing k: the increasing
//    neighbour order of the rows.  Half the work of the rows, and no threads
//    to hand each product to, which costs more than a product of a few
//    hundred nodes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modes/ANM_Modes.hpp"
#include "network/Nodes.hpp"

namespace modes {

// The neighbour entries a thread of the products by rows gets at least:
// some tens of microseconds of work, well above the cost of handing it to a
// thread that spins for it (threads::SpinScope).
inline constexpr int64_t kRowEntriesPerThread = 40000;
// The threads a product by rows of `entries` neighbour entries is shared
// among when up to `threads` may take part: as many as get
// kRowEntriesPerThread entries each, when that is three or more; else 0 (the
// product stays on one thread).
inline int row_threads_for(int threads, int64_t entries) {
  const int64_t fit = entries / kRowEntriesPerThread;
  return threads >= 3 && fit >= 3 ? static_cast<int>(std::min<int64_t>(threads, fit)) : 0;
}
// The ranges of rows a product by rows is cut into, for every thread.
inline constexpr int kRangesPerThread = 4;

// Calls rows(first, last) for kRangesPerThread ranges of the rows 0 .. n - 1
// per thread, on `threads` threads of the pool (threads::parallel_chunks).
void shared_rows(int32_t n, int threads,
                 const std::function<void(int32_t first, int32_t last)>& rows);

struct PairHessian {
  using Scalar = double;

  int32_t n = 0;
  const int64_t* start = nullptr;  // the contact list, as network_modes takes it
  const int32_t* index = nullptr;
  std::vector<double> p;         // the node coordinates, x y z of every node
  std::vector<double> weight;    // the node weights and the force constant
  double gamma = 0.0;
  std::vector<double> s;         // k_ij / r2 of every neighbour entry (until share() takes rows)
  std::vector<double> diagonal;  // the 3 n diagonal elements of H
  double bound = 0.0;            // an upper bound of the eigenvalues
  int row_threads = 0;           // threads of the products by rows, if more than 1
  // The pairs i < j for the products by pairs: row i's are entries
  // upper_start[i] .. upper_start[i + 1] - 1, with the neighbour j, k_ij / r2
  // and k_ji / r2 (which the weights can make differ in the last bit).
  std::vector<int64_t> upper_start;
  std::vector<int32_t> upper_index;
  std::vector<double> upper_s;  // k_ij / r2, k_ji / r2 of every pair

  std::ptrdiff_t rows() const { return 3 * static_cast<std::ptrdiff_t>(n); }
  std::ptrdiff_t cols() const { return rows(); }
  // y = H x.
  void perform_op(const double* x, double* y) const { multiply(x, y); }
  void multiply(const double* x, double* y) const;
  // The rows first .. last - 1 of y = H x.
  void multiply_rows(const double* x, double* y, int32_t first, int32_t last) const;
  void multiply_pairs(const double* x, double* y) const;
  // Chooses how the products are formed: by rows on up to `threads` threads
  // when at least three threads get kRowEntriesPerThread neighbour entries
  // each (the rows do twice the work of the pairs), else by pairs.  Throws std::invalid_argument when a pair is listed from one
  // end only.
  void share(int threads, SolveOptions::Products form);
};

// The pair Hessian of the nodes (with weights) and their contact list (see
// network_modes), force constant gamma.  Throws std::invalid_argument when
// two nodes in contact lie at one position or an element is not finite.
PairHessian pair_hessian(const network::NodeView& nodes, const std::vector<int64_t>& start,
                         const std::vector<int32_t>& index, double gamma);

// The messages of the faults above, for the nodes i and j (0-based): the
// contact (i, j) listed from i's end only; two nodes in contact at one
// position.
std::string one_sided_contact(int32_t i, int32_t j);
std::string coincident_contact(int32_t i, int32_t j);

}  // namespace modes
