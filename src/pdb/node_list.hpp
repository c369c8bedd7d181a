// The node atom list of the programs, "PDB Nodes Atoms.inp": the atom names
// that are nodes, read by the callers of the structure library and handed to
// its node part (the library reads no parameter file itself).
#pragma once

#include <vector>

#include "common/Echo.hpp"
#include "common/Identifier.hpp"
#include "pdb/pdb.hpp"

namespace pdb {

inline constexpr const char* kNodeListFile = "PDB Nodes Atoms.inp";

// Reads the names of "PDB Nodes Atoms.inp" (up to the "====" line).  False
// when the file does not exist; a list without its terminator or with more
// than 100 names is a fatal read failure.
bool read_node_atom_names(std::vector<AtomName>& names);

// The list for the load of the structure `id`: when the file does not exist,
// the console line "ID  Error! Can not find the [PDB Nodes Atoms.inp]
// file." (copied to the log of `echo`), then the error stop.
NodeList node_list_for(const names::Identifier& id, const rec::Echo& echo);

}  // namespace pdb
