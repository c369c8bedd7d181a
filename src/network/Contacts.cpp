// The contact search on the shared cell-linked grid, and the contact list
// collected over it on the worker threads.
#include "network/Contacts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/Threads.hpp"

namespace network {

ContactSearch::ContactSearch(NodeView nodes, double cutoff2) : nodes_(nodes), cutoff2_(cutoff2) {
  const int32_t n = nodes.size();
  // No pair passes r2 < cutoff2 when cutoff2 is zero, negative or NaN.
  if (n < 2 || !(cutoff2 > 0.0)) return;

  // Nodes with a coordinate that is not finite have r2 not a number or
  // infinite with every other node: never in contact, the grid leaves them
  // out.  The reach: r2 is formed in 8-byte reals, each difference, square
  // and sum rounded by at most 2^-53 of itself (cutoff2, a 4-byte square, is
  // at least 1.4e-45, far above where 8-byte squares lose precision), so a
  // pair with r2 < cutoff2 differs by less than sqrt(cutoff2) * (1 + 2^-50)
  // along every axis; 1e-12 covers that with room.
  grid_.build(n, nodes.x, nodes.y, nodes.z, std::sqrt(cutoff2) * (1.0 + 1e-12));
  if (grid_.placed() < 2) return;
  none_ = false;
  const std::vector<int32_t>& order = grid_.order();
  cx_.resize(order.size());
  cy_.resize(order.size());
  cz_.resize(order.size());
  for (std::size_t q = 0; q < order.size(); ++q) {
    cx_[q] = nodes.x[order[q]];
    cy_[q] = nodes.y[order[q]];
    cz_[q] = nodes.z[order[q]];
  }
}

void ContactSearch::neighbours(int32_t i, std::vector<int32_t>& out) const {
  if (none_) return;
  const auto first = out.end() - out.begin();
  // Locals the loop keeps in registers: the list it appends to might
  // otherwise, for all the compiler knows, move the search's own lists.
  const int32_t* const order = grid_.order().data();
  const double *const cx = cx_.data(), *const cy = cy_.data(), *const cz = cz_.data();
  const double cutoff2 = cutoff2_;
  const double xi = nodes_.x[i], yi = nodes_.y[i], zi = nodes_.z[i];
  grid_.for_each_candidate_run(i, [&](int64_t from, int64_t to) {
    for (auto q = static_cast<std::size_t>(from); q < static_cast<std::size_t>(to); ++q) {
      // pair_r2 of i and j, from the coordinates in cell order.
      const int32_t j = order[q];
      if (squared_length(xi - cx[q], yi - cy[q], zi - cz[q]) < cutoff2 && j != i) out.push_back(j);
    }
  });
  std::sort(out.begin() + first, out.end());
}

void find_contacts(NodeView nodes, double cutoff2, Contacts& contacts) {
  const int32_t n = nodes.size();
  contacts.start.assign(static_cast<std::size_t>(n) + 1, 0);
  contacts.index.clear();
  const ContactSearch search(nodes, cutoff2);
  if (search.placed() < 2) return;

  // Neighbour lists, node by node, in chunks of consecutive nodes on the
  // worker threads; the chunks join in node order.
  constexpr int32_t kChunkNodes = 1024;
  const std::size_t chunk_count = static_cast<std::size_t>((n + kChunkNodes - 1) / kChunkNodes);
  std::vector<std::vector<int32_t>> found(chunk_count);
  const double volume_guess = static_cast<double>(search.placed()) * 32.0;
  contacts.index.reserve(static_cast<std::size_t>(std::min(volume_guess, 1e8)));
  threads::ordered_chunks(
      chunk_count,
      [&](std::size_t k, std::string&) {
        std::vector<int32_t>& index = found[k];
        const int32_t first_node = static_cast<int32_t>(k) * kChunkNodes;
        const int32_t last_node = std::min(n, first_node + kChunkNodes);
        for (int32_t i = first_node; i < last_node; ++i) {
          search.neighbours(i, index);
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

std::vector<std::vector<int32_t>> connected_pieces(int32_t n, const std::vector<int64_t>& start,
                                                   const std::vector<int32_t>& index) {
  std::vector<std::vector<int32_t>> pieces;
  std::vector<bool> seen(static_cast<std::size_t>(n), false);
  for (int32_t s = 0; s < n; ++s) {
    if (seen[static_cast<std::size_t>(s)]) continue;
    std::vector<int32_t> piece{s};
    seen[static_cast<std::size_t>(s)] = true;
    for (std::size_t q = 0; q < piece.size(); ++q)
      for (int64_t p = start[piece[q]]; p < start[piece[q] + 1]; ++p) {
        const int32_t j = index[static_cast<std::size_t>(p)];
        if (!seen[static_cast<std::size_t>(j)]) {
          seen[static_cast<std::size_t>(j)] = true;
          piece.push_back(j);
        }
      }
    std::sort(piece.begin(), piece.end());
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

}  // namespace network
