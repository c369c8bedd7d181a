// The GNM stage of anm_hessian: with "GNM_Modes.inp" in the working
// directory, every structure whose Hessian was written also gets the modes
// of its isotropic (Gaussian) network, their fluctuations and a plot of
// them, and the cross-correlations of the modes with their heat map.
#pragma once

#include <cstdint>
#include <vector>

#include "anm/Modes_Stage.hpp"
#include "common/Identifier.hpp"

namespace modes {

// "GNM_Modes.inp", 4 records; records 1 and 3 are labels:
//   2 the cutoff of the contacts in Angstrom (above 0, at most 1000)
//   4 non-trivial modes k (1 or more)
inline constexpr const char* kGnmParameterFile = "GNM_Modes.inp";
struct GnmParameters {
  float cutoff = 10.0f;
  int32_t modes = 0;
};
// Is the stage asked for: does "GNM_Modes.inp" exist?
bool gnm_stage_requested();
// Reads "GNM_Modes.inp" (params::LabelledFile); stops with the record and
// the value at fault.
GnmParameters read_gnm_parameters();

// The stage for one structure: the network of the nodes x, y, z with the
// weights w at the stage's cutoff (its contact list `start`, `index`, see
// network_modes), springs of constant 1 times the weights; `labels` is null
// for a node file.  Writes id + "_GNM_Modes.dat", "_GNM_Fluctuations.dat",
// "_GNM_Fluctuations.svg", "_GNM_Correlations.dat", "_GNM_Correlations.svg",
// the log id + "_GNM_Modes.log", and with `node_table` id + "_Nodes.dat".
// A network whose modes cannot be found gets a message and only the log.
// True when the modes were written.
bool gnm_stage(const names::Identifier& id, const GnmParameters& p, const std::vector<double>& x,
               const std::vector<double>& y, const std::vector<double>& z,
               const std::vector<double>& w, const std::vector<int64_t>& start,
               const std::vector<int32_t>& index, const std::vector<NodeLabel>* labels,
               bool node_table);

// Removes every output the stage may have written for `id` in an earlier
// run (not the node table, which the modes stage removes).
void remove_gnm_outputs(const names::Identifier& id);

}  // namespace modes
