// The ordered chunk pipeline: chunks are taken in order whatever the thread
// count, the chunks in flight stay bounded, a stop or an exception ends the
// run at the same chunk as on one thread.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/Threads.hpp"
#include "support/test_support.hpp"

namespace {

std::string chunk_text(std::size_t k) { return std::string(k % 7 + 1, static_cast<char>('a' + k % 26)); }

const int kThreadCounts[] = {1, 2, 3, 8};

}  // namespace

TEST(Threads, CountIsSetForTheRunAndZeroRestoresTheDefault) {
  {
    ts::ThreadCount t(5);
    EXPECT_EQ(threads::thread_count(), 5);
  }
  EXPECT_GE(threads::thread_count(), 1);
}

// Paces of the two sides: the workers idle while a slow writer frees one
// slot at a time (they are woken in batches), or the writer waits on slow
// workers.
enum class Pace { even, slow_take, slow_make };

TEST(OrderedChunks, EveryChunkIsTakenOnceInOrderWithItsText) {
  for (const int threads : kThreadCounts)
    for (const std::size_t count : {0u, 1u, 5u, 300u})
      for (const Pace pace : {Pace::even, Pace::slow_take, Pace::slow_make}) {
        if (pace != Pace::even && count < 300) continue;
        SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " chunks, pace "
                                        << static_cast<int>(pace));
        auto pause = [](std::size_t k) {
          if (k % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        };
        ts::ThreadCount t(threads);
        std::atomic<int> in_flight{0}, most{0};
        std::vector<std::size_t> order;
        std::string joined, want;
        threads::ordered_chunks(
            count,
            [&](std::size_t k, std::string& text) {
              EXPECT_TRUE(text.empty());
              const int now = ++in_flight;
              int m = most.load();
              while (now > m && !most.compare_exchange_weak(m, now)) {
              }
              text = chunk_text(k);
              if (pace == Pace::slow_make) pause(k);
            },
            [&](std::size_t k, std::string& text) {
              if (pace == Pace::slow_take) pause(k);
              --in_flight;
              order.push_back(k);
              joined += text;
              return true;
            });
        for (std::size_t k = 0; k < count; ++k) want += chunk_text(k);
        EXPECT_EQ(order.size(), count);
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        EXPECT_EQ(joined, want);
        EXPECT_LE(most.load(), 2 * threads);
      }
}

TEST(OrderedChunks, AStopOrAnExceptionEndsTheRunAtTheSameChunk) {
  for (const int threads : kThreadCounts) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    ts::ThreadCount t(threads);
    std::vector<std::size_t> taken;
    auto make = [](std::size_t k, std::string& text) { text = chunk_text(k); };
    auto take = [&](std::size_t k, std::string&) {
      taken.push_back(k);
      return k != 40;
    };
    threads::ordered_chunks(200, make, take);
    EXPECT_EQ(taken.size(), 41u);
    EXPECT_EQ(taken.back(), 40u);

    // The earliest chunk that throws is the one reported; the chunks before
    // it are taken, none after it.  A take that throws ends the run at once.
    taken.clear();
    auto failing = [](std::size_t k, std::string& text) {
      if (k == 170 || k == 77) throw std::runtime_error("chunk " + std::to_string(k));
      text = chunk_text(k);
    };
    auto take_all = [&](std::size_t k, std::string&) {
      taken.push_back(k);
      if (k == 120) throw std::logic_error("take");
      return true;
    };
    try {
      threads::ordered_chunks(200, failing, take_all);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "chunk 77");
    }
    EXPECT_EQ(taken.size(), 77u);
    taken.clear();
    EXPECT_THROW(threads::ordered_chunks(200, make, take_all), std::logic_error);
    EXPECT_EQ(taken.size(), 121u);
    // A stop in take before the failing chunk: no exception.
    taken.clear();
    threads::ordered_chunks(200, failing, take);
    EXPECT_EQ(taken.size(), 41u);
  }
}

TEST(ParallelChunks, EveryChunkRunsOnceAndTheEarliestExceptionIsThrown) {
  for (const int threads : kThreadCounts) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    ts::ThreadCount t(threads);
    std::vector<int> runs(1000, 0);
    threads::parallel_chunks(runs.size(), [&](std::size_t k) { runs[k] += 1; });
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), 1000);
    try {
      threads::parallel_chunks(1000, [](std::size_t k) {
        if (k == 300 || k == 301 || k == 700) throw std::runtime_error(std::to_string(k));
      });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "300");
    }
  }
}

// A cap below the thread count: every chunk runs once, never on more threads
// at a time than the cap allows (the chunks wait a little, so that threads
// beyond the cap would overlap them).
TEST(ParallelChunks, NoMoreThreadsThanTheCapRunAtATime) {
  ts::ThreadCount t(8);
  for (const int cap : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "cap " << cap);
    std::vector<int> runs(48, 0);
    std::atomic<int> running{0}, most{0};
    threads::parallel_chunks(
        runs.size(),
        [&](std::size_t k) {
          const int now = ++running;
          for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          runs[k] += 1;
          --running;
        },
        cap);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), 48);
    EXPECT_LE(most.load(), cap);
    EXPECT_GE(most.load(), 1);
  }
}

TEST(ParallelChunksDeathTest, AForkedChildRunsOnThreadsOfItsOwn) {
  // The parent's workers do not exist in a child made by fork(): the child
  // must start its own instead of waiting for them.
  ts::ThreadCount t(4);
  std::vector<int> runs(100, 0);
  // Chunks long enough for every worker to take some; then the workers are
  // left time to fall idle, so that none is starting up inside the C
  // library when the process forks.
  threads::parallel_chunks(runs.size(), [&](std::size_t k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    runs[k] = 1;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EXIT(
      {
        std::vector<int> child(100, 0);
        threads::parallel_chunks(child.size(), [&](std::size_t k) { child[k] = 1; });
        std::exit(std::count(child.begin(), child.end(), 1) == 100 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The default count is the number of CPUs the process may run on (what
// `taskset -c 0-1` or a batch scheduler leaves it), not every hardware
// thread of the machine; a positive OMP_NUM_THREADS caps it.  Each case runs
// in a child with two CPUs, so that the mask and the environment stay there.
TEST(ThreadsDeathTest, TheDefaultCountIsTheCpusOfTheAffinityMaskCappedByOmpNumThreads) {
  cpu_set_t mask, two;
  CPU_ZERO(&mask);
  CPU_ZERO(&two);
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) GTEST_SKIP() << "the CPU mask is not readable";
  int found = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu)
    if (CPU_ISSET(cpu, &mask)) {
      CPU_SET(cpu, &two);
      ++found;
    }
  if (found < 2) GTEST_SKIP() << "fewer than two CPUs";
  const struct {
    const char* omp;  // OMP_NUM_THREADS, or unset
    int threads;
  } cases[] = {{nullptr, 2}, {"1", 1}, {"8", 2}, {"1,4", 1}, {"0", 2}, {"none", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.omp ? c.omp : "unset");
    EXPECT_EXIT(
        {
          if (sched_setaffinity(0, sizeof two, &two) != 0) std::exit(100);
          if (c.omp)
            ::setenv("OMP_NUM_THREADS", c.omp, 1);
          else
            ::unsetenv("OMP_NUM_THREADS");
          threads::set_thread_count(0);
          std::exit(threads::thread_count());
        },
        testing::ExitedWithCode(c.threads), "");
  }
}

TEST(Threads, RunBesideRunsBothTasksAtOnceOnTheirShareOfTheThreads) {
  for (const int threads : {1, 2, 3, 4, 8, 15}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    ts::ThreadCount t(threads);
    const bool together = threads >= threads::kBesideThreads;
    const int beside_share = together ? std::max(2, threads / 3) : threads;
    const int main_share = together ? threads - beside_share : threads;
    std::atomic<bool> beside_started{false};
    std::vector<std::string> order;
    std::mutex order_mutex;
    auto note = [&](const char* what) {
      std::lock_guard<std::mutex> lock(order_mutex);
      order.push_back(what);
    };
    std::vector<int> beside_runs(500, 0);
    std::string main_text, beside_text;
    int seen_beside = 0, seen_main = 0;
    bool main_saw_beside = false;
    threads::run_beside(
        [&] {
          beside_started = true;
          note("beside");
          seen_beside = threads::thread_count();
          threads::parallel_chunks(beside_runs.size(), [&](std::size_t k) { beside_runs[k] += 1; });
          threads::ordered_chunks(
              200, [](std::size_t k, std::string& b) { b = chunk_text(k); },
              [&](std::size_t, std::string& b) {
                beside_text += b;
                return true;
              });
        },
        [&] {
          note("main");
          seen_main = threads::thread_count();
          // Running at the same time, main sees beside start while it waits.
          if (together) {
            for (int i = 0; i < 5000 && !beside_started; ++i)
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          main_saw_beside = beside_started;
          threads::ordered_chunks(
              300, [](std::size_t k, std::string& b) { b = chunk_text(k + 1); },
              [&](std::size_t, std::string& b) {
                main_text += b;
                return true;
              });
        });
    EXPECT_EQ(seen_beside, beside_share);
    EXPECT_EQ(seen_main, main_share);
    EXPECT_EQ(main_saw_beside, together);
    EXPECT_EQ(threads::thread_count(), threads);
    if (!together) {
      EXPECT_EQ(order, (std::vector<std::string>{"main", "beside"}));
    }
    EXPECT_EQ(std::count(beside_runs.begin(), beside_runs.end(), 1), 500);
    std::string want_main, want_beside;
    for (std::size_t k = 0; k < 300; ++k) want_main += chunk_text(k + 1);
    for (std::size_t k = 0; k < 200; ++k) want_beside += chunk_text(k);
    EXPECT_EQ(main_text, want_main);
    EXPECT_EQ(beside_text, want_beside);

    // Failures: main's is thrown once beside has returned; beside's when
    // main succeeds.
    for (const int failing : {1, 2, 3}) {  // 1 main, 2 beside, 3 both
      std::atomic<bool> beside_done{false};
      try {
        threads::run_beside(
            [&] {
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
              beside_done = true;
              if (failing & 2) throw std::runtime_error("beside");
            },
            [&] {
              if (failing & 1) throw std::runtime_error("main");
            });
        ADD_FAILURE() << "no exception";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), failing & 1 ? "main" : "beside");
        EXPECT_TRUE(beside_done || (!together && (failing & 1)));
      }
      EXPECT_EQ(threads::thread_count(), threads);
    }
  }
}
