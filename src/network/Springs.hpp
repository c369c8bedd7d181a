// The springs of an anisotropic elastic network and the 3 by 3 blocks of its
// Hessian: the one definition that the Hessian file and the modes solver
// both compute, operation for operation.
//
// The spring of a pair (i, j) in contact, d = node i - node j, r2 its
// squared length (pair_r2): k_ij = gamma * w(i) * w(j) rounded to a 4-byte
// real (k_ij and k_ji can differ in the last bit: the pair's block in row i
// takes k_ij), and the terms t_ab = ((d_a * k_ij) * d_b) / r2.  The
// off-diagonal block (i, j) is 0.0 - t; the diagonal block of node i sums the
// terms of its neighbours in increasing neighbour order from +0.0.  Products
// with the Hessian may form a pair's share as (k_ij / r2) d (d'x) instead
// (Spring::stiffness), which rounds differently from the blocks.
#pragma once

#include <cstdint>

#include "network/Contacts.hpp"
#include "network/Nodes.hpp"

namespace network {

// The spring constant of a pair: gamma * w(i) * w(j) rounded to a 4-byte real.
inline double spring_constant(double gamma, double wi, double wj) {
  return static_cast<double>(static_cast<float>((gamma * wi) * wj));
}

struct Spring {
  double d[3];  // node i - node j
  double r2;    // pair_r2 of i and j
  double k;     // k_ij

  // Element (a, b) of the pair's terms.
  double term(int a, int b) const { return ((d[a] * k) * d[b]) / r2; }
  // k_ij / r2, the factor of the pair's share (k_ij / r2) d (d'x) of a product.
  double stiffness() const { return k / r2; }
};

// The spring of the pair (i, j); the view has weights.
inline Spring spring(const NodeView& nodes, double gamma, int32_t i, int32_t j) {
  Spring s;
  s.r2 = pair_r2(nodes, i, j, s.d);
  s.k = spring_constant(gamma, nodes.w[i], nodes.w[j]);
  return s;
}

// The off-diagonal block (i, j): 0.0 - t_ab.
inline void pair_block(const NodeView& nodes, double gamma, int32_t i, int32_t j,
                       double (&block)[3][3]) {
  const Spring s = spring(nodes, gamma, i, j);
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) block[a][b] = 0.0 - s.term(a, b);
}

// The diagonal block of node i, whose neighbours are first .. last - 1 by
// increasing index: their terms summed in that order.
inline void diagonal_block(const NodeView& nodes, double gamma, int32_t i, const int32_t* first,
                           const int32_t* last, double (&block)[3][3]) {
  for (auto& row : block)
    for (double& e : row) e = 0.0;
  for (const int32_t* p = first; p != last; ++p) {
    const Spring s = spring(nodes, gamma, i, *p);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) block[a][b] += s.term(a, b);
  }
}

}  // namespace network
