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
// per step of `intermediates`; "[id1-id2]_Transition Trajectory.cif" (mmCIF,
// without the header records) when its atoms do not fit the PDB columns.
// Atoms are placed through the common-node numbering: the cell of common
// node j moves with node j.  Returns the extension written, ".pdb" or ".cif".
std::string trajectorywriting(const std::string& first_id, const std::string& second_id,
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
  int32_t chain_index = 0;  // in the chain table of the structure
  char chain = ' ';         // the first character of its name, for column 22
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

// Do the records fit the columns of a PDB record: every chain name of one
// character, every residue number within -999 to 9999, every serial number
// within 99999?  When they do not, the structure is written as mmCIF.
bool placed_fit_pdb(const Structure& first, const std::vector<PlacedRecord>& records);
// The extension of a structure file written of these records: ".pdb" or ".cif".
inline const char* placed_extension(bool pdb_columns) { return pdb_columns ? ".pdb" : ".cif"; }
// The atoms of the records for step s as mmCIF atom sites of model `model`
// (their serial numbers 1, 2, ... after `serial_base`); with a block name
// (the identifier) the document begins first.  TER records are left out.
void format_placed_cif(std::string& out, std::string_view block, const Structure& first,
                       const std::vector<PlacedRecord>& records, int32_t n, int32_t s,
                       const NodeMotion& motion, int64_t model, int64_t serial_base);

// Writes the structure of step s of the records as `base` + ".pdb": the
// HEADER and TITLE records, the `remarks` (whole records), the HELIX, SHEET
// and TURN records, the atoms; or, when they do not fit the PDB columns, as
// `base` + ".cif": the remarks as comment lines ("# " + remark), then the
// mmCIF document of the identifier `id`, one model.
void write_placed_structure(const std::string& base, const std::string& id,
                            const Structure& first, const std::vector<PlacedRecord>& records,
                            int32_t n, int32_t s, const NodeMotion& motion,
                            const std::vector<std::string>& remarks);

}  // namespace tp
