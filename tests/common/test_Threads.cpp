// The ordered chunk pipeline: chunks are taken in order whatever the thread
// count, the chunks in flight stay bounded, a stop or an exception ends the
// run at the same chunk as on one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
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
    EXPECT_EQ(rec::thread_count(), 5);
  }
  EXPECT_GE(rec::thread_count(), 1);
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
        rec::ordered_chunks(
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
    rec::ordered_chunks(200, make, take);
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
      rec::ordered_chunks(200, failing, take_all);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "chunk 77");
    }
    EXPECT_EQ(taken.size(), 77u);
    taken.clear();
    EXPECT_THROW(rec::ordered_chunks(200, make, take_all), std::logic_error);
    EXPECT_EQ(taken.size(), 121u);
    // A stop in take before the failing chunk: no exception.
    taken.clear();
    rec::ordered_chunks(200, failing, take);
    EXPECT_EQ(taken.size(), 41u);
  }
}

TEST(ParallelChunks, EveryChunkRunsOnceAndTheEarliestExceptionIsThrown) {
  for (const int threads : kThreadCounts) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    ts::ThreadCount t(threads);
    std::vector<int> runs(1000, 0);
    rec::parallel_chunks(runs.size(), [&](std::size_t k) { runs[k] += 1; });
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), 1000);
    try {
      rec::parallel_chunks(1000, [](std::size_t k) {
        if (k == 300 || k == 301 || k == 700) throw std::runtime_error(std::to_string(k));
      });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "300");
    }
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
  rec::parallel_chunks(runs.size(), [&](std::size_t k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    runs[k] = 1;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EXIT(
      {
        std::vector<int> child(100, 0);
        rec::parallel_chunks(child.size(), [&](std::size_t k) { child[k] = 1; });
        std::exit(std::count(child.begin(), child.end(), 1) == 100 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
