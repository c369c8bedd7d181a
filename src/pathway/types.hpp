// The data that the stages of a pathway run hand to each other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Zeroed_Allocator.hpp"
#include "pdb/pdb.hpp"

namespace tp {

// The five run parameters of "Transition_Pathway.inp".
struct RunParameters {
  std::string first_id, second_id;  // 4 characters each, blanks kept
  int32_t iteration_count = 0;
  float rmsd_interval = 0.0f;
  int32_t first_model = 1;
};

// One loaded structure.
using Structure = pdb::Structure;

// A range held as a 4 x 2 block, lows first: model_low, chain_low,
// residue_low, atom_low, then model_high, chain_high, residue_high, atom_high.
using RangeBlock = std::array<int32_t, 8>;

// Model, chain, residue and atom slot of every common node; common node j is
// element j - 1.
using CommonNodes = std::vector<pdb::NodeSite>;

// A coordinate set of n nodes: the n x values, then the n y values, then the
// n z values.  The one layout of node positions and displacements that the
// stages hand to each other: the deformations and the pathway steps below
// are sequences of coordinate sets, and the colour values and the written
// structures take their displacements from the steps themselves.
using CoordSet = std::vector<float>;

// Deformation vectors of one structure: iteration i (1-based) is the
// coordinate set of n nodes at offset (i - 1) * 3n.
using Deformations = std::vector<float>;

// Rows 0 to iteration_count; row 0 holds the initial RMSD (column 1) and the
// final gap RMSD (column 2), row i the RMSD of deformation i on the first
// (column 1) and the second (column 2) structure's side.
using RmsdTable = std::vector<std::array<float, 2>>;

// Pathway steps: step s (1-based) is the coordinate set of n nodes at offset
// (s - 1) * 3n, x of every node, then y, then z.  Tens to thousands of
// megabytes: a new array is zero without being written, so the threads
// that compute the steps are the first to touch their pages.
using Intermediates = std::vector<float, memory::ZeroedAllocator<float>>;

// The displacement of node k (0-based) at step s (0-based) from step 1 in
// `steps` of n nodes: its position at step s minus that at step 1.
inline std::array<float, 3> step_displacement(const float* steps, std::size_t n, std::size_t s,
                                              std::size_t k) {
  const float* at_s = steps + s * 3 * n;
  return {at_s[k] - steps[k], at_s[n + k] - steps[n + k], at_s[2 * n + k] - steps[2 * n + k]};
}

// The memory budget of the run: the largest number of 4-byte reals one array
// may hold (the deformation vectors of one structure, or all pathway steps
// together), 2^30 values or 4 GiB.
inline constexpr int64_t kMaxPathwayValues = int64_t{1} << 30;

}  // namespace tp
