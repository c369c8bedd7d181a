// The parameters of a modes stage, "Normal_Modes.inp", read alike by every
// program that finds normal modes.
#pragma once

#include <cstdint>

namespace modes {

// "Normal_Modes.inp", 8 records; records 1, 3, 5 and 7 are labels:
//   2 non-trivial modes k (1 or more)
//   4 modes with a movie, the lowest first (0 .. k)
//   6 RMS displacement of the nodes at a movie's turning points, in Angstrom (above 0)
//   8 frames of a movie, one full cycle (2 .. 9999)
// and, optionally, record 9 a label and
//   10 whether ID_Hessian.dat is written: 1 (as when the records are
//      absent) or 0
inline constexpr const char* kParameterFile = "Normal_Modes.inp";
struct StageParameters {
  int32_t modes = 0;
  int32_t movies = 0;
  double amplitude = 0.0;
  int32_t frames = 0;
  bool hessian_file = true;
};
// Is the stage asked for: does "Normal_Modes.inp" exist?
bool stage_requested();
// Reads "Normal_Modes.inp" (params::LabelledFile); stops with the record and
// the value at fault.
StageParameters read_parameters();

}  // namespace modes
