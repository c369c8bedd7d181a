// Adaptive elastic-network steps: each end of the pathway moves towards the
// other along the lowest normal modes of its own current network, the modes
// chosen by their overlap with the remaining difference.
#pragma once

#include <cstdint>
#include <vector>

#include "modes/ANM_Modes.hpp"
#include "pathway/Common_Residue.hpp"

namespace dv {

// The network and step settings of "Deformation_Vectors.inp".
struct StepSettings {
  float cutoff = 15.0f;          // spring cutoff distance
  float gamma = 1.0f;            // spring force constant
  int32_t modes_considered = 20; // lowest non-trivial modes looked at per step
  float step_fraction = 0.5f;    // share of the remaining difference along the chosen modes
  float max_step_rmsd = 1.0f;    // largest RMSD of one step
};

// The modes of a network: modes::anm_modes, or a stand-in in tests.
using ModeSolver = modes::ModeSet (*)(const std::vector<double>& x, const std::vector<double>& y,
                                      const std::vector<double>& z, float cutoff, float gamma,
                                      int32_t nontrivial);

// Modes whose cumulative overlap reaches this share of the cumulative overlap
// of all modes considered are enough: the remaining ones, each with a smaller
// overlap, are left out.
inline constexpr double kOverlapShare = 0.9;

// One chosen mode: its number (1-based, in ascending order of eigenvalue, the
// zero modes first), its eigenvalue and its overlap with the difference.
struct ChosenMode {
  int32_t number = 0;
  double eigenvalue = 0.0;
  double overlap = 0.0;
};

struct StepReport {
  int32_t considered = 0;              // non-trivial modes the solver gave
  std::vector<ChosenMode> chosen;      // in the order chosen (largest overlap first)
  double cumulative_overlap = 0.0;     // of the chosen modes
  double considered_overlap = 0.0;     // of every mode considered
  bool capped = false;                 // shortened to the largest step RMSD
};

// Picks modes by overlap: ranked by the size of their overlap (the lower mode
// first on a tie), they are taken until their cumulative overlap reaches
// kOverlapShare of that of all considered modes.  `overlaps` are the
// overlaps of the considered modes in ascending order of eigenvalue; returns
// their indices in the order chosen.
std::vector<int32_t> choose_by_overlap(const std::vector<double>& overlaps);

// One step of the n nodes of `moving` towards `target` (coordinate sets):
// the network of `moving`, its lowest modes, the overlaps of the difference
// target - moving with them, the chosen modes, and `step` (a coordinate set
// of 8-byte reals): step_fraction of the difference projected on the chosen
// modes, shortened to max_step_rmsd when longer.
void adaptive_step(const StepSettings& settings, ModeSolver solver, int32_t n,
                   const tp::CoordSet& moving, const tp::CoordSet& target,
                   std::vector<double>& step, StepReport& report);

}  // namespace dv
