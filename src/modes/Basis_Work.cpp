/*
 * Splits long-vector work into blocks of kChunkRows rows that may be shared among threads. Block
 * boundaries depend on the vector length alone, and both reductions store one partial result per
 * block, then add them serially in block order, so the thread count does not alter the order of
 * summation. The loops over rows go through for_chunks, which lets team limit the threads.
 */
#include "modes/Basis_Work.hpp"

#include <algorithm>
#include <vector>

#include "common/Threads.hpp"

namespace modes::basis {

namespace {

using Index = Eigen::Index;
using Block = Eigen::Map<const Eigen::MatrixXd, 0, Eigen::OuterStride<>>;
using Column = Eigen::Map<Eigen::VectorXd>;

}  // namespace

Index chunk_count(Index n) { return (n + kChunkRows - 1) / kChunkRows; }

// Each thread must have at least kChunksPerThread whole chunks to its share; short vectors and
// requests below 1 give one thread.
int team(Index n, int threads) {
  const Index most = std::max<Index>(1, chunk_count(n) / kChunksPerThread);
  return static_cast<int>(std::clamp<Index>(threads, 1, most));
}

void for_chunks(Index n, int threads,
                const std::function<void(Index chunk, Index first, Index rows)>& work) {
  const Index chunks = chunk_count(n);
  auto one = [&](std::size_t c) {
    const Index first = static_cast<Index>(c) * kChunkRows;
    work(static_cast<Index>(c), first, std::min(kChunkRows, n - first));
  };
  const int t = team(n, threads);
  if (t <= 1) {
    for (Index c = 0; c < chunks; ++c) one(static_cast<std::size_t>(c));
    return;
  }
  threads::parallel_chunks(static_cast<std::size_t>(chunks), one, t);
}

double dot(const double* a, const double* b, Index n, int threads) {
  std::vector<double> part(static_cast<std::size_t>(chunk_count(n)));
  for_chunks(n, threads, [&](Index c, Index first, Index rows) {
    part[static_cast<std::size_t>(c)] =
        Eigen::Map<const Eigen::VectorXd>(a + first, rows).dot(Eigen::Map<const Eigen::VectorXd>(b + first, rows));
  });
  double sum = 0.0;
  for (const double v : part) sum += v;
  return sum;
}

// Each chunk runs prepare, subtracts V*h when h is given, then measures the updated f while its
// rows are still at hand. Chunks may run concurrently, so prepare must write only to its own rows.
double sweep(const double* V, Index n, Index cols, double* f, const double* h, double* vf,
             int threads, const std::function<void(Index first, Index rows)>& prepare) {
  const Index chunks = chunk_count(n);
  // Chunk c's |f|^2, then its V'f.
  const Index stride = cols + 1;
  // With cols = 3 the stride is 4, so chunk 2 owns part[8] for its norm and part[9..11] for V'f.
  std::vector<double> part(static_cast<std::size_t>(chunks * stride));
  for_chunks(n, threads, [&](Index c, Index first, Index rows) {
    if (prepare) prepare(first, rows);
    // No columns: V may be null, and no offset may be applied to it.
    const Block v(cols > 0 ? V + first : V, rows, cols, Eigen::OuterStride<>(n));
    Column fc(f + first, rows);
    if (h != nullptr) fc.noalias() -= v * Eigen::Map<const Eigen::VectorXd>(h, cols);
    double* out = part.data() + c * stride;
    out[0] = fc.squaredNorm();
    Column(out + 1, cols).noalias() = v.transpose() * fc;
  });
  double norm2 = 0.0;
  std::fill(vf, vf + cols, 0.0);
  for (Index c = 0; c < chunks; ++c) {
    const double* in = part.data() + c * stride;
    norm2 += in[0];
    for (Index j = 0; j < cols; ++j) vf[j] += in[1 + j];
  }
  return norm2;
}

}  // namespace modes::basis
