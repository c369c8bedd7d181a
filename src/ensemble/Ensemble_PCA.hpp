// Principal components of an ensemble of conformations of one set of nodes:
// the iterative superposition of the members onto their mean, the
// eigenvectors of the covariance of their coordinates, the projection of
// every member on them, and their overlap with a set of normal modes.
#pragma once

#include <cstdint>
#include <vector>

#include "modes/ANM_Modes.hpp"

namespace ens {

// The positions of the n nodes of one member: the n x values, then the n y
// values, then the n z values.
using Coordinates = std::vector<double>;

// The members superposed onto their mean.
struct Superposed {
  int32_t node_count = 0;
  std::vector<Coordinates> members;  // each moved by its least-squares fit onto the last reference
  Coordinates mean;                  // the mean of the superposed members
  std::vector<double> changes;       // the RMSD of each step's new mean from its reference
  bool converged = false;            // the last change is at most the tolerance
};

// The change of the mean below which the superposition has converged (Å),
// and the most steps it takes.
inline constexpr double kIterposeTolerance = 1e-4;
inline constexpr int32_t kMaxIterposeSteps = 1000;

// Superposes every member (least squares, every node weighted alike, a
// proper rotation) onto a reference, the first member at first; the mean of
// the superposed members becomes the next reference, until the RMSD of the
// new mean from the reference is at most `tolerance` or `max_steps` steps
// have run.  Each step fits the members as given.
Superposed iterpose(const std::vector<Coordinates>& members, int32_t node_count,
                    double tolerance = kIterposeTolerance, int32_t max_steps = kMaxIterposeSteps);

// The principal components: the eigenvectors of the covariance of the
// superposed coordinates about their mean (divided by the number of
// members), by descending variance.
struct Components {
  int32_t node_count = 0;
  int32_t member_count = 0;
  std::vector<double> variances;  // descending
  // variances.size() columns of 3 * node_count values, column-major; row
  // 3i + c is coordinate c (x, y, z) of node i; unit length; the sign rule of
  // the normal modes (modes::fix_sign).
  std::vector<double> vectors;
  double total_variance = 0.0;  // the trace of the covariance
  bool from_gram = false;       // found from the members' Gram matrix
};

// The `wanted` components of largest variance: fewer when the members span
// fewer dimensions (at most members - 1, and none of zero variance: none at
// most 1e-12 times the largest, or times the mean square distance of the
// mean's nodes from their centre).  With more coordinates than members the
// eigenvectors come from the members' Gram matrix, else from the covariance
// itself; either way the same whatever the thread count.
Components principal_components(const Superposed& s, int32_t wanted);

// The projection of every superposed member's deviation from the mean on
// every component (Å): member k's on component j at k * count + j.
std::vector<double> projections(const Superposed& s, const Components& c);

// The overlap (dot product of the unit vectors) of every component with
// every non-trivial mode of `m` (which must have as many nodes): component
// i's with non-trivial mode j at i * modes + j.
std::vector<double> overlaps(const Components& c, const modes::ModeSet& m);

// The cumulative overlap of every component with all the modes of the
// table: the square root of the sum of the squares of its row.
std::vector<double> cumulative_overlaps(const std::vector<double>& table, std::size_t components);

}  // namespace ens
