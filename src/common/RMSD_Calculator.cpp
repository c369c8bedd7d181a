/*
 * Measures how far two equally ordered coordinate sets lie apart, in one single-precision pass.
 */
#include "common/RMSD_Calculator.hpp"

#include <cmath>

namespace geometry {

float rmsd(int32_t n, const float* a, const float* b) {
  if (n <= 0) return 0.0f;  // no nodes: no deviation (never 0/0)
  float sum = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t k = 0; k < 3; ++k) {
      // With n = 4, y of node 2 is element 6.
      const float d = a[k * n + i] - b[k * n + i];
      sum += d * d;
    }
  }
  return std::sqrt(sum / static_cast<float>(n));
}

}  // namespace geometry
