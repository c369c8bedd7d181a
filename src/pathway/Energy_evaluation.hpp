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

// The networks of the first and the last step of a pathway, found once:
// Eng1 and Eng2 of any structure of its n nodes, each summed with the
// operations and in the order of network_energies (below), so that a
// structure gets the same bits whichever way it is scored.
class EndNetworks {
 public:
  // `first` and `last`: the end structures (coordinate sets of n nodes),
  // which must outlive the object.
  EndNetworks(const EnergyParameters& p, int32_t n, const float* first, const float* last);

  // Eng1 and Eng2 of the structures first .. last - 1 of `steps` (3n
  // values each) into eng1[s] and eng2[s]; one thread.
  void sum(const float* steps, std::size_t first, std::size_t last, float* eng1,
           float* eng2) const;
  // The operations a structure takes, roughly.
  std::size_t work() const;

 private:
  int32_t n_;
  const float* first_;
  const float* last_;
  float cutoff_, half_spring_;
  ContactPairs pairs_;  // before listed_, whose initialiser fills it
  bool listed_;         // the pairs are listed (else every pair is visited)
};

// The two-state energy of a structure from its Eng1 and Eng2: the lower
// eigenvalue of the matrix with diagonal e1 = Eng1, e2 = Eng2 - Delta and
// off-diagonal epsilon.
inline float two_state_energy(const EnergyParameters& p, float eng1, float eng2) {
  const float e1 = eng1;
  const float e2 = eng2 - p.offset;
  const float t = e1 - e2;
  return 0.5f * ((e1 + e2) - std::sqrt(t * t + p.coupling * (4.0f * p.coupling)));
}

// How far the two end energies lie apart: e1 - e2 of two_state_energy,
// below 0 on the first structure's side of their crossing.
inline float end_energy_difference(const EnergyParameters& p, float eng1, float eng2) {
  return eng1 - (eng2 - p.offset);
}

// The progress of structure `ps` along the line from `first` by `d` (the
// last step minus the first), `norm` = d . d: the Rate column.  `disp` is
// scratch of 3n values.
float progress_rate(int32_t n, const float* ps, const float* first, const float* d, float norm,
                    float* disp);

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

struct TransitionMark;

// Writes the table that energy_table has made as
// "[id1-id2]_Energy Evaluation[NN].dat" with its plot (the transition state
// marked when given), and moves its energy column (step_count values) into
// `step_energies`.
void energyevaluating(const std::string& first_id, const std::string& second_id,
                      int32_t iteration_count, EnergyTable& table, std::vector<float>& step_energies,
                      const TransitionMark* transition = nullptr);
// The same under a name that says what it does.
inline void write_energy_evaluation(const std::string& first_id, const std::string& second_id,
                                    int32_t iteration_count, EnergyTable& table,
                                    std::vector<float>& step_energies,
                                    const TransitionMark* transition = nullptr) {
  energyevaluating(first_id, second_id, iteration_count, table, step_energies, transition);
}

}  // namespace tp
