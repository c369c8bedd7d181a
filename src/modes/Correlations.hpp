// The normalised cross-correlations of the node fluctuations that a set of
// modes gives: for nodes i and j, C(i, j) = sum over the non-trivial modes of
// (v_i . v_j) / eigenvalue (v_i the node's x, y, z components, or its one
// component for a GNM mode), and the correlation C(i, j) / (sqrt(C(i, i))
// sqrt(C(j, j))), 0 where a node does not move in the modes.
#pragma once

#include <vector>

#include "modes/ANM_Modes.hpp"

namespace modes {

// The node_count x node_count correlations of the non-trivial modes of `m`,
// row by row (element (i, j) at i * node_count + j): each element above the
// diagonal formed once (on the worker threads) and mirrored; the same on any
// number of threads.  The caller bounds node_count: the matrix holds its
// square.
std::vector<double> cross_correlations(const ModeSet& m);

}  // namespace modes
