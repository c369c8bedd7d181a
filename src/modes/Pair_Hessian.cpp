// The pair Hessian: its assembly from the springs of the network layer, and
// its products, by pairs or by rows on threads.
#include "modes/Pair_Hessian.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "common/Threads.hpp"
#include "network/Springs.hpp"

namespace modes {

std::string one_sided_contact(int32_t i, int32_t j) {
  return "modes: the contact list of node " + std::to_string(i + 1) + " names node " +
         std::to_string(j + 1) + ", whose list misses it";
}

std::string coincident_contact(int32_t i, int32_t j) {
  return "modes: the nodes " + std::to_string(std::min(i, j) + 1) + " and " +
         std::to_string(std::max(i, j) + 1) + " in contact lie at one position";
}

void PairHessian::multiply_rows(const double* x, double* y, int32_t first, int32_t last) const {
  for (int32_t i = first; i < last; ++i) {
    const double* pi = &p[3 * static_cast<std::size_t>(i)];
    const double* xi = x + 3 * static_cast<std::size_t>(i);
    double s0 = 0.0, s1 = 0.0, s2 = 0.0;
    const double wi = weight[static_cast<std::size_t>(i)];
    for (int64_t e = start[i]; e < start[i + 1]; ++e) {
      const std::size_t k = static_cast<std::size_t>(index[e]), j = 3 * k;
      const double d0 = pi[0] - p[j], d1 = pi[1] - p[j + 1], d2 = pi[2] - p[j + 2];
      // k_ij / r2 as pair_hessian forms it, from the nodes: a pass over the
      // rows streams the neighbour indices alone.
      const double stiffness =
          network::spring_constant(gamma, wi, weight[k]) / network::squared_length(d0, d1, d2);
      const double t = stiffness * ((d0 * (xi[0] - x[j]) + d1 * (xi[1] - x[j + 1])) +
                                    d2 * (xi[2] - x[j + 2]));
      s0 += t * d0;
      s1 += t * d1;
      s2 += t * d2;
    }
    y[3 * i] = s0;
    y[3 * i + 1] = s1;
    y[3 * i + 2] = s2;
  }
}

void PairHessian::multiply_pairs(const double* x, double* y) const {
  std::fill(y, y + 3 * static_cast<std::size_t>(n), 0.0);
  for (int32_t i = 0; i < n; ++i) {
    const double* pi = &p[3 * static_cast<std::size_t>(i)];
    const double* xi = x + 3 * static_cast<std::size_t>(i);
    double* yi = y + 3 * static_cast<std::size_t>(i);
    double s0 = yi[0], s1 = yi[1], s2 = yi[2];
    for (int64_t e = upper_start[i]; e < upper_start[i + 1]; ++e) {
      const std::size_t j = 3 * static_cast<std::size_t>(upper_index[e]);
      const double d0 = pi[0] - p[j], d1 = pi[1] - p[j + 1], d2 = pi[2] - p[j + 2];
      const double dot =
          (d0 * (xi[0] - x[j]) + d1 * (xi[1] - x[j + 1])) + d2 * (xi[2] - x[j + 2]);
      const double t = upper_s[2 * e] * dot;
      s0 += t * d0;
      s1 += t * d1;
      s2 += t * d2;
      const double u = upper_s[2 * e + 1] * dot;
      y[j] -= u * d0;
      y[j + 1] -= u * d1;
      y[j + 2] -= u * d2;
    }
    yi[0] = s0;
    yi[1] = s1;
    yi[2] = s2;
  }
}

void shared_rows(int32_t n, int threads,
                 const std::function<void(int32_t first, int32_t last)>& rows) {
  // A few ranges of rows for every thread, taken in turn: a thread that
  // wakes late or is held up leaves its share to the others.
  const auto ranges = static_cast<int64_t>(kRangesPerThread) * threads;
  auto row = [&](std::size_t k) {
    return static_cast<int32_t>(n * static_cast<int64_t>(k) / ranges);
  };
  threads::parallel_chunks(
      static_cast<std::size_t>(ranges), [&](std::size_t k) { rows(row(k), row(k + 1)); }, threads);
}

void PairHessian::multiply(const double* x, double* y) const {
  if (row_threads > 1) {
    shared_rows(n, row_threads, [&](int32_t first, int32_t last) { multiply_rows(x, y, first, last); });
    return;
  }
  if (!upper_start.empty()) return multiply_pairs(x, y);
  multiply_rows(x, y, 0, n);
}

void PairHessian::share(int threads, SolveOptions::Products form) {
  using Products = SolveOptions::Products;
  const int shared = row_threads_for(threads, start[n]);
  if (form == Products::rows || (form == Products::automatic && shared > 0)) {
    row_threads = form == Products::rows ? std::max(threads, 1) : shared;
    // The rows form k_ij / r2 themselves.
    s = std::vector<double>();
    return;
  }
  upper_start.assign(static_cast<std::size_t>(n) + 1, 0);
  upper_index.clear();
  upper_s.clear();
  upper_index.reserve(static_cast<std::size_t>(start[n] / 2));
  upper_s.reserve(static_cast<std::size_t>(start[n]));
  // The entry of pair (j, i) in row j, i < j: row j's neighbours below j
  // come first, in the increasing order in which the rows i meet them.
  std::vector<int64_t> mirror(start, start + n);
  for (int32_t i = 0; i < n; ++i) {
    for (int64_t e = start[i]; e < start[i + 1]; ++e) {
      const int32_t j = index[e];
      if (j < i) continue;
      const int64_t back = mirror[static_cast<std::size_t>(j)]++;
      if (back >= start[j + 1] || index[back] != i)
        throw std::invalid_argument(one_sided_contact(i, j));
      upper_index.push_back(j);
      upper_s.push_back(s[static_cast<std::size_t>(e)]);
      upper_s.push_back(s[static_cast<std::size_t>(back)]);
    }
    upper_start[static_cast<std::size_t>(i) + 1] = static_cast<int64_t>(upper_index.size());
  }
}

PairHessian pair_hessian(const network::NodeView& nodes, const std::vector<int64_t>& start,
                         const std::vector<int32_t>& index, double gamma) {
  PairHessian h;
  h.n = nodes.size();
  h.start = start.data();
  h.index = index.data();
  h.gamma = gamma;
  h.weight.assign(nodes.w, nodes.w + nodes.size());
  const auto n = static_cast<std::size_t>(h.n);
  h.p.resize(3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    h.p[3 * i] = nodes.x[i];
    h.p[3 * i + 1] = nodes.y[i];
    h.p[3 * i + 2] = nodes.z[i];
  }
  h.s.resize(index.size());
  h.diagonal.assign(3 * n, 0.0);
  bool finite = true;
  for (int32_t i = 0; i < h.n; ++i) {
    // Block Gershgorin: the blocks of a pair and its share of the diagonal
    // block have the norm |k_ij| each.
    double row_bound = 0.0;
    for (int64_t e = start[i]; e < start[i + 1]; ++e) {
      const int32_t j = index[static_cast<std::size_t>(e)];
      const network::Spring spring = network::spring(nodes, gamma, i, j);
      if (spring.r2 == 0.0)
        throw std::invalid_argument(coincident_contact(i, j));
      // The diagonal elements as network::diagonal_block sums them.
      for (int a = 0; a < 3; ++a) {
        h.diagonal[3 * static_cast<std::size_t>(i) + a] += spring.term(a, a);
        for (int b = 0; b < 3; ++b) finite = finite && std::isfinite(spring.term(a, b));
      }
      h.s[static_cast<std::size_t>(e)] = spring.stiffness();
      row_bound += 2.0 * std::fabs(spring.k);
    }
    h.bound = std::max(h.bound, row_bound);
  }
  for (const double v : h.diagonal) finite = finite && std::isfinite(v);
  for (const double v : h.s) finite = finite && std::isfinite(v);
  if (!finite) throw std::invalid_argument("modes: a Hessian element is not finite");
  return h;
}

}  // namespace modes
