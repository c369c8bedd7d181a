// y = P (H + s I)^-1 P x, with a factorisation of H + s I (anything with
// solve(), Eigen's Cholesky factorisations say) and P the projector off the
// null space that `basis` spans (basis.project(v): v <- v - N N'v).  An
// operator as Spectra's are; its largest eigenvalues 1 / (lambda + s) give
// the lowest non-trivial eigenpairs of H.
#pragma once

#include <Eigen/Core>

namespace modes {

template <class Factor, class Basis>
class ShiftInvert {
 public:
  using Scalar = double;
  ShiftInvert(const Factor& f, const Basis& basis, Eigen::Index size)
      : f_(f), basis_(basis), size_(size) {}
  Eigen::Index rows() const { return size_; }
  Eigen::Index cols() const { return size_; }
  void perform_op(const double* in, double* out) const {
    Eigen::VectorXd v = Eigen::Map<const Eigen::VectorXd>(in, size_);
    basis_.project(v.data());
    Eigen::Map<Eigen::VectorXd>(out, size_) = f_.solve(v);
    basis_.project(out);
  }

 private:
  const Factor& f_;
  const Basis& basis_;
  Eigen::Index size_;
};

}  // namespace modes
