// Colour values of the structure writers: the path length of every node,
// compressed logarithmically and scaled to 0..1.
#pragma once

#include <cstdint>
#include <vector>

#include "pathway/types.hpp"

namespace tp {

// The n colour values of the m pathway steps (step s, 1-based, is the n
// nodes' x, then y, then z at (s - 1) * 3n): the path length of node k sums
// its displacements from step 1, its position at step s minus that at step 1.
void bcolor(int32_t n, int32_t m, const Intermediates& steps, std::vector<float>& values);
// The same under a name that says what it does.
inline void colour_values(int32_t n, int32_t m, const Intermediates& steps,
                          std::vector<float>& values) {
  bcolor(n, m, steps, values);
}

}  // namespace tp
