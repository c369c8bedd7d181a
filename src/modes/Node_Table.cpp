/*
 * Gathers the origin of each node from a structure and writes the nodes as a fixed-column text
 * table. The labels follow the order of the site table they are built from, and the writer pairs
 * them with the coordinates purely by position. The caller must therefore keep both in the same
 * node order.
 */
#include "modes/Node_Table.hpp"

#include "common/records.hpp"

namespace modes {

std::vector<NodeLabel> node_labels(const pdb::Structure& s) { return node_labels(s, s.node_table); }

std::vector<NodeLabel> node_labels(const pdb::Structure& s, const pdb::NodeTable& sites) {
  std::vector<NodeLabel> labels;
  labels.reserve(sites.size());
  for (const pdb::NodeSite& site : sites) {
    NodeLabel l;
    l.model = site.model;
    l.chain = s.chains.name(site.chain);
    const auto& rn = s.residue_name(site.model, site.chain, site.residue, site.atom);
    // Copies by explicit length, so padding blanks stay and no terminating null is needed.
    l.residue_name.assign(rn.data(), rn.size());
    l.residue_number = site.residue;
    const auto& an = s.atom_name(site.model, site.chain, site.residue, site.atom);
    l.atom_name.assign(an.data(), an.size());
    l.b_factor = s.b_factor(site.model, site.chain, site.residue, site.atom);
    labels.push_back(std::move(l));
  }
  return labels;
}

// A null labels pointer selects the plain table. Otherwise the labels, like y and z, must hold at
// least x.size() entries, as no length is checked here. The B-factor of a label is not written.
void write_nodes(const std::string& name, const std::vector<double>& x,
                 const std::vector<double>& y, const std::vector<double>& z,
                 const std::vector<NodeLabel>* labels) {
  rec::OutFile out(name);
  if (labels) {
    out.write("(A)", {"#   node model chain residue number atom         x         y         z"});
    //   1-8 node I8   9-14 model I6   20 chain A1   26-28 residue name A3
    //   29-36 residue number I8   38-41 atom name A4   42-51 x   52-61 y   62-71 z  (F10.3)
    static const rec::Format kNode("(I8,I6,5x,A1,5x,A3,I8,1x,A4,3F10.3)");
    for (std::size_t k = 0; k < x.size(); ++k) {
      const NodeLabel& l = (*labels)[k];
      // Nodes are numbered from 1 in the table, so entry 0 of the vectors becomes node 1.
      out.write(kNode, {static_cast<int64_t>(k) + 1, l.model, l.chain, l.residue_name,
                        l.residue_number, l.atom_name, x[k], y[k], z[k]});
    }
  } else {
    out.write("(A)", {"#   node              x              y              z"});
    //   1-8 node I8   9-23 x   24-38 y   39-53 z  (F15.6)
    static const rec::Format kNode("(I8,3F15.6)");
    for (std::size_t k = 0; k < x.size(); ++k)
      out.write(kNode, {static_cast<int64_t>(k) + 1, x[k], y[k], z[k]});
  }
  out.close();
}

}  // namespace modes
