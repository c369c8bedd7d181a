// The node table of a modes stage, "ID_Nodes.dat": where every node of a
// structure file comes from, and where it lies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdb/pdb.hpp"

namespace modes {

// Where a node of a structure file comes from.
struct NodeLabel {
  int32_t model = 0;
  std::string chain;         // the chain name (several characters in an mmCIF file)
  std::string residue_name;  // 3 characters
  int32_t residue_number = 0;
  std::string atom_name;     // 4 characters
  float b_factor = 0.0f;
};

// The labels of the nodes of `s`, in node order.
std::vector<NodeLabel> node_labels(const pdb::Structure& s);
// The labels of the atoms of `s` at `sites`, in their order.
std::vector<NodeLabel> node_labels(const pdb::Structure& s, const pdb::NodeTable& sites);

// The node table: with labels, (I8,I6,5x,A1,5x,A3,I8,1x,A4,3F10.3) per node
// (node, model, chain, residue name and number, atom name, x y z); for a
// node file (labels null), (I8,3F15.6).
void write_nodes(const std::string& name, const std::vector<double>& x,
                 const std::vector<double>& y, const std::vector<double>& z,
                 const std::vector<NodeLabel>* labels);

}  // namespace modes
