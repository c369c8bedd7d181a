/*
 * Builds, for each connected piece of the contact graph, orthonormal vectors over that piece's own
 * coordinates that span its rigid translations and rotations. Node lists and matrices are appended
 * in step, so entry c of one belongs to entry c of the other, which project() relies on.
 */
#include "modes/Rigid_Basis.hpp"

#include "network/Contacts.hpp"

#include <algorithm>
#include <utility>

namespace modes {

RigidBasis rigid_basis(const network::NodeView& nodes, const std::vector<int64_t>& start,
                       const std::vector<int32_t>& index) {
  const double* x = nodes.x;
  const double* y = nodes.y;
  const double* z = nodes.z;
  RigidBasis basis;
  for (std::vector<int32_t>& piece : network::connected_pieces(nodes.size(), start, index)) {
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
      // Measured from the centre, the r of a piece sum to zero, so the rotation columns start out
      // orthogonal to the translations.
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
      // The test is relative to the column's own length, so units do not matter. A single node has
      // r = 0, its rotation columns are zero and count stays 3.
      if (before > 0.0 && after > 1e-8 * before) kept.col(count++) = u / after;
    }
    basis.nodes.push_back(std::move(piece));
    basis.vectors.push_back(kept.leftCols(count));
  }
  return basis;
}

}  // namespace modes
