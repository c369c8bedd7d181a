// Top-energy structure file: the pathway step of the highest energy as a PDB
// file of CA atoms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pathway/PDB_Trajectory_Writing.hpp"

namespace tp {

// The first step whose energy is strictly the highest above 0.0 (1 when none
// is), and that energy (0.0 when none is).
void top_step(const std::vector<float>& step_energies, int32_t& top, float& top_energy);

// Reports the top step on the console and writes "[id1-id2]_TopEngStruc.pdb".
void topengstruc(const std::string& first_id, const std::string& second_id,
                 const Structure& first, const CommonNodes& common_nodes,
                 const Intermediates& intermediates, const std::vector<float>& step_energies);
// The same under a name that says what it does.
inline void write_top_energy_structure(const std::string& first_id, const std::string& second_id,
                                       const Structure& first, const CommonNodes& common_nodes,
                                       const Intermediates& intermediates,
                                       const std::vector<float>& step_energies) {
  topengstruc(first_id, second_id, first, common_nodes, intermediates, step_energies);
}

}  // namespace tp
