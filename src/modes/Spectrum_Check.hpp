// The count that proves a sparse solution complete, and what finds the
// modes it shows missing.
//
// After a solution, the number of eigenvalues of H below a shift sigma is
// counted by the inertia of a factorisation of H - sigma I
// (modes/Inertia.hpp): at the zero tolerance it is the dimension of the null
// space (floppy motions included); just above the highest eigenvalue
// returned it must equal the number of modes found below that shift.  When
// a count exceeds what was found, the found vectors are deflated (projected
// out) and the missing ones solved for, until the two agree: a Lanczos
// method may return a repeated eigenvalue fewer times than it occurs, and
// never says so.
#pragma once

#include <Eigen/Core>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Progress.hpp"
#include "modes/ANM_Modes.hpp"
#include "modes/Block_Hessian.hpp"
#include "modes/Inertia.hpp"
#include "modes/Pair_Hessian.hpp"
#include "modes/Rigid_Basis.hpp"
#include "modes/Solve_Support.hpp"
#include "network/Nodes.hpp"

namespace modes {

// Networks of more matrix elements (lower triangle) than this are analysed
// by their shape and their node graph before their factorisation is laid
// out (14,640 nodes at cutoff 15: 0.4 s against 0.9 s for the analysis of
// the whole matrix, which the limits then refuse).
inline constexpr double kDirectAnalysis = 5e6;

// A figure of a check's report, as E10.2 without its leading blanks.
std::string scientific(double v);

double rayleigh(const PairHessian& h, const Vector& v);

// A factorisation's solve one vector at a time, as ShiftInvert takes it.
struct SolveOne {
  const ShiftedFactor& f;
  Vector solve(const Vector& v) const {
    Matrix m = v;
    f.solve(m);
    return m.col(0);
  }
};

// The projector off the rigid-body motions and off further orthonormal
// vectors q (the modes found so far): v <- v - N N'v - Q Q'v.
// The null-space basis may be any with project(double*) and dimension()
// (the rigid-body motions; for the Kirchhoff matrix, the pieces' constant
// vectors); it must outlive the deflation and its copies.
class Deflation {
 public:
  template <class Basis>
  explicit Deflation(const Basis& null)
      : null_([&null](double* v) { null.project(v); }),
        null_dimension_(static_cast<Eigen::Index>(null.dimension())) {}
  void project(double* v) const;
  Eigen::Index dimension() const { return null_dimension_ + q_.cols(); }
  // Adds the vectors (columns), orthonormalised against the null space and
  // the vectors already held.
  void add(const Matrix& v);

 private:
  std::function<void(double*)> null_;
  Eigen::Index null_dimension_ = 0;
  Matrix q_;
};

// The estimate of a factorisation of the Hessian of the network, from the
// analysis of its node graph (each node a 3 x 3 block).
struct FactorEstimate {
  double flops = 0.0;
  double bytes = 0.0;
  Ordering ordering = Ordering::nested_dissection;
  std::vector<int32_t> pivots;  // the nodes' places among the pivots
};
FactorEstimate estimate_factor(const std::vector<int64_t>& start,
                               const std::vector<int32_t>& index,
                               Ordering ordering = Ordering::nested_dissection);
// The estimate of the order of the two that needs fewer operations
// (nested dissection when they tie), analysed on the node graph.
FactorEstimate cheaper_factor(const std::vector<int64_t>& start,
                              const std::vector<int32_t>& index);

// A quick lower estimate of the factorisation's operations from the
// network's shape, for large networks before any analysis: the nodes in the
// slab across the middle of the longest side of the bounding box, as wide
// as the longest spring, form a separator whose dense front alone costs
// (3 s)^3 / 3 operations for s nodes.
double separator_flops(const network::NodeView& nodes, const std::vector<int64_t>& start,
                       const std::vector<int32_t>& index);

// The factorisation of the Hessian (its lower triangle, from the blocks),
// analysed in the order of the node graph's pivots, not yet factorised.
std::unique_ptr<ShiftedFactor> hessian_factor(const BlockHessian& h,
                                              const std::vector<int32_t>& node_pivots);

// The floppy motions: `count` orthonormal vectors of the null space of H
// beyond the rigid-body motions, by subspace iteration with `f` factorised
// at the zero tolerance (their eigenvalues, below it, map to the largest
// magnitudes of its inverse); eigenvalues the Rayleigh quotients.  Throws
// std::runtime_error when fewer than `count` come below `zero_limit`.
std::vector<Mode> floppy_modes(const ShiftedFactor& f, const PairHessian& h,
                               const RigidBasis& rigid, Eigen::Index count, double zero_limit);

// Finds `wanted` modes of H off the span of `deflation` (Rayleigh quotients
// as eigenvalues), counting its operator products into `products`.
using Finder = std::function<std::vector<Mode>(const Deflation& deflation, Eigen::Index wanted,
                                               int64_t& products)>;

// Completes the modes `zero` (the null space found) and `nonzero` (the
// non-trivial modes found off it) so that every eigenvalue below the shift
// sigma just above the `wanted`-th non-trivial one is among them, by the
// count of `f` factorised at sigma and shift-invert Lanczos passes on it
// for the missing ones (a missing zero mode joins `zero`).  Fills the
// check's report; throws std::runtime_error when passes stop finding what
// the count shows.
void complete_spectrum(ShiftedFactor& f, const PairHessian& h, const RigidBasis& rigid,
                       std::vector<Mode>& zero, std::vector<Mode>& nonzero,
                       Eigen::Index wanted, double zero_limit, SpectrumCheck& check);
// The same for any symmetric matrix of order `size` whose factorisation `f`
// is, with the Rayleigh quotient of a vector and the deflation of its null
// space (the Kirchhoff matrix and its pieces).
void complete_spectrum(ShiftedFactor& f, const std::function<double(const Vector&)>& quotient,
                       const Deflation& null, Eigen::Index size, std::vector<Mode>& zero,
                       std::vector<Mode>& nonzero, Eigen::Index wanted, double zero_limit,
                       SpectrumCheck& check);

}  // namespace modes
