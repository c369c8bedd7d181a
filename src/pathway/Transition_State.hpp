// The transition state of a pathway: the point where the energies against
// the networks of its two ends are equal, found by bisection between the two
// steps that bracket it, scored as the energy table scores a step, reported
// on the console and in the table's log, and written as a PDB file of CA
// atoms beside the top-energy structure.
#pragma once

#include <cstdint>
#include <string>

#include "pathway/Energy_evaluation.hpp"
#include "pathway/Intermediate_Structures.hpp"
#include "pathway/PDB_Trajectory_Writing.hpp"

namespace tp {

// The bisection ends when the bracket is at most this long (its RMSD, Å).
inline constexpr float kTransitionTolerance = 1.0e-4f;
// ... or after this many halvings (a bracket at the resolution of its
// 4-byte fractions ends sooner).
inline constexpr int32_t kMaxHalvings = 64;
// The bracketing steps are too coarse when both their energies differ from
// the transition state's by more than this share of it.
inline constexpr float kCoarseShare = 0.1f;

struct TransitionState {
  bool found = false;
  int32_t step = 0;       // the crossing lies between step `step` and step + 1 (1-based)
  float way = 0.0f;       // how far on from `step` towards step + 1 (0 to 1)
  int32_t halvings = 0;
  float eng1 = 0.0f, eng2 = 0.0f, energy = 0.0f, rate = 0.0f;
  bool coarse = false;    // both bracketing steps' energies are more than 10% off
  CoordSet structure;     // 3n values
};

// The crossing: the first step s whose end-energy difference (Eng1 - (Eng2 -
// Delta)) is below 0 while that of step s + 1 is not; between them the path
// is bisected (path_point) until the bracket is at most kTransitionTolerance
// long, and the transition state is the bracket's end on the far side of the
// crossing (step s + 1 itself when the bracket never moves from it).  Eng1,
// Eng2, the energy and the rate are those the table would give that
// structure.  Not found (`found` false) when no step pair brackets a
// crossing.
void find_transition_state(const EnergyParameters& p, int32_t n, int32_t m,
                           const Intermediates& intermediates, const EnergyTable& table,
                           const PathPieces& path, TransitionState& ts);

// Writes the transition-state lines on the console and, with the top-energy
// line before them, as "[id1-id2]_Energy Evaluation[NN].log"; then the
// structure as "[id1-id2]_Transition_State.pdb" (the top-energy structure's
// layout, its colour values those of the trajectory).  Without a crossing
// only the lines are written.
void write_transition_state(const std::string& first_id, const std::string& second_id,
                            int32_t iteration_count, const Structure& first,
                            const CommonNodes& common_nodes, const Intermediates& intermediates,
                            const std::vector<float>& step_energies, const TransitionState& ts);

}  // namespace tp
