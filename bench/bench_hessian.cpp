// The sparse Hessian of a synthetic 20,000-node network at protein density
// (one node per 100 cubic Angstrom, uniform in a cube), cutoff 15: the
// cell-grid assembly against the plain all-pairs assembly that the tests
// check it against (tests/anm/all_pairs_hessian.hpp: all ordered pairs twice,
// then all unordered pairs, every element through the "(2I8,3x,E)" scratch
// file).  Both write the ~1 GB file under /tmp; the all-pairs run checks
// that its file is byte-identical to the grid's (a hash of each) and the
// file is deleted.
// The contact search alone is timed as well, grid against all pairs.
//
// Run: build/bench_hessian  (console lines of the routes go to /dev/null)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "anm/all_pairs_hessian.hpp"
#include "anm/anm.hpp"
#include "common/records.hpp"
#include "network/Contacts.hpp"

namespace {

constexpr int32_t kNodes = 20000;
constexpr float kCutoff = 15.0f;
constexpr float kForce = 1.0f;

using anmtest::Nodes;

// Coordinates with 3 decimals, as a node file would give them.
const Nodes& nodes() {
  static const Nodes n = [] {
    Nodes r;
    std::mt19937_64 gen(20000);
    const double side = 125.99210498948732;  // (20000 * 100)^(1/3)
    for (int32_t i = 0; i < kNodes; ++i) {
      double p[3];
      for (double& v : p) {
        const auto u = static_cast<double>(gen() >> 11) * 0x1.0p-53;
        rec::to_real(rec::format(rec::layout("(F10.3)"), {u * side}), 3, v);
      }
      r.add(p[0], p[1], p[2]);
    }
    return r;
  }();
  return n;
}

const std::string& work_dir() {
  static const std::string dir = [] {
    char t[] = "/tmp/bench_hessian.XXXXXX";
    if (!mkdtemp(t)) rec::stop_error("bench_hessian: cannot create a directory under /tmp");
    return std::string(t);
  }();
  return dir;
}

// Console lines of the routes go to /dev/null while a run is timed.
class QuietConsole {
 public:
  QuietConsole() {
    rec::OutFile::console().flush();
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietConsole() {
    rec::OutFile::console().flush();
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

uint64_t file_hash(const std::string& name, int64_t& bytes) {
  uint64_t h = 1469598103934665603ull;
  bytes = 0;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return 0;
  std::vector<unsigned char> buf(1 << 20);
  for (std::size_t got; (got = std::fread(buf.data(), 1, buf.size(), f)) > 0;) {
    for (std::size_t i = 0; i < got; ++i) h = (h ^ buf[i]) * 1099511628211ull;
    bytes += static_cast<int64_t>(got);
  }
  std::fclose(f);
  return h;
}

uint64_t g_grid_hash = 0;
int64_t g_grid_bytes = 0;

void BM_HessianGrid(benchmark::State& state) {
  const Nodes& nd = nodes();
  const std::string name = work_dir() + "/grid_Hessian.dat";
  for (auto _ : state) {
    const std::string cwd = work_dir();
    if (chdir(cwd.c_str()) != 0) state.SkipWithError("chdir");
    QuietConsole quiet;
    rec::OutFile log("grid_Hessian.log");
    anm::Contacts contacts;
    anm::hessian_assembly("grid", nd.x, nd.y, nd.z, nd.w, kCutoff, kForce, log, anm::RijSum::logged,
                          contacts);
  }
  g_grid_hash = file_hash(name, g_grid_bytes);
  state.counters["MB"] = static_cast<double>(g_grid_bytes) / 1e6;
  std::remove(name.c_str());
  std::remove((work_dir() + "/grid_Hessian.log").c_str());
}

void BM_HessianAllPairs(benchmark::State& state) {
  const Nodes& nd = nodes();
  const std::string name = work_dir() + "/pairs_Hessian.dat";
  for (auto _ : state)
    benchmark::DoNotOptimize(anmtest::all_pairs_hessian(name, nd, kCutoff, kForce));
  int64_t bytes = 0;
  const uint64_t h = file_hash(name, bytes);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  if (g_grid_hash != 0)
    state.SetLabel(h == g_grid_hash && bytes == g_grid_bytes ? "byte-identical to the grid output"
                                                              : "DIFFERS from the grid output");
  std::remove(name.c_str());
  rmdir(work_dir().c_str());
}

void BM_ContactsGrid(benchmark::State& state) {
  const Nodes& nd = nodes();
  for (auto _ : state) {
    network::Contacts c;
    network::find_contacts(nd, network::cutoff_squared(kCutoff), c);
    benchmark::DoNotOptimize(c.index.data());
    state.counters["contacts"] = static_cast<double>(c.index.size()) / 2;
  }
}

void BM_ContactsAllPairs(benchmark::State& state) {
  const Nodes& nd = nodes();
  const double c2 = network::cutoff_squared(kCutoff);
  for (auto _ : state) {
    std::vector<int64_t> start(kNodes + 1, 0);
    std::vector<int32_t> index;
    for (int32_t i = 0; i < kNodes; ++i) {
      for (int32_t j = 0; j < kNodes; ++j) {
        if (j != i && network::pair_r2(nd, i, j) < c2) index.push_back(j);
      }
      start[i + 1] = static_cast<int64_t>(index.size());
    }
    benchmark::DoNotOptimize(index.data());
  }
}

}  // namespace

BENCHMARK(BM_ContactsGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContactsAllPairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HessianGrid)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HessianAllPairs)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
