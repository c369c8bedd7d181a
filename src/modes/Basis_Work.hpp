// The vector work of the Lanczos iterations (the re-orthogonalisation of a
// new vector against the basis, the norms, the restart's update of the
// basis), shared among the pool's threads.
//
// The rows are cut into chunks of kChunkRows, the same whatever the thread
// count: a chunk's partial sums are formed on one thread by Eigen's kernels
// on that chunk alone (single-threaded code whose order of operations
// depends on the shapes and the alignment of the data only), and the
// partial sums of the chunks are added in chunk order on the calling thread.
// So every result is the same, bit for bit, on any number of threads.
#pragma once

#include <Eigen/Core>

#include <functional>

namespace modes::basis {

// Rows of a chunk (the last one may be shorter).
inline constexpr Eigen::Index kChunkRows = 1024;
// Chunks a thread gets at least: below that, fewer threads share a pass
// (waking one costs more than it saves).
inline constexpr Eigen::Index kChunksPerThread = 2;

Eigen::Index chunk_count(Eigen::Index n);

// The threads of a pass over n rows, at most `threads`, at least 1.
int team(Eigen::Index n, int threads);

// Runs work(chunk, first, rows) for every chunk of n rows, spread over up to
// `threads` threads.  Each chunk must touch only its own rows and results.
void for_chunks(Eigen::Index n, int threads,
                const std::function<void(Eigen::Index chunk, Eigen::Index first, Eigen::Index rows)>& work);

// a'b over n values.
double dot(const double* a, const double* b, Eigen::Index n, int threads);

// One pass over the n rows of f and of the `cols` columns of V (column-major,
// n rows each), chunk by chunk: prepare(first, rows) (element by element,
// anything that sets those rows of f), then f <- f - V h when h is not
// null, then the partial sums of |f|^2 and of V'f.  Returns |f|^2 and sets
// vf (cols values) to V'f, both summed over the chunks in order.
double sweep(const double* V, Eigen::Index n, Eigen::Index cols, double* f, const double* h,
             double* vf, int threads,
             const std::function<void(Eigen::Index first, Eigen::Index rows)>& prepare = {});

}  // namespace modes::basis
