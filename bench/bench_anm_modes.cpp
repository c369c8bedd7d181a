// The modes solver on synthetic networks at protein density (one node per
// 110 cubic Angstrom, uniform in a cube), cutoff 15, 20 non-trivial modes:
// the methods side by side at 3,000 nodes (Lanczos on the projected Hessian,
// shift-invert Lanczos on the indefinite factorisation of the spectrum check,
// on CHOLMOD's supernodal and on Eigen's simplicial Cholesky factorisation,
// the dense solution; each with the spectrum check, which the method rule's
// choice, Automatic, includes), the Lanczos method at 14,640 and 50,000
// nodes on the run's threads, on one, and with the nodes left in their
// (random) order, and the automatic choice at 14,640 nodes.  Other shapes:
// bench/modes_shapes.sh.  "peak_MB" is the peak resident memory of the process so far:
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
#include "random_network.hpp"

namespace {

using bench::Network;

const Network& network_of(int32_t n) { return bench::network_of(n, 15.0f); }

void solve(benchmark::State& state, modes::Factorisation method, int threads = 0,
           int64_t spatial = 0) {
  const Network& net = network_of(static_cast<int32_t>(state.range(0)));
  const network::Nodes& nd = net.nodes;
  modes::SolveOptions o;
  o.method = method;
  o.threads = threads;
  o.spatial_order_nodes = spatial;
  double lowest = 0.0;  // kept, so that the solution is not optimised away
  for (auto _ : state) {
    const modes::ModeSet m =
        modes::network_modes(nd.x, nd.y, nd.z, net.contacts.start, net.contacts.index, nd.w, 1.0f,
                             20, o);
    lowest = m.values[static_cast<std::size_t>(m.zero_count)];
    benchmark::DoNotOptimize(lowest);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Lanczos(benchmark::State& s) { solve(s, modes::Factorisation::krylov); }
// The same on one thread, and with the nodes in the order given (random in
// space) at every size.
void LanczosOneThread(benchmark::State& s) { solve(s, modes::Factorisation::krylov, 1); }
void LanczosGivenOrder(benchmark::State& s) {
  solve(s, modes::Factorisation::krylov, 0, int64_t{1} << 40);
}
void Cholmod(benchmark::State& s) {
  if (!modes::cholmod_available()) {
    s.SkipWithError("built without CHOLMOD (configure with -DWITH_CHOLMOD=ON)");
    return;
  }
  solve(s, modes::Factorisation::cholmod);
}
void EigenLLT(benchmark::State& s) { solve(s, modes::Factorisation::eigen_llt); }
void ShiftInvert(benchmark::State& s) { solve(s, modes::Factorisation::shift_invert); }
void Automatic(benchmark::State& s) { solve(s, modes::Factorisation::automatic); }
void Dense(benchmark::State& s) { solve(s, modes::Factorisation::dense); }

}  // namespace

BENCHMARK(Lanczos)->Arg(3000)->Arg(14640)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LanczosOneThread)->Arg(3000)->Arg(14640)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LanczosGivenOrder)->Arg(14640)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Cholmod)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EigenLLT)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ShiftInvert)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Automatic)->Arg(3000)->Arg(14640)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Dense)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
