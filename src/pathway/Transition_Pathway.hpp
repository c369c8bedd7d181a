// The pathway run driver: reads "Transition_Pathway.inp", loads both
// structures and runs the pathway stages in their fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pathway/Intermediate_Structures.hpp"
#include "pathway/Min_RMSD.hpp"
#include "pdb/pdb.hpp"

namespace tp {

// The five run parameters.
struct RunParameters {
  std::string first_id, second_id;  // 4 characters each, blanks kept
  int32_t iteration_count = 0;
  float rmsd_interval = 0.0f;
  int32_t first_model = 1;
};

// One loaded structure.
using Structure = pdb::Structure;

// The memory budget of the run: the largest number of 4-byte reals one array
// may hold (the deformation vectors of one structure, or all pathway steps
// together), 2^30 values or 4 GiB.  The trajectory and top-energy stages
// hold one more array of that size, the displacements of every step.
inline constexpr int64_t kMaxPathwayValues = int64_t{1} << 30;

// Letters, digits, '_', '-' and '.', then nothing but trailing blanks; at
// least one character.
bool valid_identifier(std::string_view id);

// Reads and checks "Transition_Pathway.inp" (stage 1).
void read_parameters(RunParameters& p);

// The loading sequence of one structure: scan, read, headers, node sites,
// node numbering.
void load_structure(const std::string& pdb_id, Structure& s);

// Stage 6: reads the deformation vector files of both structures, or makes
// one zero deformation each (and raises iteration_count to 1) when there are
// none.
void read_deformations(const std::string& first_id, const std::string& second_id,
                       int32_t& iteration_count, int32_t common_count, Deformations& deform_a,
                       Deformations& deform_b);

// Stage 8: the effective interval and the number of steps; writes the step
// line.
void plan_steps(float& rmsd_interval, float min_rmsd, const RmsdTable& rmsd_table,
                int32_t iteration_count, int32_t common_count, int32_t& step_count);

// Stage 9: asks whether to go on; the answer N (or n) ends the run.
void confirm();

// The whole run; ends through a stop.
[[noreturn]] void transition_pathway();

}  // namespace tp
