// Common range: the index cells that lie inside both structures' ranges.
#pragma once

#include <cstdint>

#include "pathway/types.hpp"

namespace tp {

RangeBlock range_block(const pdb::Range& r);
pdb::Range block_range(const RangeBlock& b);

// Fills `common_range` (the larger low and the smaller high of each index)
// and `common_capacity` (the larger node count), and writes the console
// report of the common range.
void commonrange(const RangeBlock& first, const RangeBlock& second, RangeBlock& common_range,
                 int32_t first_node_count, int32_t second_node_count, int32_t& common_capacity);

}  // namespace tp
