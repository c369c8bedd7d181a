// The GNM solver on synthetic networks at protein density (one node per 110
// cubic Angstrom, uniform in a cube), cutoff 10, 20 non-trivial modes: 3,000
// nodes (Lanczos and dense), 14,640 and 100,000 nodes (Lanczos), and the
// cross-correlations of 3,000 nodes, the largest network they are written
// for.  "peak_MB" is the peak resident memory of the process so far: run one
// size per process for memory figures (--benchmark_filter).  The whole
// program against ProDy's GNM: bench/gnm_vs_prody.sh.
//
// Run: build/bench/bench_gnm_modes [--benchmark_filter=Lanczos/100000]
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "modes/Correlations.hpp"
#include "modes/GNM_Modes.hpp"
#include "random_network.hpp"

namespace {

using bench::Network;

const Network& network_of(int32_t n) { return bench::network_of(n, 10.0f); }

modes::ModeSet solve(const Network& net, modes::Factorisation method) {
  const network::Nodes& nd = net.nodes;
  modes::SolveOptions o;
  o.method = method;
  return modes::gnm_modes(nd.x, nd.y, nd.z, net.contacts.start, net.contacts.index, nd.w, 1.0f,
                          20, o);
}

void peak(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void modes_of(benchmark::State& state, modes::Factorisation method) {
  const Network& net = network_of(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    const modes::ModeSet m = solve(net, method);
    benchmark::DoNotOptimize(m.values.back());
  }
  peak(state);
}

void Lanczos(benchmark::State& s) { modes_of(s, modes::Factorisation::krylov); }
void Dense(benchmark::State& s) { modes_of(s, modes::Factorisation::dense); }

void Correlations(benchmark::State& state) {
  const modes::ModeSet m =
      solve(network_of(static_cast<int32_t>(state.range(0))), modes::Factorisation::krylov);
  for (auto _ : state) {
    const std::vector<double> c = modes::cross_correlations(m);
    benchmark::DoNotOptimize(c.back());
  }
  peak(state);
}

}  // namespace

BENCHMARK(Lanczos)->Arg(300)->Arg(900)->Arg(3000)->Arg(14640)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Dense)->Arg(300)->Arg(900)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Correlations)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
