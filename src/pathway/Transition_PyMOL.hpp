// Pathway movie script: a PyMOL script that loads the trajectory and both
// structures, colours them and plays the movie forward and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tp {

// Writes "[id1-id2]_Transition Trajectory.pml".  File names keep the
// identifiers' blanks; the three objects are named by the identifiers without
// their trailing blanks (PyMOL renames a name holding a blank).
// `extension` is that of the trajectory written, ".pdb" or ".cif".
void transpymol(const std::string& first_id, const std::string& second_id, int32_t step_count,
                std::string_view extension);

}  // namespace tp
