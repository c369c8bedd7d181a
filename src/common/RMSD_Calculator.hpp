// Root mean square deviation of two coordinate sets.
#pragma once

#include <cstdint>

namespace geometry {

// RMSD of two coordinate sets of n nodes (n x values, then n y values, then n
// z values), compared as they stand: no centring and no superposition.  Each
// squared difference is added to the sum on its own, node by node, x then y
// then z within a node.  Zero for n <= 0.
float rmsd(int32_t n, const float* a, const float* b);

}  // namespace geometry
