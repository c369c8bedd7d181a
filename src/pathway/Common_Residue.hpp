// Common nodes: the node atoms that both structures hold at the same place in
// the same kind of residue with the same residue name.
#pragma once

#include <cstdint>
#include <vector>

#include "pathway/Common_Range.hpp"
#include "pdb/pdb.hpp"

namespace tp {

// Model, chain, residue and atom slot of every common node; common node j is
// element j - 1.
using CommonNodes = std::vector<pdb::NodeSite>;

// A coordinate set of n nodes: the n x values, then the n y values, then the
// n z values.
using CoordSet = std::vector<float>;

// Walks `common_range` (model outermost, atom slot innermost) and lists every
// node atom of a common site in `common_nodes`; writes the count line.  The
// node names come from "PDB Nodes Atoms.inp"; without that file the run
// stops with its message.
void commonresidue(const RangeBlock& first, const RangeBlock& second,
                   const RangeBlock& common_range, const pdb::Grid<int32_t>& first_class,
                   const pdb::Grid<int32_t>& second_class,
                   const pdb::Grid<pdb::ResidueName>& first_residue,
                   const pdb::Grid<pdb::ResidueName>& second_residue,
                   const pdb::Grid<pdb::AtomName>& first_atom, int32_t& common_count,
                   CommonNodes& common_nodes);

// The coordinates of the common nodes in one structure.
void common_coordinates(const CommonNodes& common_nodes, int32_t common_count,
                        const pdb::Grid<float>& coord_x, const pdb::Grid<float>& coord_y,
                        const pdb::Grid<float>& coord_z, CoordSet& nodes);

}  // namespace tp
