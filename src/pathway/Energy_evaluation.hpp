// Energy evaluation: every pathway step scored against the elastic networks
// of the first and the last step, mixed into a two-state energy.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "pathway/types.hpp"

namespace tp {

// The four numbers of "Energy_Function.inp".
struct EnergyParameters {
  float spring = 0.0f;    // spring constant gamma
  float cutoff = 0.0f;    // cutoff distance
  float coupling = 0.0f;  // coupling constant epsilon
  float offset = 0.0f;    // energy offset delta
};

void read_energy_function(EnergyParameters& p);

// The columns of the energy table, one element per step.
struct EnergyTable {
  std::vector<float> rate, diversity, energy, eng1, eng2;
};

// Pairs i < j of nodes (0-based) within the cutoff in the first or in the
// last structure, in (i, j) order, with their distances in both.
struct ContactPairs {
  std::vector<int32_t> i, j;
  std::vector<float> d_first, d_last;
};

// Distance of nodes i and j (0-based) of a coordinate set of n nodes:
// sqrt((dy^2 + dx^2) + dz^2) in 4-byte reals.
inline float node_distance(const float* p, std::size_t n, std::size_t i, std::size_t j) {
  const float dx = p[i] - p[j];
  const float dy = p[n + i] - p[n + j];
  const float dz = p[2 * n + i] - p[2 * n + j];
  return std::sqrt((dy * dy + dx * dx) + dz * dz);
}

// Finds the pairs with a cell grid over each end structure.  False (and no
// pairs) when the end structures are not finite or the pairs would take more
// memory than the run allows; the caller then visits all pairs.
bool contact_pairs(int32_t n, const float* first, const float* last, float cutoff,
                   ContactPairs& pairs);

// Eng1 and Eng2 of every step: the sums over all pairs i < j, in (i, j)
// order, of (d - dA)^2 * (0.5 gamma) for dA <= cutoff and of
// (d - dB)^2 * (0.5 gamma) for dB <= cutoff.
void network_energies(const EnergyParameters& p, int32_t n, int32_t m,
                      const Intermediates& intermediates, std::vector<float>& eng1,
                      std::vector<float>& eng2);

// The whole table: network energies, two-state energy, rate and diversity.
void energy_table(const EnergyParameters& p, int32_t n, int32_t m,
                  const Intermediates& intermediates, EnergyTable& table);

// The energy, rate and diversity columns, from the network energies already
// in `table`.
void finish_energy_table(const EnergyParameters& p, int32_t n, int32_t m,
                         const Intermediates& intermediates, EnergyTable& table);

// Appends the heading and the rows of the table file to `out`.
void format_energy_table(const EnergyTable& table, std::string& out);

// Writes the table that energy_table has made as
// "[id1-id2]_Energy Evaluation[NN].dat" with its plot, and moves its energy
// column (step_count values) into `step_energies`.
void energyevaluating(const std::string& first_id, const std::string& second_id,
                      int32_t iteration_count, EnergyTable& table, std::vector<float>& step_energies);
// The same under a name that says what it does.
inline void write_energy_evaluation(const std::string& first_id, const std::string& second_id,
                                    int32_t iteration_count, EnergyTable& table,
                                    std::vector<float>& step_energies) {
  energyevaluating(first_id, second_id, iteration_count, table, step_energies);
}

}  // namespace tp
