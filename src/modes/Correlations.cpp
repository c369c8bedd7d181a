#include "modes/Correlations.hpp"

#include <algorithm>
#include <cmath>

#include "common/Threads.hpp"

namespace modes {

std::vector<double> cross_correlations(const ModeSet& m) {
  const auto n = static_cast<std::size_t>(m.node_count);
  const auto d = static_cast<std::size_t>(m.per_node);
  const std::size_t size = n * d;
  const std::size_t first = static_cast<std::size_t>(m.zero_count);
  const std::size_t count = m.values.size() > first ? m.values.size() - first : 0;
  // Node by node, the components of every mode scaled by 1 / sqrt(value):
  // C(i, j) is the dot product of rows i and j, the same sum both ways.
  const std::size_t width = count * d;
  std::vector<double> a(n * width);
  for (std::size_t c = 0; c < count; ++c) {
    const double scale = 1.0 / std::sqrt(m.values[first + c]);
    const double* v = &m.vectors[(first + c) * size];
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t k = 0; k < d; ++k) a[i * width + c * d + k] = v[i * d + k] * scale;
  }
  auto dot = [&](std::size_t i, std::size_t j) {
    const double* p = a.data() + i * width;  // `a` is empty without non-trivial modes
    const double* q = a.data() + j * width;
    double s = 0.0;
    for (std::size_t k = 0; k < width; ++k) s += p[k] * q[k];
    return s;
  };
  std::vector<double> root(n);
  for (std::size_t i = 0; i < n; ++i) root[i] = std::sqrt(dot(i, i));
  std::vector<double> r(n * n);
  constexpr std::size_t kRows = 64;
  threads::parallel_chunks((n + kRows - 1) / kRows, [&](std::size_t chunk) {
    for (std::size_t i = chunk * kRows; i < std::min(n, (chunk + 1) * kRows); ++i)
      for (std::size_t j = 0; j < n; ++j) {
        const double norm = root[i] * root[j];
        r[i * n + j] = norm > 0.0 ? dot(i, j) / norm : 0.0;
      }
  });
  return r;
}

}  // namespace modes
