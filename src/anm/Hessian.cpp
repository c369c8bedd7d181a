// The structure-file route: the node atoms of pdb_id.pdb (selected by
// "PDB Nodes Atoms.inp"), with the log pdb_id_Hessian.log; the pipeline
// draws the network of this route when the batch asks for it.
#include <cstdint>
#include <string>
#include <vector>

#include "anm/anm.hpp"
#include "common/Identifier.hpp"
#include "pdb/node_list.hpp"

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

namespace {

// Every model's nodes go into the one network: said once per structure when
// they come from more than one model.
void warn_pooled_models(std::string_view pdb_id, const Structure& s) {
  int32_t low = 0, high = 0;
  const int64_t models = pdb::model_count(s.node_table, low, high);
  if (models < 2) return;
  rec::OutFile::error().record(rec::join(
      {"Warning! [", pdb::Source::file(names::Identifier(pdb_id)).name(), "]: the nodes of ", int_text(models),
       " models (MODEL ", int_text(low), " to ", int_text(high), ") are pooled into one network of ", int_text(s.node_count()),
       " nodes; give each model a file of its own for a network per model."}));
}

// A load that failed on the structure file: its message on the console and in
// the log when it is a console line, else on the error stream and in the
// log; the log is complete, the structure empty.
bool structure_failed(const pdb::Error& e, const rec::Echo& echo, rec::OutFile& log,
                      Structure& s) {
  if (e.console_line()) {
    echo.list({e.message()});
  } else {
    rec::OutFile::error().record(e.message());
    log.record(e.message());
  }
  log.close();
  s = Structure{};
  return false;
}

}  // namespace

bool load_nodes(std::string_view pdb_id, rec::OutFile& log, Structure& s,
                const pdb::Selection* selection) {
  const names::Identifier id(pdb_id);
  const pdb::Source source = pdb::Source::file(id);
  pdb::LoadOptions options = pdb::logged(kAnmLoad, log);
  options.selection = selection;
  // A fault of the structure file is that structure's failure even when the
  // node list is unreadable too: the next structure meets the node list and
  // ends the batch there.
  try {
    pdb::read_structure(source, options, s);
  } catch (const pdb::Error& e) {
    return structure_failed(e, options.echo(), log, s);
  }
  const pdb::NodeList list = pdb::node_list_for(id, options.echo());
  try {
    pdb::choose_nodes(source, list, options, s);
  } catch (const pdb::Error& e) {
    return structure_failed(e, options.echo(), log, s);
  }
  warn_pooled_models(pdb_id, s);
  return true;
}

namespace {

bool structure_nodes(const pdb::SelectionList& selections, const names::Identifier& id,
                     rec::OutFile& log, bool labels, Nodes& nodes) {
  Structure s;  // the grids live only while the nodes are taken
  if (!load_nodes(id.padded(), log, s, selections.find(id))) return false;
  node_coordinates(s, nodes.x, nodes.y, nodes.z);
  nodes.labelled = true;
  if (labels) nodes.labels = modes::node_labels(s);
  // A structure without node sites is reported by the Hessian assembly.
  nodes.w.assign(nodes.x.size(), 1.0);
  return true;
}

}  // namespace

Route structure_route(const pdb::SelectionList& selections) {
  return Route{"_Hessian.log", RijSum::logged, true,
               [&selections](const names::Identifier& id, rec::OutFile& log, bool labels,
                             Nodes& nodes) { return structure_nodes(selections, id, log, labels, nodes); }};
}

}  // namespace anm
