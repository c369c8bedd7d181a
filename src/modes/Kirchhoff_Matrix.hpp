// The Kirchhoff matrix of an isotropic (Gaussian) elastic network held by
// its contact list, for the products of the Lanczos iterations: an operator
// as Spectra's are (rows(), cols(), perform_op(x, y): y = K x), beside the
// pair Hessian of the anisotropic network.
//
// (K x)_i = d_i x_i - sum_j k_ij x_j over the neighbours j in increasing
// order (network/Kirchhoff.hpp), the same operations in the same order for
// every row whether the rows are formed on one thread or shared among
// threads (ranges of rows on threads::parallel_chunks): the same bits.
//
// The null space of K is spanned by one constant vector over each connected
// piece (PieceBasis), which the solver takes out explicitly.
#pragma once

#include <Eigen/Sparse>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "network/Nodes.hpp"

namespace modes {

struct KirchhoffMatrix {
  using Scalar = double;

  int32_t n = 0;
  const int64_t* start = nullptr;  // the contact list, as network_modes takes it
  const int32_t* index = nullptr;
  std::vector<double> k;         // k_ij of every neighbour entry
  std::vector<double> diagonal;  // the n diagonal elements
  double bound = 0.0;            // an upper bound of the eigenvalues (Gershgorin)
  int row_threads = 0;           // threads of the products, if more than 1

  std::ptrdiff_t rows() const { return n; }
  std::ptrdiff_t cols() const { return n; }
  void perform_op(const double* x, double* y) const { multiply(x, y); }
  // y = K x.
  void multiply(const double* x, double* y) const;
  // The rows first .. last - 1 of y = K x.
  void multiply_rows(const double* x, double* y, int32_t first, int32_t last) const;
  // Shares the products among up to `threads` threads when at least three
  // get kRowEntriesPerThread neighbour entries each (as the Hessian's products),
  // else forms them on one.
  void share(int threads);
};

// The Kirchhoff matrix of the nodes (with weights) and their contact list
// (see network_modes), spring constant gamma.  Throws std::invalid_argument
// when an element is not finite.
KirchhoffMatrix kirchhoff_matrix(const network::NodeView& nodes, const std::vector<int64_t>& start,
                                 const std::vector<int32_t>& index, double gamma);

// The lower triangle of K (diagonal included) as a sparse matrix, column by
// column: for factorisations and for checks of a solution's spectrum.
Eigen::SparseMatrix<double, Eigen::ColMajor, int> kirchhoff_lower(const KirchhoffMatrix& k);

// The connected pieces of a network: one unit vector per piece, constant
// over its nodes, spanning the null space of K.
struct PieceBasis {
  std::vector<std::vector<int32_t>> nodes;
  int64_t dimension() const { return static_cast<int64_t>(nodes.size()); }
  // v <- v - N N'v: every piece's mean taken out of its nodes.
  void project(double* v) const;
};

}  // namespace modes
