// The terms of an isotropic (Gaussian) elastic network: its Kirchhoff
// matrix, the connectivity of the contacts (network/Contacts.hpp) weighted
// by the springs, the one definition that the GNM solver and its checks
// compute, operation for operation.
//
// A pair (i, j) in contact has the spring k_ij = spring_constant(gamma,
// w(i), w(j)) of network/Springs.hpp (k_ij and k_ji can differ in the last
// bit: row i takes k_ij).  The off-diagonal element (i, j) is 0.0 - k_ij;
// the diagonal element of node i sums the k_ij of its neighbours in
// increasing neighbour order from +0.0.  With the uniform weights of 1 and
// gamma 1 the matrix is the contact count on the diagonal and -1 for every
// contact.
#pragma once

#include <cstdint>

#include "network/Nodes.hpp"
#include "network/Springs.hpp"

namespace network {

// The off-diagonal element (i, j) of the Kirchhoff matrix; the view has weights.
inline double kirchhoff_pair(const NodeView& nodes, double gamma, int32_t i, int32_t j) {
  return 0.0 - spring_constant(gamma, nodes.w[i], nodes.w[j]);
}

// The diagonal element of node i, whose neighbours are first .. last - 1 by
// increasing index: their springs summed in that order.
inline double kirchhoff_diagonal(const NodeView& nodes, double gamma, int32_t i,
                                 const int32_t* first, const int32_t* last) {
  double sum = 0.0;
  for (const int32_t* p = first; p != last; ++p)
    sum += spring_constant(gamma, nodes.w[i], nodes.w[*p]);
  return sum;
}

}  // namespace network
