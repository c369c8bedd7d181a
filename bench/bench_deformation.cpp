// The whole preparation of a pathway by deformation_vectors (two structures
// of 3,000 common nodes, superposition, 5 iterations of adaptive steps on
// both ends) side by side with its two references: one solution of the
// elastic-network modes it repeats ten times, and the pathway run on the
// files it writes.  The programs run as the user runs them, in a scratch
// directory; the peak resident memory of each run is a counter (KiB).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/records.hpp"
#include "modes/ANM_Modes.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kNodes = 3000;

// CA records of one MODEL block of the 2K39 ensemble.
std::vector<std::string> model_records(int model) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/pdb2k39_ca.pdb");
  std::vector<std::string> out;
  int current = 0;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("MODEL", 0) == 0) current = std::stoi(l.substr(5));
    else if (current == model && l.rfind("ATOM", 0) == 0) out.push_back(l);
  }
  return out;
}

// Copies of one conformer on a grid 30 A apart (neighbouring copies touch
// within the cutoff), residues of copy k numbered 100 k + 1 onwards, cut at
// kNodes nodes; the whole turned by `angle` about z and shifted, so that the
// superposition has work to do.
std::string tiled(int model, double angle) {
  const std::vector<std::string> ca = model_records(model);
  static const rec::Format atom("(A6,I5,1X,A4,1X,A3,1X,A1,I4,4X,3F8.3,2F6.2)");
  std::string out;
  int node = 0;
  for (int k = 0; node < kNodes; ++k) {
    const double off[3] = {30.0 * (k % 4), 30.0 * ((k / 4) % 4), 30.0 * (k / 16)};
    for (const std::string& l : ca) {
      if (node == kNodes) break;
      double v[3];
      for (int c = 0; c < 3; ++c) rec::to_real(rec::columns(l, 31 + 8 * c, 8), 3, v[c]);
      for (int c = 0; c < 3; ++c) v[c] += off[c];
      const double x = std::cos(angle) * v[0] - std::sin(angle) * v[1] + 5.0;
      const double y = std::sin(angle) * v[0] + std::cos(angle) * v[1] - 3.0;
      int32_t residue = 0;
      rec::to_int(rec::columns(l, 23, 4), residue);
      out += rec::format(atom, {"ATOM  ", int32_t{++node % 100000}, " CA ", rec::columns(l, 18, 3),
                                "A", int32_t{100 * k + residue}, x, y, v[2], 1.0, 0.0}) + "\n";
    }
  }
  return out + "END\n";
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// A scratch directory with the two structures and the parameter files.
const fs::path& scratch() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("bench_deformation." + std::to_string(getpid()));
    fs::create_directories(d);
    write(d / "bigA.pdb", tiled(71, 0.0));
    write(d / "bigB.pdb", tiled(87, 0.5));
    write(d / "PDB Nodes Atoms.inp", " CA \n====\n");
    write(d / "Transition_Pathway.inp",
          "# t\n# first\nbigA\n# -\n# second\nbigS\n# -\n# iterations\n5\n# -\n# interval\n"
          "0.5\n# -\n# model\n1\n");
    write(d / "Deformation_Vectors.inp",
          "# d\n# cutoff\n15.0\n# -\n# gamma\n1.0\n# -\n# modes\n20\n# -\n# fraction\n0.5\n# -\n"
          "# max step\n1.0\n# -\n# superpose\n1\n# -\n# source\nbigB\n");
    write(d / "Energy_Function.inp",
          "# e\n# gamma\n1.0\n# -\n# cutoff\n13.0\n# -\n# epsilon\n0.5\n# -\n# delta\n0.0\n");
    std::atexit([] { fs::remove_all(dir); });
    return d;
  }();
  return dir;
}

// Runs `exe` in the scratch directory with `input` on its standard input;
// gives the peak resident memory of the run in KiB.
long run(const char* exe, const char* input) {
  const fs::path in = scratch() / "answer.txt";
  write(in, input);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(scratch().c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_WRONLY), answer = open(in.c_str(), O_RDONLY);
    dup2(answer, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl(exe, exe, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed in %s\n", exe, scratch().c_str());
    std::exit(1);
  }
  return use.ru_maxrss;
}

void BM_Preparation(benchmark::State& state) {
  long peak = 0;
  for (auto _ : state) peak = run(DEFORMATION_VECTORS_EXE, "");
  state.counters["peak_KiB"] = static_cast<double>(peak);
}
BENCHMARK(BM_Preparation)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneModeSolution(benchmark::State& state) {
  std::vector<double> x, y, z;
  std::istringstream in(tiled(71, 0.0));
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("ATOM", 0) != 0) continue;
    x.push_back(std::stod(l.substr(30, 8)));
    y.push_back(std::stod(l.substr(38, 8)));
    z.push_back(std::stod(l.substr(46, 8)));
  }
  for (auto _ : state) benchmark::DoNotOptimize(modes::anm_modes(x, y, z, 15.0f, 1.0f, 20));
}
BENCHMARK(BM_OneModeSolution)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PathwayOnTheFiles(benchmark::State& state) {
  run(DEFORMATION_VECTORS_EXE, "");
  long peak = 0;
  for (auto _ : state) peak = run(PATHWAY_EXE, "Y\n");
  state.counters["peak_KiB"] = static_cast<double>(peak);
}
BENCHMARK(BM_PathwayOnTheFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
