// Intermediate structures: the node coordinates of every step of the pathway.
#pragma once

#include <cstdint>
#include <vector>

#include "pathway/types.hpp"

namespace tp {

// Larger than any step count a run accepts (a piece whose quotient does not
// fit in a 4-byte integer counts as this many steps).
inline constexpr int64_t kTooManySteps = int64_t{1} << 31;

// Steps a piece of RMSD x is cut into: the truncated quotient x / interval
// (4-byte division) when x is at least the interval, else 1.
int64_t substeps(float x, float rmsd_interval);

// Steps of the deformations of one side: column 0 of `rmsd_table` for the
// first structure, 1 for the second.
int64_t deformation_steps(int32_t iteration_count, float rmsd_interval,
                          const RmsdTable& rmsd_table, int side);

// Number of structures the pathway has: the steps of every deformation on
// both sides, then those of the gap plus one for its far end.
int64_t planned_steps(int32_t iteration_count, float rmsd_interval, const RmsdTable& rmsd_table);

// Fills `intermediates` with step_count steps of the common nodes (phase A,
// the gap, phase B reversed) and writes the console summary.  A generated
// count that differs from `step_count` stops the run with the error lines.
void interstru(int32_t iteration_count, int32_t step_count, float rmsd_interval,
               const CoordSet& nodes_a, const CoordSet& nodes_b,
               const Deformations& deform_a, const Deformations& deform_b,
               const RmsdTable& rmsd_table, Intermediates& intermediates);
// The same under a name that says what it does.
inline void generate_intermediates(int32_t iteration_count, int32_t step_count,
                                   float rmsd_interval, const CoordSet& nodes_a,
                                   const CoordSet& nodes_b, const Deformations& deform_a,
                                   const Deformations& deform_b, const RmsdTable& rmsd_table,
                                   Intermediates& intermediates) {
  interstru(iteration_count, step_count, rmsd_interval, nodes_a, nodes_b, deform_a, deform_b,
            rmsd_table, intermediates);
}

}  // namespace tp
