// Spectra's restarted Lanczos solver with its vector work on the pool's
// threads: an operator wrapper, Shared<Op>, for which Spectra's Lanczos
// factorisation (and the inner products it takes from its ArnoldiOp) are
// specialised here to run their passes over the basis chunk by chunk
// (modes/Basis_Work.hpp), so that their results do not depend on the thread
// count.
//
// The steps are Spectra's own: a new vector is the residual f of the last
// one, normalised; its product w = A v has the two previous vectors taken
// off (the three-term recurrence), and f is then orthogonalised against the
// whole basis again, up to five times, until V'f is below the rounding of
// |f| (the DGKS correction); a restart applies the QR shifts' Q to the basis
// and to f.  Each of these is one pass over the rows: a correction takes V h
// off f, sums |f|^2 and forms V'f while a chunk is in cache.  The solver's
// control (shifts, convergence tests, the tridiagonal problems) is Spectra's
// SymEigsBase, unchanged.
#pragma once

#include <Eigen/Core>
#include <Spectra/LinAlg/Lanczos.h>
#include <Spectra/MatOp/internal/ArnoldiOp.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "modes/Basis_Work.hpp"

namespace modes {

// An operator as Spectra's are, whose Lanczos vector work runs on up to
// `threads` threads.
template <class Op>
struct Shared {
  using Scalar = double;
  const Op& op;
  int threads = 1;
  Eigen::Index rows() const { return static_cast<Eigen::Index>(op.rows()); }
  Eigen::Index cols() const { return rows(); }
  void perform_op(const double* x, double* y) const { op.perform_op(x, y); }
};

}  // namespace modes

namespace Spectra {

// Inner products and norms of the standard problem (B = I), by chunks.
template <class Op>
class ArnoldiOp<double, modes::Shared<Op>, IdentityBOp> {
 public:
  using Vector = Eigen::VectorXd;
  ArnoldiOp(const modes::Shared<Op>& op, const IdentityBOp&) : op_(op) {}
  Eigen::Index rows() const { return op_.rows(); }
  int threads() const { return op_.threads; }
  template <class A, class B>
  double inner_product(const A& x, const B& y) const {
    return modes::basis::dot(x.data(), y.data(), x.size(), op_.threads);
  }
  // res = X'y, X of rows() rows stored one column after the other.
  template <class A, class B>
  void trans_product(const A& x, const B& y, Eigen::Ref<Vector> res) const {
    Vector f = y;
    Vector vf(x.cols());
    modes::basis::sweep(x.data(), x.rows(), x.cols(), f.data(), nullptr, vf.data(), op_.threads);
    res = vf;
  }
  template <class A>
  double norm(const A& x) const {
    return std::sqrt(inner_product(x, x));
  }
  void perform_op(const double* x, double* y) const { op_.perform_op(x, y); }

 private:
  const modes::Shared<Op>& op_;
};

template <class Op>
class Lanczos<double, ArnoldiOp<double, modes::Shared<Op>, IdentityBOp>>
    : public Arnoldi<double, ArnoldiOp<double, modes::Shared<Op>, IdentityBOp>> {
  using Base = Arnoldi<double, ArnoldiOp<double, modes::Shared<Op>, IdentityBOp>>;
  using Index = Eigen::Index;
  using Matrix = Eigen::MatrixXd;
  using Vector = Eigen::VectorXd;
  using Block = Eigen::Map<Matrix, 0, Eigen::OuterStride<>>;
  using Base::m_beta;
  using Base::m_eps;
  using Base::m_fac_f;
  using Base::m_fac_H;
  using Base::m_fac_V;
  using Base::m_k;
  using Base::m_m;
  using Base::m_n;
  using Base::m_near_0;
  using Base::m_op;

 public:
  template <class T>
  Lanczos(T&& op, Index m) : Base(std::forward<T>(op), m) {}

  // Extends the factorisation from from_k to to_m vectors.
  void factorize_from(Index from_k, Index to_m, Index& op_counter) override {
    if (to_m <= from_k) return;
    if (from_k > m_k)
      throw std::invalid_argument("Lanczos: a factorisation extended from beyond its size");
    const int threads = m_op.threads();
    const double beta_limit = m_eps * std::sqrt(static_cast<double>(m_n));
    Vector w(m_n), vf(to_m), next(to_m);
    std::vector<double> part(static_cast<std::size_t>(modes::basis::chunk_count(m_n)));
    m_fac_H.rightCols(m_m - from_k).setZero();
    m_fac_H.block(from_k, 0, m_m - from_k, from_k).setZero();
    for (Index i = from_k; i < to_m; ++i) {
      bool restart = false;
      if (m_beta < m_near_0) {
        // f vanished: a new direction orthogonal to the basis.
        Eigen::Map<const Matrix> V(m_fac_V.data(), m_n, i);
        this->expand_basis(V, 2 * i, m_fac_f, m_beta, op_counter);
        restart = true;
      }
      double* v = &m_fac_V(0, i);
      const double* f = m_fac_f.data();
      const double beta = m_beta;
      modes::basis::for_chunks(m_n, threads, [&](Index, Index first, Index rows) {
        for (Index r = first; r < first + rows; ++r) v[r] = f[r] / beta;
      });
      m_fac_H(i, i - 1) = restart ? 0.0 : m_beta;
      m_fac_H(i - 1, i) = m_fac_H(i, i - 1);
      m_op.perform_op(v, w.data());
      ++op_counter;
      // w <- w - beta v_{i-1}, then alpha = v'w.
      const double* previous = &m_fac_V(0, i - 1);
      const double b = m_fac_H(i, i - 1);
      double* wp = w.data();
      modes::basis::for_chunks(m_n, threads, [&](Index c, Index first, Index rows) {
        if (!restart)
          for (Index r = first; r < first + rows; ++r) wp[r] -= b * previous[r];
        part[static_cast<std::size_t>(c)] = Eigen::Map<const Vector>(v + first, rows)
                                                .dot(Eigen::Map<const Vector>(wp + first, rows));
      });
      double alpha = 0.0;
      for (const double p : part) alpha += p;
      m_fac_H(i, i) = alpha;
      // f <- w - alpha v, its norm and V'f in one pass.
      const Index cols = i + 1;
      double* fp = m_fac_f.data();
      m_beta = std::sqrt(modes::basis::sweep(
          m_fac_V.data(), m_n, cols, fp, nullptr, vf.data(), threads, [&](Index first, Index rows) {
            for (Index r = first; r < first + rows; ++r) fp[r] = wp[r] - alpha * v[r];
          }));
      double error = vf.head(cols).cwiseAbs().maxCoeff();
      for (int count = 0; count < 5 && error > m_eps * m_beta; ++count) {
        if (m_beta < beta_limit) {
          // f is rounding noise: restart from a new direction at the next step.
          m_fac_f.setZero();
          m_beta = 0.0;
          break;
        }
        // f <- f - V (V'f), h <- h + V'f.
        m_beta = std::sqrt(
            modes::basis::sweep(m_fac_V.data(), m_n, cols, fp, vf.data(), next.data(), threads));
        m_fac_H(i - 1, i) += vf[i - 1];
        m_fac_H(i, i - 1) = m_fac_H(i - 1, i);
        m_fac_H(i, i) += vf[i];
        vf.head(cols) = next.head(cols);
        error = vf.head(cols).cwiseAbs().maxCoeff();
      }
    }
    m_k = to_m;
  }

  // H <- Q'HQ for one shift of the restart.
  void compress_H(const TridiagQR<double>& decomp) {
    decomp.matrix_QtHQ(m_fac_H);
    m_k--;
  }

  // V <- V Q on the first k + 1 columns (column i of Q has nonzeros in its
  // first m - k + i + 1 rows only), f <- f Q(m-1, k-1) + V_k H(k, k-1).
  void compress_V(const Matrix& Q) {
    const Index k = m_k;
    const double fq = Q(m_m - 1, k - 1), hk = m_fac_H(k, k - 1);
    std::vector<double> part(static_cast<std::size_t>(modes::basis::chunk_count(m_n)));
    double* fp = m_fac_f.data();
    modes::basis::for_chunks(m_n, m_op.threads(), [&](Index c, Index first, Index rows) {
      Matrix out(rows, k + 1);
      Block v(m_fac_V.data() + first, rows, m_m, Eigen::OuterStride<>(m_n));
      for (Index i = 0; i < k; ++i) {
        const Index nonzero = m_m - k + i + 1;
        out.col(i).noalias() = v.leftCols(nonzero) * Q.col(i).head(nonzero);
      }
      out.col(k).noalias() = v * Q.col(k);
      v.leftCols(k + 1) = out;
      for (Index r = 0; r < rows; ++r) fp[first + r] = fp[first + r] * fq + v(r, k) * hk;
      part[static_cast<std::size_t>(c)] = Eigen::Map<const Vector>(fp + first, rows).squaredNorm();
    });
    double norm2 = 0.0;
    for (const double p : part) norm2 += p;
    m_beta = std::sqrt(norm2);
  }
};

}  // namespace Spectra
