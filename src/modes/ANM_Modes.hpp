// Normal modes of an anisotropic elastic network: the null space of its
// Hessian (the rigid-body motions of every connected piece, and any further
// motion that stretches no spring) and its lowest non-trivial modes, found by
// shift-invert or plain Lanczos iterations on the sparse Hessian with its
// null space projected out and proven complete by inertia counts of a sparse
// factorisation (see SpectrumCheck), densely for small networks.
//
// Sign rule: every vector is scaled so that its component of largest
// magnitude is positive (the first such row when several tie).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace modes {

// Scales the vector of `size` components by -1 when its component of
// largest magnitude (the first such when several tie) is negative: the sign
// rule above.
void fix_sign(double* v, std::ptrdiff_t size);

// How a solution was shown complete: by a dense solution (every eigenvalue
// computed), by inertia counts of a sparse factorisation (the null-space
// dimension at the zero tolerance, and the number of eigenvalues below a
// shift just above the highest one returned, each equal to the number of
// modes found there), or not at all (the factorisation would pass the
// stated limits; `reason` says which).
struct SpectrumCheck {
  enum class Result { dense, proven, not_run };
  Result result = Result::dense;
  double sigma = 0.0;       // the shift of the final count
  int64_t below = 0;        // eigenvalues below sigma by the count, the zero modes included
  int32_t recovered = 0;    // modes the count showed missing, found by further passes
  int32_t passes = 0;       // Lanczos passes in all
  int64_t products = 0;     // their operator products
  double factor_flops = 0.0;  // the estimated operations of one factorisation (0: none)
  double factor_bytes = 0.0;  // and its memory
  std::string method;       // how the non-trivial modes were found
  std::string reason;       // why the check did not run
  // Where the time went (seconds; for the console, never for a file): the
  // analyses, the factorisations, the Lanczos passes, the floppy motions.
  double analysis_seconds = 0.0, factor_seconds = 0.0, pass_seconds = 0.0, floppy_seconds = 0.0;
};

struct ModeSet {
  int32_t node_count = 0;
  int32_t zero_count = 0;       // dimension of the null space found (6 for a connected network)
  int32_t per_node = 3;         // values of a node in a vector: 3 (x, y, z), 1 for a GNM mode
  std::vector<double> values;   // ascending eigenvalues, the zero modes first
  std::vector<double> vectors;  // values.size() columns of per_node*node_count values,
                                // column-major; row 3*i+c is coordinate c (x,y,z) of node i
                                // (row i for a GNM mode); unit length; sign fixed by the rule
                                // above
  SpectrumCheck check;  // how the solution was shown complete
};

// The zero modes and the lowest `nontrivial` non-trivial modes of the uniform anisotropic
// network of the nodes x, y, z (springs between the nodes in contact within `cutoff`, see
// network/Contacts.hpp, force constant `gamma`).
ModeSet anm_modes(const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& z, float cutoff, float gamma, int32_t nontrivial);

// How the modes are found.  `cholmod` is offered by a build configured with
// WITH_CHOLMOD (GPL-2+ code; see cholmod_available); without it that
// method throws std::invalid_argument.
// `shift_invert` is shift-invert Lanczos on the indefinite factorisation of
// the spectrum check (modes/Inertia.hpp); it throws std::invalid_argument
// for a network beyond the check's limits.
enum class Factorisation { automatic, dense, eigen_llt, cholmod, krylov, shift_invert };
bool cholmod_available();
struct SolveOptions {
  Factorisation method = Factorisation::automatic;
  // With `automatic`, networks of at most this many coordinates are solved
  // densely; larger ones sparsely, by `shift_invert` or `krylov` as the
  // analysis of the check's factorisation says (modes/ANM_Modes.cpp,
  // shift_invert_pays), by `krylov` when the check does not run.
  int64_t dense_limit = 900;
  // Lanczos basis size of the Krylov method (0: twice the modes wanted, plus 20).
  int64_t subspace = 0;
  // Threads of the Hessian products and of the Lanczos vector work (0: the
  // run's thread count, see threads::thread_count, at most 8; never more than
  // that count; fewer for a small network, see PairHessian::share and
  // basis::team); the results do not depend on it.
  int threads = 0;
  // How the Hessian products of the Krylov method are formed: each pair once
  // for both its rows (one thread), or row by row (shared among the
  // threads); `automatic` takes the rows when three threads or more get
  // kRowEntriesPerThread neighbour entries each.  The results do not depend
  // on it.
  enum class Products { automatic, pairs, rows };
  Products products = Products::automatic;
  // Whether the sparse solutions are checked by inertia counts (when the
  // factorisation keeps within the limits below).
  bool check = true;
  // The largest factorisation the check runs: estimated operations and bytes.
  double check_flops = 4e11;
  double check_bytes = 4e9;
  // Networks of at least this many nodes are solved with their nodes in
  // spatial order (modes/Node_Order.hpp; 0: the default,
  // kSpatialOrderNodes); the modes come back in the given order.
  int64_t spatial_order_nodes = 0;
};

// What a solution will need, estimated before it starts from the network's
// size alone: the bytes it holds at its peak (the Lanczos basis, the modes
// and their copies, the dense matrices; or the dense Hessian and its
// eigenvectors), and the operations of one restart (the products that fill
// the basis, its re-orthogonalisation, its dense problem), or of the dense
// solution.  The zero modes
// beyond the 6 of one rigid body and the number of restarts are not known
// beforehand: a network that falls into pieces needs somewhat more.
struct SolutionCost {
  double bytes = 0.0;
  double operations = 0.0;
  int64_t basis = 0;  // Lanczos vectors; 0 for a dense solution
};
SolutionCost solution_cost(int64_t nodes, int64_t entries, int32_t nontrivial,
                           const SolveOptions& options = {});

// True when a network with this many neighbour entries (index.size()
// below) is small enough (fewer than 3 million) for its modes to be found
// beside other work (the writing of its Hessian file) on a share of the
// threads: a solution of seconds at most.
bool solves_beside_other_work(int64_t entries);

// The same for a network whose pairs in contact are given: node i (0-based)
// has the neighbours index[start[i]] .. index[start[i + 1] - 1], each pair
// listed from both ends, never a node with itself (network::Contacts).  The
// springs are those of the Hessian file (network/Springs.hpp): gamma * w[i] *
// w[j] rounded to a 4-byte real.
// Throws std::invalid_argument for an inconsistent network (sizes, indices,
// coincident nodes in contact, values that are not finite), std::bad_alloc
// when the modes do not fit in memory, and std::runtime_error when the
// iterations do not converge.
ModeSet network_modes(const std::vector<double>& x, const std::vector<double>& y,
                      const std::vector<double>& z, const std::vector<int64_t>& start,
                      const std::vector<int32_t>& index, const std::vector<double>& w,
                      float gamma, int32_t nontrivial, const SolveOptions& options = {});

}  // namespace modes
