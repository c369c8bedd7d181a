// The Lanczos driver of the modes solver: implicitly restarted Lanczos
// iterations (Spectra) for some eigenpairs of a symmetric operator, any
// operator as Spectra's are (Scalar double, rows(), cols(),
// perform_op(const double* x, double* y) for y = A x).
#pragma once

#include <Eigen/Core>
#include <Spectra/SymEigsSolver.h>

#include "common/Threads.hpp"
#include "modes/Shared_Lanczos.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace modes {

// Convergence tolerance of the Ritz values and the iteration limit.
inline constexpr double kLanczosTolerance = 1e-10;
inline constexpr int kLanczosIterations = 3000;

// The `wanted` eigenpairs of `op` first by `rule`, with a basis of
// `subspace` vectors (at least wanted + 1, at most `rank`, the dimension of
// the space the operator acts on): vectors in the columns of `vectors`.
// The vector work runs on up to `threads` threads, with the same results on
// any number (modes/Shared_Lanczos.hpp).  Returns the number of operator
// products.  Throws std::runtime_error when the iterations do not converge.
template <class Op>
int64_t lanczos(const Op& op, Eigen::Index rank, Eigen::Index wanted, Eigen::Index subspace,
                Spectra::SortRule rule, Eigen::MatrixXd& vectors, int threads = 1) {
  const Eigen::Index ncv = std::min(rank, std::max(subspace, wanted + 1));
  Shared<Op> shared{op, threads};
  // The products and the vector passes follow each other within
  // microseconds: the threads that share them wait for the next by spinning.
  const threads::SpinScope spinning;
  Spectra::SymEigsSolver<Shared<Op>> eigs(shared, wanted, ncv);
  eigs.init();
  eigs.compute(rule, kLanczosIterations, kLanczosTolerance, rule);
  if (eigs.info() != Spectra::CompInfo::Successful)
    throw std::runtime_error("modes: the Lanczos iterations did not converge");
  vectors = eigs.eigenvectors();
  return static_cast<int64_t>(eigs.num_operations());
}

}  // namespace modes
