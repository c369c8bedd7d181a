// Trajectory structure file: one MODEL block per pathway step, the first
// structure's atoms moved with their common node.  Also the placement and
// record layouts shared with the top-energy structure file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/records.hpp"
#include "pathway/types.hpp"

namespace tp {

// Writes "[id1-id2]_Transition Trajectory.pdb" and its console lines from
// the first structure `first` (loaded with its header records), one model
// per step of `intermediates`.  Atoms are placed through the common-node
// numbering: the cell of common node j moves with node j.
void trajectorywriting(const std::string& first_id, const std::string& second_id,
                       const Structure& first, const CommonNodes& common_nodes,
                       const Intermediates& intermediates, int32_t first_model);

// --- Shared with the top-energy structure file ----------------------------

// The number of steps `intermediates` holds for `common_nodes`.
int32_t held_steps(const CommonNodes& common_nodes, const Intermediates& intermediates);

// What a written model takes from the pathway: the steps themselves (the
// displacement of node k at step s is its position at step s minus its
// position at step 1, formed as the model is laid out) and the colour value
// of every node.
struct NodeMotion {
  const float* steps = nullptr;  // `intermediates`, n nodes a step
  std::vector<float> colour;
};

void node_motion(int32_t n, int32_t m, const Intermediates& intermediates, NodeMotion& motion);

// The header records of group `group` (1: HEADER and TITLE, 5: HELIX, SHEET
// and TURN), each written whole.
void write_header_group(rec::OutFile& out, const Structure& first, int group);
// The same records appended to `out`.
void format_header_group(std::string& out, const Structure& first, int group);

// One record of a written model: an atom moved with node `node` (blended with
// node `neighbour` when that is not 0), or a TER record.
struct PlacedRecord {
  bool ter = false;
  int32_t serial = 0;
  std::size_t cell = 0;  // grid element of the atom, or of the TER's residue
  int32_t model = 0, residue = 0;
  char chain = ' ';
  int32_t node = 0, neighbour = 0;
  float own_weight = 1.0f, neighbour_weight = 0.0f;
};

// Which atoms a model block holds: the backbone of amino acids and the P of
// nucleotides, or only the atoms of slot 2, each with its own node.
enum class Placement : uint8_t { backbone, ca_only };

// The records of one model block in writing order.
void place_atoms(const Structure& first, const CommonNodes& common_nodes, Placement placement,
                 std::vector<PlacedRecord>& records);

// Writes the records for step s (1-based) of n nodes into `out`.
void write_placed(rec::OutFile& out, const Structure& first,
                  const std::vector<PlacedRecord>& records, int32_t n, int32_t s,
                  const NodeMotion& motion);
// The same records appended to `out`.
void format_placed(std::string& out, const Structure& first,
                   const std::vector<PlacedRecord>& records, int32_t n, int32_t s,
                   const NodeMotion& motion);

}  // namespace tp
