// The Hessian of an anisotropic elastic network in 3 by 3 blocks, for the
// factorisations and the dense solution: the blocks of the network layer
// (network/Springs.hpp), the elements of the Hessian file before their
// rounding.
#pragma once

#include <cstdint>
#include <vector>

#include "network/Nodes.hpp"

namespace modes {

// The blocks of node row i are entries row[i] .. row[i + 1] - 1, by
// increasing node column col[e] (the diagonal block in its place), 9 values
// each, row by row: element (a, b) of entry e is block[9 e + 3 a + b].  Every
// row has the blocks of its own springs k_ij; the solutions read the blocks
// with col[e] >= i, those of the Hessian file, and their mirrors.
struct BlockHessian {
  int32_t n = 0;
  std::vector<int64_t> row;
  std::vector<int32_t> col;
  std::vector<double> block;
};

// The block Hessian of the nodes (with weights) and their contact list (see
// network_modes), force constant gamma.  Throws std::invalid_argument when
// an element is not finite.
BlockHessian block_hessian(const network::NodeView& nodes, const std::vector<int64_t>& start,
                           const std::vector<int32_t>& index, double gamma);

}  // namespace modes
