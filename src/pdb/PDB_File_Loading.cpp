// The loading sequence of one structure, shared by both programs.
#include "pdb/pdb.hpp"

namespace pdb {

void load_structure(std::string_view pdb_id, Structure& s, bool with_headers) {
  s.load_status = kStatusOk;
  scanpdb(pdb_id, s.range, s.helix_count, s.sheet_count, s.strand_count, s.turn_count,
          s.load_status);
  check_grid_budget(pdb_id, s.range);
  s.atom_name.create(pdb_id, s.range);
  s.residue_name.create(pdb_id, s.range);
  s.coord_x.create(pdb_id, s.range);
  s.coord_y.create(pdb_id, s.range);
  s.coord_z.create(pdb_id, s.range);
  s.b_factor.create(pdb_id, s.range);
  s.residue_class.create(pdb_id, s.range);
  readpdb(pdb_id, s.range, s.load_status, s.atom_name, s.residue_name, s.coord_x, s.coord_y,
          s.coord_z, s.b_factor, s.residue_class);
  if (with_headers) headpdb(pdb_id, s.header_lines, s.header_counts);
  sitepdb(pdb_id, s.range, s.atom_name, s.residue_name, s.residue_class, s.node_count);
  s.node_number.create(pdb_id, s.range);
  sequpdb(pdb_id, s.range, s.atom_name, s.residue_name, s.residue_class, s.node_count,
          s.node_table, s.node_number);
}

}  // namespace pdb
