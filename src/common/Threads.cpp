#include "common/Threads.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace threads {

namespace {

// The CPUs the calling thread may run on: its affinity mask, which taskset,
// numactl and batch schedulers narrow (the hardware threads of the machine
// are more).  The mask may name more CPUs than a cpu_set_t holds, so the set
// grows until the kernel's mask fits.  0 when it cannot be read.
int allowed_cpus() {
  for (std::size_t cpus = CPU_SETSIZE; cpus <= (std::size_t{1} << 22); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) return 0;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    const bool read = ::sched_getaffinity(0, size, set) == 0;
    const int err = errno;
    const int count = read ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (read || err != EINVAL) return count;
  }
  return 0;
}

int default_thread_count() {
  int n = allowed_cpus();
  if (n <= 0) {
    const unsigned hardware = std::thread::hardware_concurrency();
    n = hardware == 0 ? 1 : static_cast<int>(hardware);
  }
  if (const char* env = std::getenv("OMP_NUM_THREADS")) {
    // The first entry of a list such as "4,2" caps this level.
    const std::string_view s(env);
    int cap = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), cap);
    if (r.ec == std::errc() && cap > 0 && cap < n) n = cap;
  }
  return n;
}

std::atomic<int> g_threads{0};  // 0: not yet decided
// Spin scopes open in the process, and how long a waiting thread spins in one.
std::atomic<int> g_spin_scopes{0};
constexpr std::chrono::microseconds kSpinTime{100};
// The share of the threads that a thread of run_beside works with (0: all).
thread_local int t_share = 0;

// Worker threads kept for the rest of the run: starting a thread can take a
// millisecond, and a run has many short parallel stages.  Stages started at
// the same time (run_beside) get threads of their own, idle ones first; a
// stage started from inside a worker gets none and runs on its calling
// thread.
class Pool {
 public:
  // A job, run by every thread it is started on; it stays in place until
  // wait() has seen all of them return.
  struct Job {
    std::function<void()> run;
    std::atomic<std::size_t> running{0};  // threads started on it and not yet returned
  };
  // Starts job.run() on up to n threads of the pool, creating threads as
  // needed; the number started, 0 from inside a worker or when no thread
  // can start.
  std::size_t start(Job& job, std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (in_worker) return 0;
    while (threads_.size() - assigned_ < n) {
      try {
        threads_.emplace_back([this] { loop(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    n = std::min(n, threads_.size() - assigned_);
    if (n == 0) return 0;
    assigned_ += n;
    job.running.store(n, std::memory_order_relaxed);
    for (std::size_t k = 0; k < n; ++k) queue_.push_back(&job);
    queued_.store(queue_.size(), std::memory_order_release);
    // Spinning workers take entries without a wake-up; the others sleep.
    const std::size_t spinning = std::min(spinning_, queue_.size());
    const std::size_t wake = std::min(queue_.size() - spinning, sleeping_);
    if (wake > 0 && wake == sleeping_) {
      work_.notify_all();
    } else {
      for (std::size_t k = 0; k < wake; ++k) work_.notify_one();
    }
    return n;
  }
  // Waits until every thread started on the job has returned.
  void wait(const Job& job) {
    if (spin_until([&] { return job.running.load(std::memory_order_acquire) == 0; })) return;
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return job.running.load(std::memory_order_relaxed) == 0; });
  }

 private:
  // While a spin scope is open, checks ready() for up to kSpinTime before
  // giving up (false): a thread that waits for work expected within
  // microseconds sees it at once, where a wake-up can cost a hundred.
  template <class Ready>
  static bool spin_until(Ready&& ready) {
    if (g_spin_scopes.load(std::memory_order_relaxed) == 0) return ready();
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    for (int k = 0;; ++k) {
      if (ready()) return true;
      pause();
      if (k % 64 == 63 && std::chrono::steady_clock::now() >= until) return ready();
    }
  }
  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }

  void loop() {
    in_worker = true;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (queue_.empty()) {
        ++spinning_;
        lock.unlock();
        spin_until([&] { return queued_.load(std::memory_order_acquire) > 0; });
        lock.lock();
        --spinning_;
        if (queue_.empty()) {
          ++sleeping_;
          work_.wait(lock, [&] { return !queue_.empty(); });
          --sleeping_;
        }
      }
      Job* job = queue_.front();
      queue_.pop_front();
      queued_.store(queue_.size(), std::memory_order_relaxed);
      lock.unlock();
      job->run();
      lock.lock();
      --assigned_;
      if (job->running.fetch_sub(1, std::memory_order_acq_rel) == 1) done_.notify_all();
    }
  }

  static thread_local bool in_worker;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::vector<std::thread> threads_;
  std::deque<Job*> queue_;     // one entry for every start not yet picked up
  std::atomic<std::size_t> queued_{0};  // queue_.size(), read without the lock
  std::size_t assigned_ = 0;  // threads given a job that has not returned
  std::size_t spinning_ = 0;  // idle workers spinning for work
  std::size_t sleeping_ = 0;  // idle workers waiting on work_
};

thread_local bool Pool::in_worker = false;

// The pool of this process.  Never destroyed: its threads wait for work
// until the process ends.  A child made by fork() has none of its parent's
// threads and starts a pool of its own.
Pool& pool() {
  static std::mutex mutex;
  static Pool* p = nullptr;
  static pid_t owner = 0;
  std::lock_guard<std::mutex> lock(mutex);
  if (p == nullptr || owner != ::getpid()) {
    p = new Pool;
    owner = ::getpid();
  }
  return *p;
}

}  // namespace

int thread_count() {
  if (t_share > 0) return t_share;
  int n = g_threads.load(std::memory_order_relaxed);
  if (n == 0) {
    n = default_thread_count();
    g_threads.store(n, std::memory_order_relaxed);
  }
  return n;
}

void set_thread_count(int threads) {
  g_threads.store(threads > 0 ? threads : 0, std::memory_order_relaxed);
}

void ordered_chunks(std::size_t count, const std::function<void(std::size_t, std::string&)>& make,
                    const std::function<bool(std::size_t, std::string&)>& take) {
  // The calling thread writes what the workers make: it keeps a hardware
  // thread of its own.
  const int all = thread_count();
  const std::size_t threads =
      std::min(static_cast<std::size_t>(all > 2 ? all - 1 : all), count);
  auto serial = [&] {
    std::string buffer;
    for (std::size_t k = 0; k < count; ++k) {
      buffer.clear();
      make(k, buffer);
      if (!take(k, buffer)) return;
    }
  };
  if (threads <= 1) return serial();

  // Chunk k lives in slot k % window from its make until its take.
  const std::size_t window = 2 * threads;
  struct Slot {
    std::string buffer;
    std::exception_ptr error;
    bool ready = false;
  };
  std::vector<Slot> slots(window);
  std::mutex mutex;
  std::condition_variable space;  // a slot came free, or the run ends
  std::condition_variable made;   // the chunk the calling thread waits for is ready
  std::size_t next = 0;           // the next chunk to make
  std::size_t taken = 0;          // chunks taken so far
  std::size_t idle = 0;           // workers waiting for a free slot
  bool awaiting = false;          // the calling thread waits for chunk `taken`
  bool ending = false;

  // Wake-ups go only to a thread that waits for them, and they are few: on
  // some machines (virtual ones above all) a wake-up costs the waker a
  // millisecond, as much as making a chunk.  The calling thread wakes one
  // idle worker only when half the slots have come free (or when no chunk
  // is left in the making); a worker that takes a slot wakes the next idle
  // one while free slots remain, so the wake-ups run down the workers and
  // cost the writing thread one call per batch.
  auto worker = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      if (!(ending || next >= count || next < taken + window)) {
        ++idle;
        space.wait(lock, [&] { return ending || next >= count || next < taken + window; });
        --idle;
      }
      if (ending || next >= count) return;
      const std::size_t k = next++;
      Slot& slot = slots[k % window];
      const bool more_free = idle > 0 && next < count && next < taken + window;
      lock.unlock();
      if (more_free) space.notify_one();
      try {
        slot.buffer.clear();
        make(k, slot.buffer);
      } catch (...) {
        slot.error = std::current_exception();
      }
      lock.lock();
      slot.ready = true;
      if (awaiting && k == taken) made.notify_one();
    }
  };

  Pool::Job job{worker};
  auto finish = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ending = true;
    }
    space.notify_all();
    pool().wait(job);
  };
  if (pool().start(job, threads) == 0) return serial();

  try {
    for (std::size_t k = 0; k < count; ++k) {
      Slot& slot = slots[k % window];
      {
        std::unique_lock<std::mutex> lock(mutex);
        awaiting = true;
        made.wait(lock, [&] { return slot.ready; });
        awaiting = false;
      }
      if (slot.error) std::rethrow_exception(slot.error);
      const bool more = take(k, slot.buffer);
      bool wake = false;
      {
        std::lock_guard<std::mutex> lock(mutex);
        slot.ready = false;
        taken = k + 1;
        if (!more) ending = true;
        // Free slots: taken + window - next.  With every chunk started taken
        // (next == taken) an idle worker is woken whatever the count, so
        // the chunk awaited next is always made.
        wake = idle > 0 && (2 * (taken + window - next) >= window || next == taken);
      }
      if (wake) space.notify_one();
      if (!more) break;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void parallel_chunks(std::size_t count, const std::function<void(std::size_t)>& work,
                     int max_threads) {
  const int all = max_threads > 0 ? std::min(thread_count(), max_threads) : thread_count();
  const std::size_t threads = std::min(static_cast<std::size_t>(all), count);
  if (threads <= 1) {
    for (std::size_t k = 0; k < count; ++k) work(k);
    return;
  }
  // The calling thread and the workers take the chunks in turn; the first
  // exception, by chunk, is thrown once they all have stopped.
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::exception_ptr error;
  std::size_t error_chunk = count;
  auto chunks = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < count;) {
      try {
        work(k);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (k < error_chunk) {
          error = std::current_exception();
          error_chunk = k;
        }
        next.store(count);
      }
    }
  };
  Pool::Job job{chunks};
  const bool pooled = pool().start(job, threads - 1) > 0;
  chunks();
  if (pooled) pool().wait(job);
  if (error) std::rethrow_exception(error);
}

SpinScope::SpinScope() { g_spin_scopes.fetch_add(1, std::memory_order_relaxed); }
SpinScope::~SpinScope() { g_spin_scopes.fetch_sub(1, std::memory_order_relaxed); }

void run_beside(const std::function<void()>& beside, const std::function<void()>& main) {
  auto in_turn = [&] {
    main();
    beside();
  };
  const int all = thread_count();
  if (all < kBesideThreads) return in_turn();
  // A third of the threads (at least two) for `beside`, the rest for `main`.
  const int share = std::max(2, all / 3);
  std::exception_ptr beside_error;
  std::thread other;
  try {
    other = std::thread([&] {
      t_share = share;
      try {
        beside();
      } catch (...) {
        beside_error = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    return in_turn();
  }
  struct Share {
    int saved = t_share;
    explicit Share(int n) { t_share = n; }
    ~Share() { t_share = saved; }
  };
  try {
    Share mine(all - share);
    main();
  } catch (...) {
    other.join();
    throw;
  }
  other.join();
  if (beside_error) std::rethrow_exception(beside_error);
}

}  // namespace threads
