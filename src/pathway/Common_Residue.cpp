/*
 * Matches two structures site by site and turns the matches into coordinate arrays. The node names
 * are loaded first, then the models of the common range are walked with the same model number on
 * both sides, appending sites to one list. That list's order fixes the node numbering, so
 * extracting coordinates for both structures from the same unchanged list gives arrays that
 * correspond index by index.
 */
#include "pathway/Common_Residue.hpp"

#include <string>

#include "common/Identifier.hpp"
#include "common/records.hpp"
#include "pdb/node_list.hpp"

namespace tp {

std::vector<pdb::AtomName> common_node_names() {
  std::vector<pdb::AtomName> names;
  if (!pdb::read_node_atom_names(names)) {
    rec::OutFile::console().list({"  Error! Can not find the [PDB Nodes Atoms.inp] file. "});
    rec::stop_error();
  }
  return names;
}

void commonresidue(const Structure& first, const Structure& second,
                   const RangeBlock& common_range, CommonNodes& common_nodes) {
  const std::vector<pdb::AtomName> names = common_node_names();

  // The per-model walk only appends, so sites left from an earlier call are dropped here; an empty
  // model range then reports a count of 0.
  common_nodes.clear();
  // Wide loop counter: a bound may be the largest 4-byte integer.
  for (int64_t m64 = common_range[0]; m64 <= common_range[4]; ++m64) {
    const auto m = static_cast<int32_t>(m64);
    common_model_nodes(first, m, second, m, common_range, names, common_nodes);
  }
  report_common_count(static_cast<int32_t>(common_nodes.size()));
}

void report_common_count(int32_t common_count) {
  rec::OutFile& con = rec::OutFile::console();
  static const std::string blank2(2, ' ');
  static const std::string rule =
      "= - = - = - = - = - = - = - = - = - = - = - = - = - = - = - = - = - = - = - =";
  con.list({blank2});
  con.list({"Total common site :  ", common_count});
  con.list({blank2});
  con.list({rule});
}

// Elements 1 to 3 of the range are the low chain, residue and atom bounds and 5 to 7 the high
// ones, both inclusive; a low above its high yields no sites.
void common_model_nodes(const Structure& first, int32_t first_model, const Structure& second,
                        int32_t second_model, const RangeBlock& common_range,
                        const std::vector<pdb::AtomName>& names, CommonNodes& common_nodes) {
  const pdb::Grid<int32_t>& first_class = first.residue_class;
  const pdb::Grid<int32_t>& second_class = second.residue_class;
  // Wide loop counters: a bound may be the largest 4-byte integer.
  for (int64_t c64 = common_range[1]; c64 <= common_range[5]; ++c64)
    for (int64_t r64 = common_range[2]; r64 <= common_range[6]; ++r64)
      for (int64_t a64 = common_range[3]; a64 <= common_range[7]; ++a64) {
        const auto c = static_cast<int32_t>(c64), r = static_cast<int32_t>(r64),
                   a = static_cast<int32_t>(a64);
        const int32_t ca = first_class(first_model, c, r, a);
        const int32_t cb = second_class(second_model, c, r, a);
        // The sign tests are needed besides equality: classes 0 and 0 are equal yet rejected, 1
        // and 2 differ and are rejected, 2 and 2 go on to the residue names.
        if (ca <= 0 || cb <= 0 || ca != cb) continue;
        if (first.residue_name(first_model, c, r, a) != second.residue_name(second_model, c, r, a))
          continue;
        const pdb::AtomName& atom = first.atom_name(first_model, c, r, a);
        // Only the first structure's atom name is looked up; the second's takes no part in the
        // match.
        for (const pdb::AtomName& name : names)
          if (atom == name) common_nodes.push_back({first_model, c, r, a});
      }
}

void warn_pooled_models(std::string_view first_id, std::string_view second_id,
                        const CommonNodes& common_nodes) {
  int32_t low = 0, high = 0;
  const int64_t models = pdb::model_count(common_nodes, low, high);
  if (models < 2) return;
  rec::OutFile::error().record(rec::join(
      {"Warning! [", pdb::Source::file(names::Identifier(first_id)).name(), "] and [",
       pdb::Source::file(names::Identifier(second_id)).name(), "] share the nodes of ", rec::int_text(models), " models (MODEL ", rec::int_text(low),
       " to ", rec::int_text(high),
       "), which move together as one structure; give each model a file of its own for a "
       "pathway per model."}));
}

void common_coordinates(const CommonNodes& common_nodes, const Structure& s, CoordSet& nodes) {
  const std::size_t n = common_nodes.size();
  // All x come first, then all y, then all z: with n = 3, node j = 1 fills elements 1, 4 and 7.
  nodes.assign(3 * n, 0.0f);
  for (std::size_t j = 0; j < n; ++j) {
    const pdb::NodeSite& c = common_nodes[j];
    nodes[j] = s.coord_x(c.model, c.chain, c.residue, c.atom);
    nodes[n + j] = s.coord_y(c.model, c.chain, c.residue, c.atom);
    nodes[2 * n + j] = s.coord_z(c.model, c.chain, c.residue, c.atom);
  }
}

}  // namespace tp
