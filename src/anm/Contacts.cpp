// Contacts of an elastic network with the shared cell-linked grid.
//
// Every pair in contact lies in the same or in neighbouring cells, so each
// node looks at the nodes of 27 cells; its neighbours are then sorted by
// index, so that sums over them run in the order of the all-pairs loops.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "anm/anm.hpp"
#include "common/Cell_Grid.hpp"

namespace anm {

void find_contacts(const std::vector<double>& x, const std::vector<double>& y,
                   const std::vector<double>& z, double cutoff2, Contacts& contacts) {
  const int32_t n = static_cast<int32_t>(x.size());
  contacts.start.assign(static_cast<std::size_t>(n) + 1, 0);
  contacts.index.clear();
  // No pair passes r2 < cutoff2 when cutoff2 is zero, negative or NaN.
  if (n < 2 || !(cutoff2 > 0.0)) return;

  // Nodes with a coordinate that is not finite have r2 not a number or
  // infinite with every other node: never in contact, the grid leaves them
  // out.  The reach: r2 is formed in 8-byte reals, each difference, square
  // and sum rounded by at most 2^-53 of itself (cutoff2, a 4-byte square, is
  // at least 1.4e-45, far above where 8-byte squares lose precision), so a
  // pair with r2 < cutoff2 differs by less than sqrt(cutoff2) * (1 + 2^-50)
  // along every axis; 1e-12 covers that with room.
  rec::CellGrid grid;
  grid.build(n, x.data(), y.data(), z.data(), std::sqrt(cutoff2) * (1.0 + 1e-12));
  if (grid.placed() < 2) return;

  // Neighbour lists, node by node.
  const double volume_guess = static_cast<double>(grid.placed()) * 32.0;
  contacts.index.reserve(static_cast<std::size_t>(std::min(volume_guess, 1e8)));
  for (int32_t i = 0; i < n; ++i) {
    const auto first = contacts.index.end() - contacts.index.begin();
    grid.for_each_candidate(i, [&](int32_t j) {
      if (j != i && pair_r2(x, y, z, i, j) < cutoff2) contacts.index.push_back(j);
    });
    std::sort(contacts.index.begin() + first, contacts.index.end());
    contacts.start[i + 1] = static_cast<int64_t>(contacts.index.size());
  }
}

}  // namespace anm
