// pathway as a user runs it (answering Y), against its references in the
// same run:
//  - 3,000 nodes, about 200 steps: the whole run against the plain all-pairs
//    energy loop alone over the same number of nodes and steps;
//  - 3,000 nodes, about 990 steps: the whole run against cp of the
//    trajectory it wrote;
//  - 36,000 nodes, about 600 steps: every hardware thread against one thread.
// Two CA-only structures of random nodes at protein density (one per 100
// cubic Angstrom), the second a bend of the first plus noise, bridged by a
// straight line (no deformation iterations).  The ratios are printed at the
// end, with the hardware thread count.
//
// Run: build/bench/bench_pathway_parallel   (the files go to $TMPDIR)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/records.hpp"
#include "pathway/Energy_evaluation.hpp"
#include "pathway/all_pairs_energy.hpp"
#include "program_runs.hpp"
#include "support/test_support.hpp"

namespace {

const tp::EnergyParameters kParams{10.0f, 13.0f, 0.5f, 0.0f};  // as Energy_Function.inp below

struct Ends {
  std::vector<float> a, b;  // x of every node, then y, then z
};

Ends ends(int32_t n) {
  std::mt19937_64 gen(static_cast<uint64_t>(n));
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const float edge = std::cbrt(100.0f * static_cast<float>(n));
  const std::size_t nn = static_cast<std::size_t>(n);
  Ends e{std::vector<float>(3 * nn), std::vector<float>(3 * nn)};
  for (std::size_t i = 0; i < nn; ++i) {
    for (std::size_t k = 0; k < 3; ++k) e.a[k * nn + i] = edge * u(gen);
    e.b[i] = e.a[i] + 0.05f * e.a[2 * nn + i] + u(gen);
    e.b[nn + i] = e.a[nn + i] + u(gen);
    e.b[2 * nn + i] = e.a[2 * nn + i] - 0.05f * e.a[i] + u(gen);
  }
  return e;
}

std::string structure(const std::vector<float>& p, int32_t n) {
  //  ATOM serial, CA, ALA, chain (a new one every 9,999 residues), residue, x y z
  static const rec::Format atom("(A6,I5,1x,A4,1x,A3,1x,A1,I4,4x,3F8.3,2F6.2,10x,A2)");
  const std::size_t nn = static_cast<std::size_t>(n);
  std::string text;
  for (int32_t i = 0; i < n; ++i) {
    const char chain = static_cast<char>('A' + i / 9999);
    const auto k = static_cast<std::size_t>(i);
    rec::format_to(text, atom,
                   {"ATOM  ", i % 99999 + 1, " CA ", "ALA", std::string_view(&chain, 1), i % 9999 + 1,
                    p[k], p[nn + k], p[2 * nn + k], 1.0f, 0.0f, " C"});
  }
  return text + "END\n";
}

// A working directory for a run of n nodes and about `steps` steps.
std::string pathway_run(int32_t n, int32_t steps) {
  static ts::TempDir root;
  const std::string dir = root.file(rec::join({"p", rec::int_text(n), "_", rec::int_text(steps)}));
  std::filesystem::create_directory(dir);
  const Ends e = ends(n);
  ts::write_file(dir + "/aaaa.pdb", structure(e.a, n));
  ts::write_file(dir + "/bbbb.pdb", structure(e.b, n));
  double sum = 0.0;
  for (std::size_t q = 0; q < e.a.size(); ++q) sum += (e.a[q] - e.b[q]) * (e.a[q] - e.b[q]);
  const double interval = std::sqrt(sum / n) / (steps - 0.5);
  ts::write_file(dir + "/Transition_Pathway.inp",
                 "# first\n# -\naaaa\n# second\n# -\nbbbb\n# iterations\n# -\n0\n# interval\n# -\n" +
                     rec::format(rec::layout("(F10.6)"), {interval}) + "\n# first model\n# -\n1\n");
  ts::write_file(dir + "/Energy_Function.inp",
                 "# spring\n# -\n10.0\n# cutoff\n# -\n13.0\n# coupling\n# -\n0.5\n# offset\n# -\n0.0\n");
  ts::write_file(dir + "/PDB Nodes Atoms.inp", " CA \n P  \n====\n");
  return dir;
}

const std::string& dir(int32_t n, int32_t steps) {
  static std::map<std::pair<int32_t, int32_t>, std::string> dirs;
  auto it = dirs.find({n, steps});
  if (it == dirs.end()) it = dirs.emplace(std::make_pair(n, steps), pathway_run(n, steps)).first;
  return it->second;
}

// Every run, as every copy, starts without the files it writes.
void run(benchmark::State& state, int32_t n, int32_t steps, const char* name, int threads) {
  const std::string& d = dir(n, steps);
  for (auto _ : state) {
    for (const auto& e : std::filesystem::directory_iterator(d))
      if (e.path().filename().string().rfind("[aaaa-bbbb]", 0) == 0) std::filesystem::remove(e.path());
    bench::record(state, name, bench::timed(state, d, bench::program(PATHWAY_EXE, threads, "Y")));
  }
}

void BM_Pathway3k200(benchmark::State& s) { run(s, 3000, 200, "pathway 3k x 200", 0); }
void BM_Pathway3k990(benchmark::State& s) { run(s, 3000, 990, "pathway 3k x 990", 0); }
void BM_Pathway36k600_AllThreads(benchmark::State& s) { run(s, 36000, 600, "pathway 36k x 600, all threads", 0); }
void BM_Pathway36k600_OneThread(benchmark::State& s) { run(s, 36000, 600, "pathway 36k x 600, 1 thread", 1); }

void BM_AllPairsEnergyLoop3k200(benchmark::State& state) {
  // The straight line between the same ends, 202 steps as the run plans them.
  const int32_t n = 3000, m = 202;
  const Ends e = ends(n);
  const std::size_t w = e.a.size();
  tp::Intermediates x(w * m);
  for (int32_t s = 0; s < m; ++s) {
    const float f = static_cast<float>(s) / static_cast<float>(m - 1);
    for (std::size_t q = 0; q < w; ++q) x[s * w + q] = f * (e.b[q] - e.a[q]) + e.a[q];
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<float> e1, e2;
    pw::all_pairs_energies(kParams, n, m, x, e1, e2);
    benchmark::DoNotOptimize(e1.data());
    bench::record(state, "all-pairs energy loop 3k x 202",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}

void BM_CopyTrajectory3k990(benchmark::State& state) {
  const std::string d = dir(3000, 990);
  for (auto _ : state) {
    std::remove((d + "/copy.pdb").c_str());
    bench::record(state, "cp of the 3k x 990 trajectory",
                  bench::timed(state, d, "cp '[aaaa-bbbb]_Transition Trajectory.pdb' copy.pdb"));
  }
  std::remove((d + "/copy.pdb").c_str());
}

}  // namespace

BENCHMARK(BM_Pathway3k200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AllPairsEnergyLoop3k200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Pathway3k990)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyTrajectory3k990)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Pathway36k600_AllThreads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Pathway36k600_OneThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  bench::print_ratios({
      {"3k x 200: all-pairs energy loop against the whole run", "all-pairs energy loop 3k x 202",
       "pathway 3k x 200", "bar: at least 30"},
      {"3k x 990: the whole run against cp of its trajectory", "pathway 3k x 990",
       "cp of the 3k x 990 trajectory", "bar: at most 2"},
      {"36k x 600: one thread against all threads", "pathway 36k x 600, 1 thread",
       "pathway 36k x 600, all threads", "speed-up"},
  });
  bench::print_time("pathway 36k x 600, all threads", "36k x 600 on all threads", "bar: under 8 s");
  benchmark::Shutdown();
  return 0;
}
