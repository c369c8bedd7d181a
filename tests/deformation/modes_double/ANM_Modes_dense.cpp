// Dense stand-in for the modes solver: the full ANM Hessian and all its
// eigenpairs, the lowest returned.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "modes/ANM_Modes.hpp"

namespace modes {

// Each pair within the cutoff adds -gamma d d^T / r2 to its two off-diagonal blocks and subtracts
// it from both diagonal ones, so shifting all nodes together costs no energy.
ModeSet anm_modes(const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& z, float cutoff, float gamma, int32_t nontrivial) {
  const int n = static_cast<int>(x.size());
  Eigen::MatrixXd h = Eigen::MatrixXd::Zero(3 * n, 3 * n);
  const double c2 = double{cutoff} * cutoff;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const double d[3] = {x[j] - x[i], y[j] - y[i], z[j] - z[i]};
      const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      // Coinciding nodes have no direction and would divide by zero, so they get no spring.
      if (r2 > c2 || r2 == 0.0) continue;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          const double v = -double{gamma} * d[a] * d[b] / r2;
          h(3 * i + a, 3 * j + b) += v;
          h(3 * j + b, 3 * i + a) += v;
          h(3 * i + a, 3 * i + b) -= v;
          h(3 * j + a, 3 * j + b) -= v;
        }
    }
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(h);
  // Rounding grows with the largest eigenvalue, and the limit for a zero mode grows with it.
  const double tol = 1e-8 * std::max(1.0, es.eigenvalues().cwiseAbs().maxCoeff());
  ModeSet m;
  m.node_count = n;
  while (m.zero_count < 3 * n && std::abs(es.eigenvalues()(m.zero_count)) < tol) ++m.zero_count;
  // The zero modes come on top: 76 nodes with 6 of them and nontrivial 20 give min(228, 26) = 26
  // columns.
  const int cols = std::min(3 * n, m.zero_count + std::max(0, nontrivial));
  for (int k = 0; k < cols; ++k) {
    m.values.push_back(es.eigenvalues()(k));
    for (int r = 0; r < 3 * n; ++r) m.vectors.push_back(es.eigenvectors()(r, k));
  }
  return m;
}

}  // namespace modes
