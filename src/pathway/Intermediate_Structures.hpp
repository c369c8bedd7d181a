// Intermediate structures: the node coordinates of every step of the pathway.
#pragma once

#include <cstdint>
#include <vector>

#include "pathway/types.hpp"

namespace tp {

// Larger than any step count a run accepts (a piece whose quotient does not
// fit in a 4-byte integer counts as this many steps).
inline constexpr int64_t kTooManySteps = int64_t{1} << 31;

// Steps a piece of RMSD x is cut into: the truncated quotient x / interval
// (4-byte division) when x is at least the interval, else 1.
int64_t substeps(float x, float rmsd_interval);

// Steps of the deformations of one side: column 0 of `rmsd_table` for the
// first structure, 1 for the second.
int64_t deformation_steps(int32_t iteration_count, float rmsd_interval,
                          const RmsdTable& rmsd_table, int side);

// Number of structures the pathway has: the steps of every deformation on
// both sides, then those of the gap plus one for its far end.
int64_t planned_steps(int32_t iteration_count, float rmsd_interval, const RmsdTable& rmsd_table);

// The pathway as the pieces its steps are cut from, in the order they are
// laid out: each deformation of the first structure, the gap, then each
// deformation of the second structure walked backwards.  Piece k holds the
// structures f * d + base, f = c / n for c = 0 .. n - 1 (and c = n for the
// gap, whose far end is a step too); step `first` is c = 0, and the steps
// of c = 1, 2, ... follow it (`forward`) or come before it (the second
// structure's pieces).  The pieces point into the arrays they own: the
// object cannot be copied.
struct PathPieces {
  struct Piece {
    const float* d = nullptr;
    const float* base = nullptr;
    int64_t n = 1;
    int64_t first = 0;  // 0-based step of c = 0
    bool forward = true;
    bool far_end = false;  // whether c = n is a step of this piece
  };
  std::vector<float> deformed_a, deformed_b, gap_vector;
  std::vector<Piece> pieces;
  std::size_t width = 0;  // 3 times the number of nodes

  PathPieces() = default;
  PathPieces(const PathPieces&) = delete;
  PathPieces& operator=(const PathPieces&) = delete;
};

// The pieces of the pathway that interstru lays out with the same arguments;
// `step_count` is the sum of their steps.
void path_pieces(int32_t iteration_count, float rmsd_interval, const CoordSet& nodes_a,
                 const CoordSet& nodes_b, const Deformations& deform_a,
                 const Deformations& deform_b, const RmsdTable& rmsd_table, PathPieces& path);

// The structure at `t` (0 to 1) of the way from step s to step s + 1
// (0-based), made as the pathway makes its steps: f * d + base of the piece
// that holds both, f between their fractions (4-byte reals).  At t = 0 it is
// step s itself; at t = 1 step s + 1 up to the rounding of its piece's far
// end.  `out` gets 3n values (none for an s outside 0 .. steps - 2).
void path_point(const PathPieces& path, int64_t s, float t, float* out);

// Fills `intermediates` with step_count steps of the common nodes (phase A,
// the gap, phase B reversed) and writes the console summary.  A generated
// count that differs from `step_count` stops the run with the error lines.
void interstru(int32_t iteration_count, int32_t step_count, float rmsd_interval,
               const CoordSet& nodes_a, const CoordSet& nodes_b,
               const Deformations& deform_a, const Deformations& deform_b,
               const RmsdTable& rmsd_table, Intermediates& intermediates);
// The same under a name that says what it does.
inline void generate_intermediates(int32_t iteration_count, int32_t step_count,
                                   float rmsd_interval, const CoordSet& nodes_a,
                                   const CoordSet& nodes_b, const Deformations& deform_a,
                                   const Deformations& deform_b, const RmsdTable& rmsd_table,
                                   Intermediates& intermediates) {
  interstru(iteration_count, step_count, rmsd_interval, nodes_a, nodes_b, deform_a, deform_b,
            rmsd_table, intermediates);
}

}  // namespace tp
