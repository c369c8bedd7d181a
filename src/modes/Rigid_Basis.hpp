// The rigid-body motions of the connected pieces of an elastic network: the
// null space that the modes solver takes out explicitly.
#pragma once

#include <Eigen/Dense>

#include <cstdint>
#include <vector>

#include "network/Nodes.hpp"

namespace modes {

using Vector = Eigen::VectorXd;
using Matrix = Eigen::MatrixXd;

// The rigid-body motions of the connected pieces: for every piece its nodes
// and up to six orthonormal vectors over their coordinates.
struct RigidBasis {
  std::vector<std::vector<int32_t>> nodes;
  std::vector<Matrix> vectors;  // 3 * nodes rows each
  int64_t dimension() const {
    int64_t d = 0;
    for (const Matrix& m : vectors) d += m.cols();
    return d;
  }
  // v <- v - N N'v.
  void project(double* v) const {
    for (std::size_t c = 0; c < nodes.size(); ++c) {
      const std::vector<int32_t>& piece = nodes[c];
      const Matrix& m = vectors[c];
      Vector local(3 * static_cast<Eigen::Index>(piece.size()));
      for (std::size_t k = 0; k < piece.size(); ++k)
        for (int a = 0; a < 3; ++a) local[3 * k + a] = v[3 * piece[k] + a];
      const Vector coef = m.transpose() * local;
      local.noalias() -= m * coef;
      for (std::size_t k = 0; k < piece.size(); ++k)
        for (int a = 0; a < 3; ++a) v[3 * piece[k] + a] = local[3 * k + a];
    }
  }
};

// The basis of the nodes and their contact list (see network_modes): three
// translations and three rotations about the centre of every piece,
// orthonormalised; fewer for a piece of one node or of nodes on a line.
RigidBasis rigid_basis(const network::NodeView& nodes, const std::vector<int64_t>& start,
                       const std::vector<int32_t>& index);

}  // namespace modes
