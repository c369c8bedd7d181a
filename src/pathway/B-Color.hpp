// Colour values of the structure writers: the path length of every node,
// compressed logarithmically and scaled to 0..1.
#pragma once

#include <cstdint>
#include <vector>

#include "pathway/types.hpp"

namespace tp {

// dx, dy, dz hold the displacement of node k at step s at (s - 1) * n + k - 1
// (n nodes, m steps); `values` receives the n colour values.
void bcolor(int32_t n, int32_t m, const std::vector<float>& dx, const std::vector<float>& dy,
            const std::vector<float>& dz, std::vector<float>& values);

// The same from the m pathway steps themselves (step s, 1-based, is the n
// nodes' x, then y, then z at (s - 1) * 3n): the displacement of node k at
// step s is its position at step s minus that at step 1.
void bcolor(int32_t n, int32_t m, const Intermediates& steps, std::vector<float>& values);

}  // namespace tp
