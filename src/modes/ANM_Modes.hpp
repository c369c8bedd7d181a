// Normal modes of an anisotropic elastic network: the null space of its
// Hessian (the rigid-body motions of every connected piece, and any further
// motion that stretches no spring) and its lowest non-trivial modes, found by
// Lanczos iterations on the sparse Hessian with its null space projected out
// (or, selectable, shift-invert iterations on a sparse Cholesky
// factorisation), densely for small networks.
//
// Sign rule: every vector is scaled so that its component of largest
// magnitude is positive (the first such row when several tie).
#pragma once

#include <cstdint>
#include <vector>

namespace modes {

struct ModeSet {
  int32_t node_count = 0;
  int32_t zero_count = 0;       // dimension of the null space found (6 for a connected network)
  std::vector<double> values;   // ascending eigenvalues, the zero modes first
  std::vector<double> vectors;  // values.size() columns of 3*node_count values, column-major;
                                // row 3*i+c is coordinate c (x,y,z) of node i; unit length; sign
                                // fixed by the rule above
};

// The zero modes and the lowest `nontrivial` non-trivial modes of the uniform anisotropic
// network of the nodes x, y, z (springs between the nodes in contact within `cutoff`, see
// network/Contacts.hpp, force constant `gamma`).
ModeSet anm_modes(const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& z, float cutoff, float gamma, int32_t nontrivial);

// How the modes are found.  `cholmod` is offered by a build configured with
// WITH_CHOLMOD (GPL-2+ code; see cholmod_available); without it that
// method throws std::invalid_argument.
enum class Factorisation { automatic, dense, eigen_llt, cholmod, krylov };
bool cholmod_available();
struct SolveOptions {
  Factorisation method = Factorisation::automatic;
  // With `automatic`, networks of at most this many coordinates are solved
  // densely; larger ones sparsely.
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
