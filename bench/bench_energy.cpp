// Energy evaluation of a 3,000-node pathway of 200 steps: the pair list of
// the end structures' cell grids against the plain loop over all pairs that
// recomputes the end distances for every step.  Both must give the same
// table, byte for byte; the check runs before the timings.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pathway/Energy_evaluation.hpp"
#include "pathway/all_pairs_energy.hpp"

namespace {

constexpr int32_t kNodes = 3000;
constexpr int32_t kSteps = 200;
const tp::EnergyParameters kParams{1.0f, 10.0f, 0.5f, 0.0f};

// Nodes at protein density (one per 100 cubic Angstrom) in a cube; the last
// step a smooth bend of the first plus noise, the steps in between on the
// straight line with a wobble.
const tp::Intermediates& pathway() {
  static const tp::Intermediates x = [] {
    const std::size_t n = kNodes, w = 3 * n;
    uint32_t seed = 2024u;
    auto rnd = [&] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    const float edge = 67.0f;  // 3000 * 100 A^3 = 67^3
    std::vector<float> a(w), b(w);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t k = 0; k < 3; ++k) a[k * n + i] = edge * rnd();
      b[i] = a[i] + 0.05f * a[2 * n + i] + rnd();
      b[n + i] = a[n + i] + rnd();
      b[2 * n + i] = a[2 * n + i] - 0.05f * a[i] + rnd();
    }
    tp::Intermediates out(w * kSteps);
    for (int32_t s = 0; s < kSteps; ++s) {
      const float f = static_cast<float>(s) / static_cast<float>(kSteps - 1);
      const float wobble = (s == 0 || s == kSteps - 1) ? 0.0f : 0.4f;
      for (std::size_t q = 0; q < w; ++q)
        out[static_cast<std::size_t>(s) * w + q] = f * (b[q] - a[q]) + a[q] + wobble * (rnd() - 0.5f);
    }
    return out;
  }();
  return x;
}

// The loop of the definition: every pair i < j, every step, the end
// distances recomputed each time.
void all_pairs(const tp::EnergyParameters& p, int32_t n, int32_t m, const tp::Intermediates& x,
               tp::EnergyTable& t) {
  pw::all_pairs_energies(p, n, m, x, t.eng1, t.eng2);
  tp::finish_energy_table(p, n, m, x, t);
}

void check_identical() {
  tp::EnergyTable fast, plain;
  tp::energy_table(kParams, kNodes, kSteps, pathway(), fast);
  all_pairs(kParams, kNodes, kSteps, pathway(), plain);
  std::string a, b;
  tp::format_energy_table(fast, a);
  tp::format_energy_table(plain, b);
  if (a != b) {
    std::fprintf(stderr, "energy tables differ\n");
    std::exit(1);
  }
  std::fprintf(stderr, "energy tables identical (%zu bytes)\n", a.size());
}

void BM_EnergyTable_PairList(benchmark::State& state) {
  for (auto _ : state) {
    tp::EnergyTable t;
    tp::energy_table(kParams, kNodes, kSteps, pathway(), t);
    benchmark::DoNotOptimize(t.energy.data());
  }
}
BENCHMARK(BM_EnergyTable_PairList)->Unit(benchmark::kMillisecond);

void BM_EnergyTable_AllPairs(benchmark::State& state) {
  for (auto _ : state) {
    tp::EnergyTable t;
    all_pairs(kParams, kNodes, kSteps, pathway(), t);
    benchmark::DoNotOptimize(t.energy.data());
  }
}
BENCHMARK(BM_EnergyTable_AllPairs)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  check_identical();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
