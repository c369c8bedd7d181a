// RMSD check: the RMSD of every piece of the pathway and the smallest one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pathway/Common_Residue.hpp"

namespace tp {

// Deformation vectors of one structure: iteration i (1-based) is the
// coordinate set of n nodes at offset (i - 1) * 3n.
using Deformations = std::vector<float>;

// Rows 0 to iteration_count; row 0 holds the initial RMSD (column 1) and the
// final gap RMSD (column 2), row i the RMSD of deformation i on the first
// (column 1) and the second (column 2) structure's side.
using RmsdTable = std::vector<std::array<float, 2>>;

// Rows 0 to iterations of one structure's deformed coordinates: row 0 is
// `nodes`, row i is row i - 1 plus deformation i.  Row i at offset i * 3n.
void build_deformed(int32_t n, int32_t iterations, const CoordSet& nodes,
                    const Deformations& deform, std::vector<float>& deformed);

// Fills `rmsd_table` (rows 0 to iteration_count) and `min_rmsd`, and writes
// the console block of the check.
void minrmsd(int32_t common_count, int32_t iteration_count, const CoordSet& nodes_a,
             const CoordSet& nodes_b, const Deformations& deform_a, const Deformations& deform_b,
             RmsdTable& rmsd_table, float& min_rmsd);

}  // namespace tp
