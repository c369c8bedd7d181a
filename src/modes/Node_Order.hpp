// The nodes of a large network put in spatial order for the modes solver:
// the nodes of 15 A cells one cell after the other, so that the neighbours a
// Hessian product reads for a node lie close together in memory (in the
// user's order, random in space at worst, nearly every neighbour is a cache
// miss).  The solver works on the reordered network; its modes are put
// back in the user's order.
#pragma once

#include <cstdint>
#include <vector>

#include "modes/ANM_Modes.hpp"

namespace modes {

// Networks of at least this many nodes are solved in spatial order by
// default (SolveOptions::spatial_order_nodes; below it the products stay in
// cache, whatever the order).
inline constexpr int64_t kSpatialOrderNodes = 10000;
// The width of the cells.
inline constexpr double kSpatialCell = 15.0;

// A network in spatial order: its node i is node old[i] of the user's, with
// the coordinates, weights and contact lists (as network_modes takes them,
// indices in the new order, increasing) that go with it.
struct NodeOrder {
  std::vector<int32_t> old;
  std::vector<double> x, y, z, w;
  std::vector<int64_t> start;
  std::vector<int32_t> index;
};

// The network of the nodes (checked as network_modes checks them) in
// spatial order: cells by increasing z, then y, then x, the nodes of a
// cell in the user's order.  Throws std::invalid_argument, naming the
// user's nodes, for two nodes in contact at one position and for a contact
// listed from one end only.
NodeOrder spatial_order(const std::vector<double>& x, const std::vector<double>& y,
                        const std::vector<double>& z, const std::vector<int64_t>& start,
                        const std::vector<int32_t>& index, const std::vector<double>& w);

// Puts the rows of every vector of a solution of the reordered network back
// in the user's order.
void restore_order(const NodeOrder& order, ModeSet& set);

}  // namespace modes
