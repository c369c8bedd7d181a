#include "pathway/B-Color.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/Threads.hpp"

namespace tp {

void bcolor(int32_t n, int32_t m, const Intermediates& steps, std::vector<float>& values) {
  const std::size_t nn = static_cast<std::size_t>(n);
  values.assign(nn, 0.0f);
  // Path length of every node, summed in step order; ranges of nodes on the
  // worker threads.
  constexpr std::size_t kNodes = 256;
  threads::parallel_chunks((nn + kNodes - 1) / kNodes, [&](std::size_t c) {
    const std::size_t first = c * kNodes, last = std::min(nn, first + kNodes);
    for (std::size_t s = 0; s < static_cast<std::size_t>(m); ++s)
      for (std::size_t k = first; k < last; ++k) {
        const std::array<float, 3> d = step_displacement(steps.data(), nn, s, k);
        values[k] += std::sqrt((d[1] * d[1] + d[0] * d[0]) + d[2] * d[2]);
      }
  });
  auto scale = [&] {
    float top = 0.0f;
    for (float v : values)
      if (v > top) top = v;
    if (top > 1.0e-12f)
      for (float& v : values) v = v / top;
  };
  scale();
  // The 4-byte logarithm is the 8-byte one rounded, so it does not depend on
  // the C library's logf.
  for (float& v : values) v = static_cast<float>(std::log(static_cast<double>(10.0f * v + 1.0f)));
  scale();
}

}  // namespace tp
