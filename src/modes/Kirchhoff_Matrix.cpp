// The Kirchhoff matrix: its assembly from the terms of the network layer,
// its products, and the projector off its null space.
#include "modes/Kirchhoff_Matrix.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "modes/ANM_Modes.hpp"
#include "modes/Pair_Hessian.hpp"
#include "network/Kirchhoff.hpp"

namespace modes {

// Each row writes y[i] alone and only reads x, so disjoint ranges can run at the same time. x and
// y must not overlap, since later rows still read x after y[i] is written.
void KirchhoffMatrix::multiply_rows(const double* x, double* y, int32_t first, int32_t last) const {
  for (int32_t i = first; i < last; ++i) {
    double s = 0.0;
    for (int64_t e = start[i]; e < start[i + 1]; ++e) s += k[static_cast<std::size_t>(e)] * x[index[e]];
    y[i] = diagonal[static_cast<std::size_t>(i)] * x[i] - s;
  }
}

void KirchhoffMatrix::multiply(const double* x, double* y) const {
  if (row_threads > 1) {
    shared_rows(n, row_threads, [&](int32_t first, int32_t last) { multiply_rows(x, y, first, last); });
    return;
  }
  multiply_rows(x, y, 0, n);
}

void KirchhoffMatrix::share(int threads) {
  // start[n] is the total of neighbour entries, each contact counted from both ends. With 8
  // threads, 130000 entries give 130000 / 40000 = 3 threads, while 100000 give 2, too few, so
  // row_threads becomes 0 and multiply stays on one thread.
  row_threads = row_threads_for(threads, start[n]);
}

KirchhoffMatrix kirchhoff_matrix(const network::NodeView& nodes, const std::vector<int64_t>& start,
                                 const std::vector<int32_t>& index, double gamma) {
  KirchhoffMatrix m;
  m.n = nodes.size();
  // The matrix keeps pointers into the caller's contact list, not copies, so both vectors must
  // outlive it and must not be resized meanwhile.
  m.start = start.data();
  m.index = index.data();
  m.k.resize(index.size());
  m.diagonal.assign(static_cast<std::size_t>(m.n), 0.0);
  bool finite = true;
  for (int32_t i = 0; i < m.n; ++i) {
    const int32_t* first = index.data() + start[i];
    const int32_t* last = index.data() + start[i + 1];
    double row_bound = 0.0;
    for (int64_t e = start[i]; e < start[i + 1]; ++e) {
      // Subtracting from 0.0 turns a zero element into +0.0, where a unary minus would give -0.0.
      const double k = 0.0 - network::kirchhoff_pair(nodes, gamma, i, index[static_cast<std::size_t>(e)]);
      m.k[static_cast<std::size_t>(e)] = k;
      // The diagonal element is the sum of the row's k_ij and the Gershgorin radius the sum of
      // their magnitudes, so twice the latter bounds both together. A node with three springs of 1
      // gives 6.
      row_bound += 2.0 * std::fabs(k);
      finite = finite && std::isfinite(k);
    }
    m.diagonal[static_cast<std::size_t>(i)] = network::kirchhoff_diagonal(nodes, gamma, i, first, last);
    finite = finite && std::isfinite(m.diagonal[static_cast<std::size_t>(i)]);
    m.bound = std::max(m.bound, row_bound);
  }
  if (!finite) throw std::invalid_argument("modes: a Kirchhoff element is not finite");
  return m;
}

Eigen::SparseMatrix<double, Eigen::ColMajor, int> kirchhoff_lower(const KirchhoffMatrix& m) {
  int64_t nnz = m.n;
  for (int32_t i = 0; i < m.n; ++i)
    for (int64_t e = m.start[i]; e < m.start[i + 1]; ++e) nnz += m.index[e] > i ? 1 : 0;
  // The sparse matrix indexes its elements with int, so the count is made in 64 bits and refused
  // here before it could overflow.
  if (nnz > std::numeric_limits<int>::max()) throw std::bad_alloc();
  Eigen::SparseMatrix<double, Eigen::ColMajor, int> s(m.n, m.n);
  s.reserve(static_cast<Eigen::Index>(nnz));
  for (int32_t i = 0; i < m.n; ++i) {
    // Column i: the diagonal, then the elements (j, i) of the neighbours
    // j > i, as row i holds them (-k_ij).
    s.startVec(i);
    // insertBack appends without sorting, so row indices must increase within a column. The
    // diagonal goes first and the neighbours follow in the increasing order of the contact list.
    s.insertBack(i, i) = m.diagonal[static_cast<std::size_t>(i)];
    for (int64_t e = m.start[i]; e < m.start[i + 1]; ++e)
      if (m.index[e] > i) s.insertBack(m.index[e], i) = 0.0 - m.k[static_cast<std::size_t>(e)];
  }
  s.finalize();
  return s;
}

// Works in place on one value per node. The pieces must not share nodes, or a later mean would
// include values already shifted. Values 1, 2 and 6 in one piece have the mean 3 and become -2, -1
// and 3.
void PieceBasis::project(double* v) const {
  for (const std::vector<int32_t>& piece : nodes) {
    double sum = 0.0;
    for (const int32_t i : piece) sum += v[i];
    const double mean = sum / static_cast<double>(piece.size());
    for (const int32_t i : piece) v[i] -= mean;
  }
}

}  // namespace modes
