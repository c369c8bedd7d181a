// y = P H P x + c (I - P) x: a symmetric operator H with the null space that
// `basis` spans (v <- v - N N'v is basis.project(v)) moved to the eigenvalue
// c, above the spectrum of H, so that the lowest eigenpairs are the lowest
// non-trivial ones of H.  An operator as Spectra's are, over any operator of
// the same form: the pair Hessian and its rigid-body motions, say.
#pragma once

#include <Eigen/Core>

namespace modes {

template <class Operator, class Basis>
class Projected {
 public:
  using Scalar = double;
  Projected(const Operator& h, const Basis& basis, double c)
      : h_(h), basis_(basis), c_(c), v_(rows()) {}
  Eigen::Index rows() const { return static_cast<Eigen::Index>(h_.rows()); }
  Eigen::Index cols() const { return rows(); }
  void perform_op(const double* in, double* out) const {
    const Eigen::Map<const Eigen::VectorXd> x(in, rows());
    v_ = x;
    basis_.project(v_.data());
    Eigen::Map<Eigen::VectorXd> y(out, rows());
    h_.perform_op(v_.data(), out);
    basis_.project(out);
    y += c_ * (x - v_);
  }

 private:
  const Operator& h_;
  const Basis& basis_;
  double c_;
  mutable Eigen::VectorXd v_;
};

}  // namespace modes
