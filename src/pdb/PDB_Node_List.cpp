// The node atom list file "PDB Nodes Atoms.inp": names in columns 1-4, one a
// line, up to a "====" line.
#include <cstring>

#include "pdb/node_list.hpp"

namespace pdb {

namespace {
constexpr std::size_t kMaxNodeNames = 100;
}  // namespace

bool read_node_atom_names(std::vector<AtomName>& names) {
  names.clear();
  if (!rec::exists(kNodeListFile)) return false;
  static const rec::Format a4("(A4)");
  rec::InFile in(kNodeListFile);
  AtomName name;
  for (;;) {
    // End of file before the "====" line is the fatal end-of-file failure.
    in.read(a4, {name});
    if (std::memcmp(name.data(), "====", 4) == 0) break;
    if (names.size() == kMaxNodeNames) {
      in.fail("reading the node atom names", "more than 100 names ahead of the \"====\" line");
    }
    names.push_back(name);
  }
  in.close();
  return true;
}

NodeList node_list_for(const names::Identifier& id, const rec::Echo& echo) {
  NodeList list{kNodeListFile, {}};
  if (!read_node_atom_names(list.names)) {
    echo.list({id.padded(), "  Error! Can not find the [PDB Nodes Atoms.inp] file."});
    rec::stop_error();
  }
  return list;
}

}  // namespace pdb
