// Common range: the index cells that lie inside both structures' ranges.
#pragma once

#include <array>
#include <cstdint>

#include "pdb/pdb.hpp"

namespace tp {

// A range held as a 4 x 2 block, lows first: model_low, chain_low,
// residue_low, atom_low, then model_high, chain_high, residue_high, atom_high.
using RangeBlock = std::array<int32_t, 8>;

RangeBlock range_block(const pdb::Range& r);
pdb::Range block_range(const RangeBlock& b);

// Fills `common_range` (the larger low and the smaller high of each index)
// and `common_capacity` (the larger node count), and writes the console
// report of the common range.
void commonrange(const RangeBlock& first, const RangeBlock& second, RangeBlock& common_range,
                 int32_t first_node_count, int32_t second_node_count, int32_t& common_capacity);

}  // namespace tp
