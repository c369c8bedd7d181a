// The structure-file route: the node atoms of pdb_id.pdb (selected by
// "PDB Nodes Atoms.inp"), the Hessian with the log pdb_id_Hessian.log, then
// the network drawing when "Network_illustration.inp" exists.
#include <cstdint>
#include <string>
#include <vector>

#include "anm/anm.hpp"
#include "modes/Modes_Stage.hpp"

namespace anm {

namespace {

// The library's console lines go to the log as well while a structure loads.
class LogCopy {
 public:
  explicit LogCopy(rec::OutFile& log) { pdb::load_options().log_copy = &log; }
  ~LogCopy() { pdb::load_options().log_copy = nullptr; }
  LogCopy(const LogCopy&) = delete;
  LogCopy& operator=(const LogCopy&) = delete;
};

}  // namespace

void load_structure(std::string_view pdb_id, rec::OutFile& log, Structure& s) {
  LogCopy copy(log);
  pdb::load_structure(pdb_id, s, false);
}

void node_coordinates(const Structure& s, std::vector<double>& x, std::vector<double>& y,
                      std::vector<double>& z) {
  const auto n = static_cast<std::size_t>(s.node_count);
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
    load_structure(id, log, s);
    node_coordinates(s, x, y, z);
    if (modes_wanted) labels = modes::node_labels(s);
  }
  const auto n = static_cast<int32_t>(x.size());
  const std::vector<double> w(x.size(), 1.0);
  // A structure without node sites is reported there.
  Contacts contacts;
  if (!hessian_assembly(id, n, x, y, z, w, cutoff, force_constant, log, true,
                        modes_wanted ? &contacts : nullptr))
    return false;
  if (rec::exists("Network_illustration.inp")) network_illustration(id, cutoff, n, x, y, z);
  if (modes_wanted)
    modes::modes_stage(id, x, y, z, w, contacts.start, contacts.index, force_constant, &labels);
  return true;
}

}  // namespace anm
