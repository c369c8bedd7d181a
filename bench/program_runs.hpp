// Timed runs of the built programs and of their references (cp, ProDy) for
// the benchmarks that compare whole runs, and the table of ratios they print
// at the end: every ratio is of two timings taken in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.hpp"

namespace bench {

// Seconds of one shell command line run in `dir` (its output captured);
// the benchmark stops with an error when the command fails.
inline double timed(benchmark::State& state, const std::string& dir, const std::string& command,
                    const std::string& input = "") {
  const auto t0 = std::chrono::steady_clock::now();
  const ts::RunResult r = ts::shell_in(dir, command, 3600);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (r.status != 0 && input.empty()) state.SkipWithError((command + ": " + r.out + r.err).c_str());
  return s;
}

// A program run with OMP_NUM_THREADS set (threads > 0) or unset; `answer`
// goes to its standard input.
inline std::string program(const std::string& exe, int threads, const std::string& answer = "") {
  std::string env = threads > 0 ? "OMP_NUM_THREADS=" + std::to_string(threads) + " "
                                : std::string("env -u OMP_NUM_THREADS ");
  return (answer.empty() ? "" : "echo " + answer + " | ") + env + exe + " >/dev/null";
}

// The fastest of the runs of every benchmark, by name.
inline std::map<std::string, double>& best() {
  static std::map<std::string, double> b;
  return b;
}

inline void record(benchmark::State& state, const std::string& name, double seconds) {
  state.SetIterationTime(seconds);
  auto [it, fresh] = best().emplace(name, seconds);
  if (!fresh) it->second = std::min(it->second, seconds);
}

struct Ratio {
  const char* label;
  const char* slow;  // the reference, or the slower of the two
  const char* fast;
  const char* bar;   // the quality bar, for the reader
};

// Prints every ratio whose two timings were taken, with the machine's
// hardware threads.
inline void print_ratios(const std::vector<Ratio>& ratios) {
  std::printf("\nRatios (hardware threads: %u)\n", std::thread::hardware_concurrency());
  for (const Ratio& r : ratios) {
    const auto a = best().find(r.slow), b = best().find(r.fast);
    if (a == best().end() || b == best().end()) continue;
    std::printf("  %-58s %8.2f   (%s %.3f s, %s %.3f s; %s)\n", r.label, a->second / b->second,
                r.slow, a->second, r.fast, b->second, r.bar);
  }
}

// Prints the fastest time of the runs named `name`, when it was taken.
inline void print_time(const char* name, const char* label, const char* bar) {
  const auto it = best().find(name);
  if (it != best().end()) std::printf("  %s: %.3f s (%s)\n", label, it->second, bar);
}

}  // namespace bench
