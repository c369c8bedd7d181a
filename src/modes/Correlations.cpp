#include "modes/Correlations.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "common/Threads.hpp"

namespace modes {

namespace {

// Node by node, the components of every non-trivial mode scaled by
// 1 / sqrt(value): C(i, j) is the dot product of rows i and j.
class ScaledModes {
 public:
  explicit ScaledModes(const ModeSet& m) : n_(static_cast<std::size_t>(m.node_count)) {
    const auto d = static_cast<std::size_t>(m.per_node);
    const std::size_t size = n_ * d;
    const std::size_t first = static_cast<std::size_t>(m.zero_count);
    const std::size_t count = m.values.size() > first ? m.values.size() - first : 0;
    width_ = count * d;
    a_.resize(n_ * width_);
    for (std::size_t c = 0; c < count; ++c) {
      const double scale = 1.0 / std::sqrt(m.values[first + c]);
      const double* v = &m.vectors[(first + c) * size];
      for (std::size_t i = 0; i < n_; ++i)
        for (std::size_t k = 0; k < d; ++k) a_[i * width_ + c * d + k] = v[i * d + k] * scale;
    }
  }
  std::size_t nodes() const { return n_; }
  // Four sums, each over every fourth component, then joined in one order:
  // the same bits every time, and four chains of additions at once.
  double dot(std::size_t i, std::size_t j) const {
    const double* p = a_.data() + i * width_;  // a_ is empty without non-trivial modes
    const double* q = a_.data() + j * width_;
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    std::size_t k = 0;
    for (; k + 4 <= width_; k += 4)
      for (std::size_t l = 0; l < 4; ++l) s[l] += p[k + l] * q[k + l];
    for (; k < width_; ++k) s[k % 4] += p[k] * q[k];
    return (s[0] + s[1]) + (s[2] + s[3]);
  }

 private:
  std::size_t n_ = 0, width_ = 0;
  std::vector<double> a_;
};

}  // namespace

std::vector<double> cross_correlations(const ModeSet& m) {
  const ScaledModes a(m);
  const std::size_t n = a.nodes();
  std::vector<double> root(n);
  for (std::size_t i = 0; i < n; ++i) root[i] = std::sqrt(a.dot(i, i));
  std::vector<double> r(n * n);
  // Row i from its diagonal on, mirrored into column i: half the sums, the
  // matrix symmetric by construction.  Short chunks of rows taken in turn,
  // so that the threads share the longer first rows and the shorter last.
  constexpr std::size_t kRows = 16;
  threads::parallel_chunks((n + kRows - 1) / kRows, [&](std::size_t chunk) {
    for (std::size_t i = chunk * kRows; i < std::min(n, (chunk + 1) * kRows); ++i)
      for (std::size_t j = i; j < n; ++j) {
        const double norm = root[i] * root[j];
        r[i * n + j] = norm > 0.0 ? a.dot(i, j) / norm : 0.0;
      }
  });
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < i; ++j) r[i * n + j] = r[j * n + i];
  return r;
}

}  // namespace modes
