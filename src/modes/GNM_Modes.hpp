// Modes of an isotropic (Gaussian) elastic network: the eigenvectors of its
// Kirchhoff matrix (modes/Kirchhoff_Matrix.hpp), one value per node.  The
// null space is one constant vector per connected piece, taken out
// explicitly; the lowest non-trivial modes are found by the Lanczos driver
// of the anisotropic modes (modes/Lanczos.hpp) on the matrix with its null
// space projected out, densely for small networks.  The sign rule is that of
// the anisotropic modes.
#pragma once

#include <cstdint>
#include <vector>

#include "modes/ANM_Modes.hpp"

namespace modes {

// The zero modes (one per connected piece: the unit vector constant over
// its nodes) and the lowest `nontrivial` non-trivial modes of the Kirchhoff
// matrix of the nodes and their contact list (as network_modes takes them),
// springs gamma * w[i] * w[j] rounded to a 4-byte real.  The mode set has
// per_node 1.  `options`: the method (automatic, dense or krylov; the
// factorisations are the anisotropic solver's only), dense_limit (the
// automatic choice solves networks of at most dense_limit / 3 nodes densely,
// the node count of the anisotropic solver's limit), subspace and threads as
// for network_modes.  Throws as network_modes does,
// std::invalid_argument for a factorisation method too.
ModeSet gnm_modes(const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& z, const std::vector<int64_t>& start,
                  const std::vector<int32_t>& index, const std::vector<double>& w, float gamma,
                  int32_t nontrivial, const SolveOptions& options = {});

// What a GNM solution will need, estimated from the network's size (see
// solution_cost).
SolutionCost gnm_solution_cost(int64_t nodes, int64_t entries, int32_t nontrivial,
                               const SolveOptions& options = {});

}  // namespace modes
