// The structure-file route: the node atoms of pdb_id.pdb (selected by
// "PDB Nodes Atoms.inp"), the Hessian with the log pdb_id_Hessian.log, then
// the network drawing when "Network_illustration.inp" exists.
#include <cstdint>
#include <string>
#include <vector>

#include "anm/anm.hpp"
#include "modes/Modes_Stage.hpp"

namespace anm {

void node_coordinates(const Structure& s, std::vector<double>& x, std::vector<double>& y,
                      std::vector<double>& z) {
  const std::size_t n = s.node_table.size();
  x.resize(n);
  y.resize(n);
  z.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const pdb::NodeSite& site = s.node_table[k];
    x[k] = s.coord_x(site.model, site.chain, site.residue, site.atom);
    y[k] = s.coord_y(site.model, site.chain, site.residue, site.atom);
    z[k] = s.coord_z(site.model, site.chain, site.residue, site.atom);
  }
}

bool hessian(std::string_view pdb_id, float cutoff, float force_constant) {
  const std::string id = rec::pad(pdb_id, 4);
  rec::OutFile log(rec::join({id, "_Hessian.log"}));
  std::vector<double> x, y, z;
  std::vector<modes::NodeLabel> labels;
  const bool modes_wanted = modes::stage_requested();
  {
    Structure s;  // the grids live only while the nodes are taken
    pdb::load_structure(id, pdb::logged(pdb::kAnmLoad, log), s);
    node_coordinates(s, x, y, z);
    if (modes_wanted) labels = modes::node_labels(s);
  }
  const std::vector<double> w(x.size(), 1.0);
  // A structure without node sites is reported there.
  Contacts contacts;
  if (!hessian_assembly(id, x, y, z, w, cutoff, force_constant, log, RijSum::logged, contacts))
    return false;
  if (rec::exists("Network_illustration.inp")) network_illustration(id, x, y, z, contacts);
  if (modes_wanted)
    modes::modes_stage(id, x, y, z, w, contacts.start, contacts.index, force_constant, &labels);
  return true;
}

}  // namespace anm
