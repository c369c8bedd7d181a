// RMSD check: the RMSD of every piece of the pathway and the smallest one.
#pragma once

#include <cstdint>
#include <vector>

#include "pathway/types.hpp"

namespace tp {

// Rows 0 to iterations of one structure's deformed coordinates: row 0 is
// `nodes`, row i is row i - 1 plus deformation i.  Row i at offset i * 3n.
void build_deformed(int32_t iterations, const CoordSet& nodes, const Deformations& deform,
                    std::vector<float>& deformed);

// Fills `rmsd_table` (rows 0 to iteration_count) and `min_rmsd` for the
// common nodes of both structures, and writes the console block of the check.
void minrmsd(int32_t iteration_count, const CoordSet& nodes_a, const CoordSet& nodes_b,
             const Deformations& deform_a, const Deformations& deform_b, RmsdTable& rmsd_table,
             float& min_rmsd);

}  // namespace tp
