// A sparse symmetric indefinite factorisation L D L' of A - sigma I (MUMPS,
// sequential, multifrontal with 1x1 and 2x2 pivots), for two uses:
//  - the inertia count: by Sylvester's law of inertia, the number of
//    negative pivots of D is the number of eigenvalues of A below sigma;
//  - shift-invert: x <- (A - sigma I)^-1 x for blocks of vectors.
//
// The dense kernels of the factorisation run in the BLAS the system links
// (OpenBLAS or the reference BLAS), pinned to one thread while this class
// works, so that the same input gives the same bits whatever the thread
// count of the run.
#pragma once

#include <Eigen/Core>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace modes {

// A factorisation that failed: MUMPS reported an error, or its memory could
// not be had.
struct FactorFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The fill-reducing order of the analysis: PORD's nested dissection, the
// least fill on compact and ribosome-like networks, or the approximate
// minimum fill, about half the operations of nested dissection on elongated
// ones (a rod, whose fronts stay as narrow as its cross-section).  Both are
// fixed: the same matrix gives the same order on every run.
enum class Ordering { nested_dissection, minimum_fill };

class ShiftedFactor {
 public:
  // The symmetric matrix A of order `order`, by the elements of its lower
  // triangle (row >= column, 0-based), every diagonal element among them.
  // `block` > 1: the matrix is made of blocks of that order, which the
  // analysis takes as one (its graph is that of the blocks).  Runs the
  // analysis (the fill-reducing order and the estimates below).  `pivots`,
  // when given, is the order to use instead of `ordering`'s: the place of
  // each unknown among the pivots (0-based), as pivots() gives it.  Throws
  // FactorFailure when the analysis fails.
  ShiftedFactor(int32_t order, std::vector<int32_t> row, std::vector<int32_t> col,
                std::vector<double> value, int block = 1,
                Ordering ordering = Ordering::nested_dissection,
                std::vector<int32_t> pivots = {});
  ~ShiftedFactor();
  ShiftedFactor(const ShiftedFactor&) = delete;
  ShiftedFactor& operator=(const ShiftedFactor&) = delete;

  // The estimates of the analysis: the operations of one factorisation and
  // the bytes it holds (the factor and the work space).
  double flops() const { return flops_; }
  double bytes() const { return bytes_; }
  // The order the analysis chose: the place of each unknown among the
  // pivots (0-based).
  const std::vector<int32_t>& pivots() const { return pivots_; }

  // Factorises A - sigma I.  Throws FactorFailure when it fails or does not
  // fit in memory.
  void factor(double sigma);
  double shift() const { return sigma_; }
  // The number of eigenvalues of A below the shift of the last factor().
  int64_t below() const { return negative_; }
  // The columns of x replaced by (A - sigma I)^-1 x.
  void solve(Eigen::MatrixXd& x) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::vector<double> value_;    // the elements of A
  std::vector<int64_t> diagonal_;  // where each diagonal element is in value_
  std::vector<int32_t> pivots_;
  double flops_ = 0.0, bytes_ = 0.0, sigma_ = 0.0;
  int64_t negative_ = 0;
};

}  // namespace modes
