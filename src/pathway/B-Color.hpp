// Colour values of the structure writers: the path length of every node,
// compressed logarithmically and scaled to 0..1.
#pragma once

#include <cstdint>
#include <vector>

namespace tp {

// dx, dy, dz hold the displacement of node k at step s at (s - 1) * n + k - 1
// (n nodes, m steps); `values` receives the n colour values.
void bcolor(int32_t n, int32_t m, const std::vector<float>& dx, const std::vector<float>& dy,
            const std::vector<float>& dz, std::vector<float>& values);

}  // namespace tp
