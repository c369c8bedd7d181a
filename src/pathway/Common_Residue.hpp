// Common nodes: the node atoms that both structures hold at the same place in
// the same kind of residue with the same residue name.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pathway/types.hpp"

namespace tp {

// The node atom names of "PDB Nodes Atoms.inp"; without that file the run
// stops with its message.
std::vector<pdb::AtomName> common_node_names();

// Walks `common_range` (model outermost, atom slot innermost) and lists in
// `common_nodes` every node atom of `first` at a site where both structures
// hold an atom of the same residue class and residue name; writes the count
// line.  The node names come from "PDB Nodes Atoms.inp"; without that file
// the run stops with its message.
void commonresidue(const Structure& first, const Structure& second,
                   const RangeBlock& common_range, CommonNodes& common_nodes);

// The console lines of the count of common nodes.
void report_common_count(int32_t common_count);

// The rule of one pair of models: appends to `common_nodes`, in walk order
// (chain, then residue, then atom slot, each ascending, within the chain,
// residue and atom bounds of `common_range`), the site of every atom of model
// `first_model` of `first` named in `names` where model `second_model` of
// `second` holds an atom of the same residue class and residue name.  The
// sites carry `first_model`.  The bounds must lie inside both structures'
// ranges, and each model inside its structure's.
void common_model_nodes(const Structure& first, int32_t first_model, const Structure& second,
                        int32_t second_model, const RangeBlock& common_range,
                        const std::vector<pdb::AtomName>& names, CommonNodes& common_nodes);

// Tells on the error stream when the common nodes come from more than one
// model: the models that both files hold move together as one structure.
void warn_pooled_models(std::string_view first_id, std::string_view second_id,
                        const CommonNodes& common_nodes);

// The coordinates of the common nodes in structure `s`.
void common_coordinates(const CommonNodes& common_nodes, const Structure& s, CoordSet& nodes);

}  // namespace tp
