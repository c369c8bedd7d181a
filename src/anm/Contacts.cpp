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
#include "common/Threads.hpp"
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
  // The coordinates in the grid's order, so that the candidates of a node
  // are read one after the other.
  const std::vector<int32_t>& order = grid.order();
  std::vector<double> cx(order.size()), cy(order.size()), cz(order.size());
  for (std::size_t q = 0; q < order.size(); ++q) {
    cx[q] = x[order[q]];
    cy[q] = y[order[q]];
    cz[q] = z[order[q]];
  }

  // Neighbour lists, node by node, in chunks of consecutive nodes on the
  // worker threads; the chunks join in node order.
  constexpr int32_t kChunkNodes = 1024;
  const std::size_t chunk_count = static_cast<std::size_t>((n + kChunkNodes - 1) / kChunkNodes);
  std::vector<std::vector<int32_t>> found(chunk_count);
  const double volume_guess = static_cast<double>(grid.placed()) * 32.0;
  contacts.index.reserve(static_cast<std::size_t>(std::min(volume_guess, 1e8)));
  rec::ordered_chunks(
      chunk_count,
      [&](std::size_t k, std::string&) {
        std::vector<int32_t>& index = found[k];
        const int32_t first_node = static_cast<int32_t>(k) * kChunkNodes;
        const int32_t last_node = std::min(n, first_node + kChunkNodes);
        for (int32_t i = first_node; i < last_node; ++i) {
          const auto first = index.end() - index.begin();
          const double xi = x[i], yi = y[i], zi = z[i];
          grid.for_each_candidate_run(i, [&](int64_t from, int64_t to) {
            for (auto q = static_cast<std::size_t>(from); q < static_cast<std::size_t>(to); ++q) {
              // pair_r2 of i and j, from the coordinates in cell order.
              const double dx = xi - cx[q], dy = yi - cy[q], dz = zi - cz[q];
              const int32_t j = order[q];
              if ((dy * dy + dx * dx) + dz * dz < cutoff2 && j != i) index.push_back(j);
            }
          });
          std::sort(index.begin() + first, index.end());
          // Until the join: the end of node i's list within the chunk.
          contacts.start[static_cast<std::size_t>(i) + 1] = static_cast<int64_t>(index.size());
        }
      },
      [&](std::size_t k, std::string&) {
        const int64_t offset = static_cast<int64_t>(contacts.index.size());
        const int32_t first_node = static_cast<int32_t>(k) * kChunkNodes;
        const int32_t last_node = std::min(n, first_node + kChunkNodes);
        for (int32_t i = first_node; i < last_node; ++i)
          contacts.start[static_cast<std::size_t>(i) + 1] += offset;
        contacts.index.insert(contacts.index.end(), found[k].begin(), found[k].end());
        std::vector<int32_t>().swap(found[k]);
        return true;
      });
}

}  // namespace anm
