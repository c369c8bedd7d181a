// How many threads the parallel stages of a run use, and the ordered
// chunk pipeline they run on: workers format consecutive chunks of an output
// into their own buffers, and the calling thread takes the buffers in order.
// Whatever the thread count, the chunks are taken in the same order with the
// same contents, so an output is the same byte for byte.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace threads {

// Threads of the parallel stages: one for every CPU the process may run on
// (its CPU affinity mask, as taskset or a batch scheduler sets it), capped by
// a positive OMP_NUM_THREADS in the environment (both read once); at least 1.  With 1 every
// stage runs on the calling thread alone.  Inside run_beside, the share of
// the calling task.
int thread_count();
// Replaces the count for the rest of the run (tests); 0 goes back to the
// default above.
void set_thread_count(int threads);

// Runs make(k, buffer) for the chunks k = 0 .. count - 1 on worker threads
// (thread_count() - 1 of them, keeping one for the caller; two when the
// count is 2), and take(k, buffer) on the calling thread for k = 0, 1, 2,
// ... in order, each after its make.  The buffer is empty when make starts.
// At most two chunks per worker are made and not yet taken at any time, so
// memory stays bounded whatever the count.  take returns false to end the
// run early: no later chunk is taken.  An exception of make(k) is thrown on
// the calling thread when chunk k's turn comes (as a run on one thread would
// throw it), one of take at once; in both cases after the workers have
// stopped.  One thread: make and take alternate on the calling thread.
void ordered_chunks(std::size_t count, const std::function<void(std::size_t, std::string&)>& make,
                    const std::function<bool(std::size_t, std::string&)>& take);

// Runs work(k) for k = 0 .. count - 1, spread over the threads (the calling
// one included; no more than `max_threads` of them when it is positive);
// returns when every one has run.  Each k must touch only its own results.
// When work throws, the chunks not yet started are skipped and the exception
// of the earliest chunk that threw is thrown.
void parallel_chunks(std::size_t count, const std::function<void(std::size_t)>& work,
                     int max_threads = 0);
// While one of these lives (in any thread of the process), a thread that
// waits for the pool's work (an idle worker, or parallel_chunks' caller for
// the workers to finish) spins for up to 100 microseconds before it sleeps,
// so that the short parallel stages that follow each other in a loop (the
// steps of an eigensolver) need no wake-ups.  Never longer: a thread with no
// work in sight after that sleeps.
class SpinScope {
 public:
  SpinScope();
  ~SpinScope();
  SpinScope(const SpinScope&) = delete;
  SpinScope& operator=(const SpinScope&) = delete;
};

// The fewest threads with which run_beside runs its two tasks at the same time.
inline constexpr int kBesideThreads = 4;
// Runs main() on the calling thread and beside() on a thread of its own at
// the same time, the stages inside each on their share of the threads (a
// third, at least two, for beside: thread_count() says so inside each);
// returns when both have returned.  With fewer than kBesideThreads threads
// main() runs, then beside().  beside must write nothing that main writes
// or reads.  An exception of main is thrown once beside has returned; else
// one of beside.
void run_beside(const std::function<void()>& beside, const std::function<void()>& main);

}  // namespace threads
