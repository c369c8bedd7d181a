/*
 * Finds the pathway step of the highest energy and writes it as a structure of CA atoms. The step
 * number found goes to the console and a REMARK record, and also tells the writer which step of
 * the motion to place.
 */
#include "pathway/TopEnergyStructure.hpp"

#include "common/Pair_Names.hpp"
#include "common/records.hpp"

namespace tp {

void top_step(const std::vector<float>& step_energies, int32_t& top, float& top_energy) {
  top = 1;
  top_energy = 0.0f;
  int32_t s = 0;
  for (const float e : step_energies) {
    ++s;
    // The strict comparison keeps the first of equal energies and passes over a NaN: -2.0, 3.5,
    // 3.5 give step 2 with 3.5, as s counts from 1.
    if (e > top_energy) {
      top_energy = e;
      top = s;
    }
  }
}

void topengstruc(const std::string& first_id, const std::string& second_id,
                 const Structure& first, const CommonNodes& common_nodes,
                 const Intermediates& intermediates, const std::vector<float>& step_energies) {
  const auto n = static_cast<int32_t>(common_nodes.size());
  const int32_t m = held_steps(common_nodes, intermediates);
  NodeMotion motion;
  node_motion(n, m, intermediates, motion);

  int32_t top = 1;
  float top_energy = 0.0f;
  top_step(step_energies, top, top_energy);

  rec::OutFile& con = rec::OutFile::console();
  con.list({"  "});
  con.write("(A,I,F)", {" The top energy structure index :  ", top, top_energy});
  con.list({"  "});

  std::vector<PlacedRecord> records;
  place_atoms(first, common_nodes, Placement::ca_only, records);

  write_placed_structure(
      names::pair_file(first_id, second_id, "_TopEngStruc"), first_id, first, records, n, top,
      motion,
      {rec::format(rec::layout("(A,I,F)"),
                   {"REMARK  67   The top energy structure index :  ", top, top_energy})});
}

}  // namespace tp
