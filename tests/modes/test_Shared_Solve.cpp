// The Lanczos iterations shared among threads: the vector passes give the
// sums a one-thread loop gives (to rounding) and the same bits on any number
// of threads, and so does a whole solution on an operator large enough for
// every thread to get chunks of its own.
#include <gtest/gtest.h>

#include <Eigen/Core>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "common/Threads.hpp"
#include "modes/Basis_Work.hpp"
#include "modes/Lanczos.hpp"
#include "support/test_support.hpp"

namespace {

using Eigen::Index;

const int kThreadCounts[] = {1, 2, 3, 8};

std::vector<double> random_values(Index n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (double& e : v) e = u(gen);
  return v;
}

// A chain of weakly coupled values: y_i = d_i x_i - c (x_{i-1} + x_{i+1}),
// a symmetric tridiagonal operator whose few largest eigenvalues (near the
// outlying d_i) stand apart.
struct Chain {
  using Scalar = double;
  std::vector<double> d;
  double c = 0.05;
  Index rows() const { return static_cast<Index>(d.size()); }
  Index cols() const { return rows(); }
  void perform_op(const double* x, double* y) const {
    const Index n = rows();
    for (Index i = 0; i < n; ++i) {
      double v = d[i] * x[i];
      if (i > 0) v -= c * x[i - 1];
      if (i + 1 < n) v -= c * x[i + 1];
      y[i] = v;
    }
  }
};

}  // namespace

// Sizes around the chunk boundaries, columns from none to many; every
// thread count gives the bits of one thread, and those are the sums of a
// plain loop to rounding.
TEST(BasisWork, PassesGiveTheSameBitsOnAnyThreadCount) {
  const Index chunk = modes::basis::kChunkRows;
  for (const Index n : {Index{1}, chunk - 1, chunk, 37 * chunk + 5, 90 * chunk})
    for (const Index cols : {Index{0}, Index{1}, Index{7}, Index{40}}) {
      SCOPED_TRACE(testing::Message() << n << " rows, " << cols << " columns");
      const std::vector<double> v = random_values(n * cols, 3);
      const std::vector<double> f0 = random_values(n, 4), h = random_values(cols, 5);
      // The plain loop: f - V h, |f|^2, V'f.
      std::vector<double> want_f = f0;
      for (Index j = 0; j < cols; ++j)
        for (Index r = 0; r < n; ++r) want_f[r] -= v[j * n + r] * h[j];
      double want_norm = 0.0;
      for (const double e : want_f) want_norm += e * e;
      std::vector<double> want_vf(cols, 0.0);
      for (Index j = 0; j < cols; ++j)
        for (Index r = 0; r < n; ++r) want_vf[j] += v[j * n + r] * want_f[r];

      std::vector<double> first_f, first_vf;
      double first_norm = 0.0, first_dot = 0.0;
      for (const int threads : kThreadCounts) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        ts::ThreadCount t(threads);
        std::vector<double> f(static_cast<std::size_t>(n));
        std::vector<double> vf(cols);
        // The rows of f set chunk by chunk, as the solver forms a residual.
        const double norm = modes::basis::sweep(
            v.data(), n, cols, f.data(), h.data(), vf.data(), threads,
            [&](Index first, Index rows) {
              for (Index r = first; r < first + rows; ++r) f[r] = f0[r];
            });
        const double dot = modes::basis::dot(f.data(), f0.data(), n, threads);
        if (threads == 1) {
          for (Index r = 0; r < n; ++r) ASSERT_NEAR(f[r], want_f[r], 1e-12 * (1 + cols));
          EXPECT_NEAR(norm, want_norm, 1e-12 * want_norm);
          for (Index j = 0; j < cols; ++j)
            EXPECT_NEAR(vf[j], want_vf[j], 1e-11 * std::sqrt(static_cast<double>(n)));
          first_f = f;
          first_vf = vf;
          first_norm = norm;
          first_dot = dot;
          continue;
        }
        EXPECT_EQ(f, first_f);
        EXPECT_EQ(vf, first_vf);
        EXPECT_EQ(norm, first_norm);
        EXPECT_EQ(dot, first_dot);
      }
    }
}

// A whole restarted solution (factorisation, corrections, restarts, the
// Ritz vectors) on 100 chunks of rows: every thread count gives the bits
// of one thread, with the spinning pool's threads sharing the passes, and
// the Ritz pairs are eigenpairs.
TEST(SharedLanczos, TheThreadCountChangesNoBit) {
  Chain op;
  const Index n = 100 * modes::basis::kChunkRows;
  op.d = random_values(n, 8);
  for (int k = 0; k < 6; ++k) op.d[static_cast<std::size_t>((2 * k + 1) * n / 13)] = 3.0 + k;
  Eigen::MatrixXd first;
  for (const int threads : kThreadCounts) {
    ts::ThreadCount t(threads);
    Eigen::MatrixXd v;
    modes::lanczos(op, n, 4, 30, Spectra::SortRule::LargestAlge, v, threads);
    ASSERT_EQ(v.cols(), 4);
    if (threads == 1) {
      first = v;
      // Residuals of the Ritz pairs.
      std::vector<double> y(static_cast<std::size_t>(n));
      for (Index c = 0; c < v.cols(); ++c) {
        op.perform_op(v.col(c).data(), y.data());
        const Eigen::Map<const Eigen::VectorXd> av(y.data(), n);
        const double value = v.col(c).dot(av);
        EXPECT_LT((av - value * v.col(c)).norm(), 1e-8 * std::fabs(value)) << "mode " << c;
      }
      continue;
    }
    EXPECT_TRUE(v == first) << threads << " threads";
  }
}
