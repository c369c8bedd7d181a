// The data that the stages of a pathway run hand to each other.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
// n z values.
using CoordSet = std::vector<float>;

// Deformation vectors of one structure: iteration i (1-based) is the
// coordinate set of n nodes at offset (i - 1) * 3n.
using Deformations = std::vector<float>;

// Rows 0 to iteration_count; row 0 holds the initial RMSD (column 1) and the
// final gap RMSD (column 2), row i the RMSD of deformation i on the first
// (column 1) and the second (column 2) structure's side.
using RmsdTable = std::vector<std::array<float, 2>>;

// Pathway steps: step s (1-based) is the coordinate set of n nodes at offset
// (s - 1) * 3n.
using Intermediates = std::vector<float>;

// The memory budget of the run: the largest number of 4-byte reals one array
// may hold (the deformation vectors of one structure, or all pathway steps
// together), 2^30 values or 4 GiB.  The trajectory and top-energy stages
// hold one more array of that size, the displacements of every step.
inline constexpr int64_t kMaxPathwayValues = int64_t{1} << 30;

}  // namespace tp
