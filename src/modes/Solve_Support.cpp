/*
 * Checks a network before it is solved and assembles the modes afterwards. After a Lanczos pass,
 * sort_pass splits the result at the zero limit and says whether a larger pass is needed; finish
 * then orders both lists, normalises the vectors in place and copies them into one flat ModeSet.
 * The caller's lists are modified on the way, so they are not to be reused as they were.
 */
#include "modes/Solve_Support.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace modes {

void check_network(const std::vector<double>& x, const std::vector<double>& y,
                   const std::vector<double>& z, const std::vector<int64_t>& start,
                   const std::vector<int32_t>& index, const std::vector<double>& w,
                   int32_t nontrivial, int coordinates) {
  const std::size_t n = x.size();
  if (y.size() != n || z.size() != n || w.size() != n || start.size() != n + 1)
    throw std::invalid_argument("modes: coordinate, weight and contact lists differ in size");
  if (n == 0) throw std::invalid_argument("modes: the network has no nodes");
  // The product is taken in 64 bits, so it cannot wrap before the comparison. With 3 coordinates
  // the largest accepted n is 357913941.
  if (coordinates * static_cast<int64_t>(n) > std::numeric_limits<int>::max() / 2)
    throw std::invalid_argument("modes: " + text(static_cast<int64_t>(n)) + " nodes are too many");
  if (nontrivial < 0)
    throw std::invalid_argument("modes: a negative number of modes (" + text(nontrivial) + ")");
  if (start[0] != 0 || start[n] != static_cast<int64_t>(index.size()))
    throw std::invalid_argument("modes: the contact list does not match its starts");
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !std::isfinite(z[i]) ||
        !std::isfinite(w[i]))
      throw std::invalid_argument("modes: node " + text(static_cast<int64_t>(i) + 1) +
                                  " has a value that is not a finite number");
    if (start[i + 1] < start[i])
      throw std::invalid_argument("modes: the contact starts decrease at node " +
                                  text(static_cast<int64_t>(i) + 1));
    for (int64_t p = start[i]; p < start[i + 1]; ++p) {
      const int32_t j = index[static_cast<std::size_t>(p)];
      if (j < 0 || static_cast<std::size_t>(j) >= n || static_cast<std::size_t>(j) == i ||
          (p > start[i] && index[static_cast<std::size_t>(p - 1)] >= j))
        throw std::invalid_argument("modes: the neighbours of node " +
                                    text(static_cast<int64_t>(i) + 1) +
                                    " are not distinct other nodes in increasing order");
    }
  }
}

void fix_sign(double* v, Eigen::Index size) {
  Eigen::Index best = 0;
  for (Eigen::Index r = 1; r < size; ++r)
    if (std::fabs(v[r]) > std::fabs(v[best])) best = r;
  // Only a strictly larger magnitude moves best, so ties keep the first: (1, -3, 3) picks -3 and
  // becomes (-1, 3, -3). Subtracting from 0.0 rather than negating keeps zero components from
  // turning into -0.0.
  if (v[best] < 0.0)
    for (Eigen::Index r = 0; r < size; ++r) v[r] = 0.0 - v[r];
}

ModeSet finish(std::vector<Mode>& zero, std::vector<Mode>& nonzero, int32_t nodes,
               int32_t per_node, int32_t nontrivial, bool zero_in_order) {
  auto by_value = [](const Mode& a, const Mode& b) { return a.value < b.value; };
  if (!zero_in_order) std::stable_sort(zero.begin(), zero.end(), by_value);
  std::stable_sort(nonzero.begin(), nonzero.end(), by_value);
  // The cut must follow the sort, so that the lowest modes are the ones kept.
  if (nonzero.size() > static_cast<std::size_t>(nontrivial)) nonzero.resize(nontrivial);
  ModeSet set;
  set.node_count = nodes;
  set.per_node = per_node;
  set.zero_count = static_cast<int32_t>(zero.size());
  const auto size = static_cast<std::size_t>(per_node) * static_cast<std::size_t>(nodes);
  set.values.reserve(zero.size() + nonzero.size());
  set.vectors.reserve((zero.size() + nonzero.size()) * size);
  for (auto* list : {&zero, &nonzero})
    for (Mode& m : *list) {
      m.vector.normalize();
      fix_sign(m.vector.data(), m.vector.size());
      set.values.push_back(m.value);
      // Reads exactly per_node * nodes values, so every mode's vector must have at least that
      // length.
      set.vectors.insert(set.vectors.end(), m.vector.data(), m.vector.data() + size);
    }
  return set;
}

Eigen::Index sort_pass(std::vector<Mode> pass, double zero_limit, int32_t nontrivial,
                       Eigen::Index wanted, Eigen::Index rank, std::vector<Mode>& zero,
                       std::vector<Mode>& nonzero) {
  std::vector<Mode> floppy;
  nonzero.clear();
  for (Mode& m : pass) (m.value < zero_limit ? floppy : nonzero).push_back(std::move(m));
  // Floppy motions join zero only on the last pass; otherwise they are dropped here, since the
  // larger pass finds them again and they would be listed twice. With nontrivial = 10 and a pass
  // of 10 modes, 3 of them floppy, 7 remain and the next pass asks for 13, or for rank if that is
  // smaller.
  if (floppy.empty() || static_cast<Eigen::Index>(nonzero.size()) >= nontrivial || wanted == rank) {
    for (Mode& m : floppy) zero.push_back(std::move(m));
    return 0;
  }
  return std::min<Eigen::Index>(rank, nontrivial + static_cast<Eigen::Index>(floppy.size()));
}

}  // namespace modes
