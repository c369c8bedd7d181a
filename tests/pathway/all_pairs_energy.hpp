// The network energies by their definition, literally: every step, every
// pair i < j, the end distances recomputed each time.  The reference that
// the pair list of the energy evaluation is checked against (tests) and timed
// against (bench/bench_energy.cpp).
#pragma once

#include <cstddef>

#include <cstdint>
#include <vector>

#include "pathway/Energy_evaluation.hpp"

namespace pw {

inline void all_pairs_energies(const tp::EnergyParameters& p, int32_t n, int32_t m,
                               const tp::Intermediates& x, std::vector<float>& eng1,
                               std::vector<float>& eng2) {
  const std::size_t nn = static_cast<std::size_t>(n), w = 3 * nn;
  const float* a = x.data();
  const float* b = x.data() + static_cast<std::size_t>(m - 1) * w;
  eng1.assign(static_cast<std::size_t>(m), 0.0f);
  eng2.assign(static_cast<std::size_t>(m), 0.0f);
  for (std::size_t s = 0; s < static_cast<std::size_t>(m); ++s)
    for (std::size_t i = 0; i + 1 < nn; ++i)
      for (std::size_t j = i + 1; j < nn; ++j) {
        const float d = tp::node_distance(x.data() + s * w, nn, i, j);
        const float da = tp::node_distance(a, nn, i, j);
        const float db = tp::node_distance(b, nn, i, j);
        if (da <= p.cutoff) eng1[s] += (d - da) * (d - da) * (0.5f * p.spring);
        if (db <= p.cutoff) eng2[s] += (d - db) * (d - db) * (0.5f * p.spring);
      }
}

}  // namespace pw
