// Trajectory structure file: one MODEL block per pathway step, the first
// structure's atoms moved with their common node.  Also the placement and
// record layouts shared with the top-energy structure file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pathway/Common_Range.hpp"
#include "pathway/Common_Residue.hpp"
#include "pathway/Intermediate_Structures.hpp"
#include "pdb/pdb.hpp"

namespace tp {

// The first structure as the writers read it (all grids over its range).
struct FirstStructure {
  const RangeBlock& range;
  const pdb::HeaderLines& header_lines;
  const pdb::HeaderCounts& header_counts;
  const pdb::Grid<pdb::AtomName>& atom_name;
  const pdb::Grid<pdb::ResidueName>& residue_name;
  const pdb::Grid<float>& coord_x;
  const pdb::Grid<float>& coord_y;
  const pdb::Grid<float>& coord_z;
  const pdb::Grid<int32_t>& residue_class;
};

// The writers' view of a loaded first structure whose range block is `range`.
inline FirstStructure first_structure(const RangeBlock& range, const pdb::Structure& s) {
  return {range,     s.header_lines, s.header_counts, s.atom_name,    s.residue_name,
          s.coord_x, s.coord_y,      s.coord_z,       s.residue_class};
}

// Writes "[id1-id2]_Transition Trajectory.pdb" and its console lines.  Atoms
// are placed through the common-node numbering: the cell of common node j
// moves with node j.
void trajectorywriting(const std::string& first_id, const std::string& second_id,
                       const FirstStructure& first, int32_t common_count, int32_t step_count,
                       const CommonNodes& common_nodes, const Intermediates& intermediates,
                       int32_t first_model);

// --- Shared with the top-energy structure file ----------------------------

// Displacement of node k at step s from step 1, at (s - 1) * n + k - 1.
void displacements(int32_t n, int32_t m, const Intermediates& intermediates,
                   std::vector<float>& dx, std::vector<float>& dy, std::vector<float>& dz);

// What a written model takes from the pathway: the displacements of every
// node at every step and the colour value of every node.
struct NodeMotion {
  std::vector<float> dx, dy, dz, colour;
};

void node_motion(int32_t n, int32_t m, const Intermediates& intermediates, NodeMotion& motion);

// The header records of group `group` (1: HEADER and TITLE, 5: HELIX, SHEET
// and TURN), each written whole.
void write_header_group(rec::OutFile& out, const FirstStructure& first, int group);
// The same records appended to `out`.
void format_header_group(std::string& out, const FirstStructure& first, int group);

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

// The records of one model block in writing order.  With `ca_only` only the
// atoms of slot 2 are placed, each with its own node.
void place_atoms(const FirstStructure& first, const CommonNodes& common_nodes,
                 int32_t common_count, bool ca_only, std::vector<PlacedRecord>& records);

// Writes the records for step s (1-based) of n nodes into `out`.
void write_placed(rec::OutFile& out, const FirstStructure& first,
                  const std::vector<PlacedRecord>& records, int32_t n, int32_t s,
                  const NodeMotion& motion);
// The same records appended to `out`.
void format_placed(std::string& out, const FirstStructure& first,
                   const std::vector<PlacedRecord>& records, int32_t n, int32_t s,
                   const NodeMotion& motion);

// "[", id1, "-", id2, "]" and the suffix.
std::string pair_file_name(const std::string& first_id, const std::string& second_id,
                           const std::string& suffix);

}  // namespace tp
