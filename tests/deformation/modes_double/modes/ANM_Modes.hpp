// Stand-in for the elastic-network modes solver while its library is not in
// this tree: the same interface, solved densely.  Built only when
// src/modes/ANM_Modes.hpp is absent.
#pragma once

#include <cstdint>
#include <vector>

namespace modes {
struct ModeSet {
  int32_t node_count = 0;
  int32_t zero_count = 0;       // dimension of the null space found (6 for a connected network)
  std::vector<double> values;   // ascending eigenvalues, the zero modes first
  std::vector<double> vectors;  // values.size() columns of 3*node_count values, column-major;
                                // row 3*i+c is coordinate c (x,y,z) of node i; unit length
};
ModeSet anm_modes(const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& z, float cutoff, float gamma, int32_t nontrivial);
}  // namespace modes
