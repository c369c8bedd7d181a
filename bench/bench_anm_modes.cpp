// The modes solver on synthetic networks at protein density (one node per
// 110 cubic Angstrom, uniform in a cube), cutoff 15, 20 non-trivial modes:
// the methods side by side at 3,000 nodes (Lanczos on the projected Hessian,
// shift-invert Lanczos on CHOLMOD's supernodal and on Eigen's simplicial
// Cholesky factorisation, the dense solution), and the Lanczos method at
// 14,640 nodes.  "peak_MB" is the peak resident memory of the process so far:
// run one size per process for memory figures (--benchmark_filter).
// The whole program against ProDy: bench/modes_vs_prody.sh.
//
// Run: build/bench_anm_modes [--benchmark_filter=Lanczos]
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "modes/ANM_Modes.hpp"

namespace {

struct Network {
  std::vector<double> x, y, z, w;
  std::vector<int64_t> start;
  std::vector<int32_t> index;
};

const Network& network(int32_t n) {
  static std::vector<std::pair<int32_t, Network>> cache;
  for (const auto& [size, net] : cache)
    if (size == n) return net;
  Network net;
  std::mt19937_64 gen(static_cast<uint64_t>(n));
  std::uniform_real_distribution<double> u(0.0, std::cbrt(110.0 * n));
  for (int32_t i = 0; i < n; ++i) {
    net.x.push_back(u(gen));
    net.y.push_back(u(gen));
    net.z.push_back(u(gen));
  }
  net.w.assign(static_cast<std::size_t>(n), 1.0);
  modes::find_pairs(net.x, net.y, net.z, 15.0f, net.start, net.index);
  cache.emplace_back(n, std::move(net));
  return cache.back().second;
}

void solve(benchmark::State& state, modes::Factorisation method) {
  const Network& net = network(static_cast<int32_t>(state.range(0)));
  modes::SolveOptions o;
  o.method = method;
  double lowest = 0.0;  // kept, so that the solution is not optimised away
  for (auto _ : state) {
    const modes::ModeSet m =
        modes::network_modes(net.x, net.y, net.z, net.start, net.index, net.w, 1.0f, 20, o);
    lowest = m.values[static_cast<std::size_t>(m.zero_count)];
    benchmark::DoNotOptimize(lowest);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Lanczos(benchmark::State& s) { solve(s, modes::Factorisation::krylov); }
void Cholmod(benchmark::State& s) { solve(s, modes::Factorisation::cholmod); }
void EigenLLT(benchmark::State& s) { solve(s, modes::Factorisation::eigen_llt); }
void Dense(benchmark::State& s) { solve(s, modes::Factorisation::dense); }

}  // namespace

BENCHMARK(Lanczos)->Arg(3000)->Arg(14640)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Cholmod)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EigenLLT)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Dense)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
