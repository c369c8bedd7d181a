// What the solvers of every network model share: the checks of a network
// handed to them, and the last step of a solution, the mode set in its
// order with the sign rule applied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modes/ANM_Modes.hpp"
#include "modes/Rigid_Basis.hpp"

namespace modes {

// Values below this fraction of the largest diagonal element count as zero.
inline constexpr double kZeroTolerance = 1e-9;
// The largest matrix solved densely when the iterations cannot be used.
inline constexpr int64_t kDenseFallbackLimit = 6000;

inline std::string text(int64_t v) { return std::to_string(v); }

// Throws std::invalid_argument unless the lists have one size per node (and
// `start` one more), the network has nodes, every value is finite and the
// contact list is one (see network_modes); `coordinates` is the number of
// unknowns a node has (3 for the anisotropic network, 1 for the isotropic).
void check_network(const std::vector<double>& x, const std::vector<double>& y,
                   const std::vector<double>& z, const std::vector<int64_t>& start,
                   const std::vector<int32_t>& index, const std::vector<double>& w,
                   int32_t nontrivial, int coordinates = 3);

// The vector scaled so that its largest component is positive (the first
// such component when several tie).
void fix_sign(double* v, Eigen::Index size);

struct Mode {
  double value;
  Vector vector;
};

// Sorts the modes of one Lanczos pass off the known null space into
// `nonzero` and floppy motions (eigenvalues below `zero_limit`), which
// take the place of non-trivial modes.  Returns how many modes the next
// pass asks for (as many more as were floppy), or 0 when this pass is the
// last: it found no floppy motion, enough non-trivial modes, or every mode
// of the `rank` left; its floppy motions then join `zero`.
Eigen::Index sort_pass(std::vector<Mode> pass, double zero_limit, int32_t nontrivial,
                       Eigen::Index wanted, Eigen::Index rank, std::vector<Mode>& zero,
                       std::vector<Mode>& nonzero);

// The mode set of `nodes` nodes with `per_node` values each: the zero modes
// (ascending by value, stably, unless `zero_in_order`: as given) then at
// most `nontrivial` others ascending by value (stably), every vector
// normalised and its sign fixed.
ModeSet finish(std::vector<Mode>& zero, std::vector<Mode>& nonzero, int32_t nodes,
               int32_t per_node, int32_t nontrivial, bool zero_in_order = false);

}  // namespace modes
