// The contacts of an elastic network: which pairs of nodes a spring joins.
//
// Nodes i and j != i are in contact when their squared distance pair_r2 is
// strictly below cutoff2, the square of the cutoff as cutoff_squared forms
// it.  No pair is when cutoff2 is zero, negative or not a number, and a node
// with a coordinate that is not finite is in contact with none.
//
// The search (ContactSearch, on the shared cell grid) visits the pairs node
// by node; what a caller needs is collected over it: the contact list of
// find_contacts, or anything else through for_each_contact.
#pragma once

#include <cstdint>
#include <vector>

#include "common/Cell_Grid.hpp"
#include "network/Nodes.hpp"

namespace network {

// The square of a cutoff as the contact test uses it: c * c formed in
// 4-byte arithmetic, then widened.
inline double cutoff_squared(float cutoff) { return static_cast<double>(cutoff * cutoff); }

// The squared length of a difference vector, summed in this order.
inline double squared_length(double dx, double dy, double dz) {
  return (dy * dy + dx * dx) + dz * dz;
}

// The difference vector d = node i - node j in 8-byte reals, and its squared
// length.
inline double pair_r2(const NodeView& nodes, int32_t i, int32_t j, double (&d)[3]) {
  d[0] = nodes.x[i] - nodes.x[j];
  d[1] = nodes.y[i] - nodes.y[j];
  d[2] = nodes.z[i] - nodes.z[j];
  return squared_length(d[0], d[1], d[2]);
}
inline double pair_r2(const NodeView& nodes, int32_t i, int32_t j) {
  double d[3];
  return pair_r2(nodes, i, j, d);
}

// The contact list: node i (0-based) has the neighbours index[start[i]] ..
// index[start[i + 1] - 1], by increasing node index; every pair is listed
// from both ends, and a node is never its own neighbour.
struct Contacts {
  std::vector<int64_t> start;
  std::vector<int32_t> index;
  int32_t count(int32_t i) const { return static_cast<int32_t>(start[i + 1] - start[i]); }
};

// The pairs in contact among `nodes`, node by node.  Every pair in contact
// lies in the same or in neighbouring cells of the grid, so a node looks at
// the nodes of 27 cells.  The nodes must outlive the search, which may be
// used from several threads at once.
class ContactSearch {
 public:
  // Throws std::bad_alloc when the grid does not fit in memory.
  ContactSearch(NodeView nodes, double cutoff2);
  // Appends the neighbours of node i to `out`, by increasing index.
  void neighbours(int32_t i, std::vector<int32_t>& out) const;
  const NodeView& nodes() const { return nodes_; }
  // The nodes that can be in contact (0 when none can).
  int32_t placed() const { return none_ ? 0 : grid_.placed(); }

 private:
  NodeView nodes_;
  double cutoff2_;
  bool none_ = true;  // no pair can be in contact
  geometry::CellGrid grid_;
  // The coordinates in the grid's order, so that the candidates of a node
  // are read one after the other.
  std::vector<double> cx_, cy_, cz_;
};

// Calls visit(i, j) for every pair in contact, from both ends: i = 0, 1, ...,
// and for each i its neighbours j by increasing index (the order of
// Contacts).
template <class Visit>
void for_each_contact(NodeView nodes, double cutoff2, Visit&& visit) {
  const ContactSearch search(nodes, cutoff2);
  std::vector<int32_t> found;
  for (int32_t i = 0; i < nodes.size(); ++i) {
    found.clear();
    search.neighbours(i, found);
    for (const int32_t j : found) visit(i, j);
  }
}

// The contact list of `nodes`, searched on the worker threads (see
// threads::ordered_chunks); the same whatever their number.  Throws
// std::bad_alloc when the lists do not fit in memory.
void find_contacts(NodeView nodes, double cutoff2, Contacts& contacts);

// The connected pieces of the n nodes of a contact list (node i has the
// neighbours index[start[i]] .. index[start[i + 1] - 1]): every piece's nodes
// by increasing index, the pieces by their lowest node.  A node without
// contacts is a piece of its own.
std::vector<std::vector<int32_t>> connected_pieces(int32_t n, const std::vector<int64_t>& start,
                                                   const std::vector<int32_t>& index);

}  // namespace network
