// Loading a 100,000-atom structure as the programs load it (the file read
// once, scanpdb, grid allocation, readpdb, the node list, sitepdb and
// sequpdb; no header capture).  Two shapes: one model of four chains, and an
// ensemble of 20 models of 5,000 atoms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/records.hpp"
#include "pdb/node_list.hpp"
#include "pdb/pdb.hpp"

namespace {

namespace fs = std::filesystem;

// Writes `id`.pdb and "PDB Nodes Atoms.inp" into the working directory:
// `models` models of `chains` chains of `residues` arginines (11 atoms each).
void write_structure(const std::string& id, int32_t models, int32_t chains, int32_t residues) {
  static const char* names[] = {" N  ", " CA ", " C  ", " O  ", " CB ", " CG ",
                                " CD ", " NE ", " CZ ", " NH1", " NH2"};
  static const rec::Format atom("(A6,I5,1X,A4,1X,A3,1X,A1,I4,4X,3F8.3,2F6.2,10X,A2)");
  rec::OutFile out(id + ".pdb");
  out.write("(A)", {"HEADER    SYNTHETIC BENCHMARK STRUCTURE"});
  out.write("(A)",
            {"HELIX    1  H1 ARG A    1  ARG A   20  1                                  20"});
  out.write("(A)", {"SHEET    1   A 2 ARG B  10  ARG B  15  0"});
  int32_t serial = 0;
  for (int32_t m = 1; m <= models; ++m) {
    if (models > 1) out.write("(A,I9)", {"MODEL ", m});
    for (int32_t c = 0; c < chains; ++c) {
      const char chain = static_cast<char>('A' + c);
      for (int32_t r = 1; r <= residues; ++r) {
        for (int32_t a = 0; a < 11; ++a) {
          ++serial;  // beyond 99999 the serial column overflows, as in real files
          const float x = static_cast<float>(r) * 3.8f + static_cast<float>(a) * 0.7f;
          out.write(atom, {"ATOM  ", serial, names[a], "ARG", std::string_view(&chain, 1), r, x,
                           static_cast<float>(c) * 10.0f + 0.5f, static_cast<float>(m) * 0.25f,
                           1.0f, 20.0f, " N"});
        }
      }
    }
    if (models > 1) out.write("(A)", {"ENDMDL"});
  }
  out.write("(A)", {"END"});
  out.close();
  rec::OutFile list("PDB Nodes Atoms.inp");
  list.write("(A)", {" CA "});
  list.write("(A)", {" P  "});
  list.write("(A)", {"===="});
  list.close();
}

void load(const std::string& id, const pdb::LoadOptions& options, benchmark::State& state) {
  // The load's console lines go to /dev/null while it is timed.
  rec::OutFile::console().flush();
  const int saved = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  int64_t atoms = 0;
  const pdb::Source source = pdb::Source::file(names::Identifier(id));
  for (auto _ : state) {
    pdb::Structure s;
    pdb::read_structure(source, options, s);
    pdb::choose_nodes(source, pdb::node_list_for(source.id(), options.echo()), options, s);
    benchmark::DoNotOptimize(s.node_table.data());
    atoms = 0;
    for (std::size_t i = 0; i < s.residue_class.size(); ++i) atoms += s.residue_class.data()[i] > 0;
  }
  rec::OutFile::console().flush();
  dup2(saved, 1);
  close(saved);
  close(null);
  state.counters["atoms"] = static_cast<double>(atoms);
}

// A fresh temporary working directory for the benchmark's files.
struct Dir {
  fs::path old = fs::current_path();
  fs::path dir;
  Dir() {
    std::string tmpl = (fs::temp_directory_path() / "bench_pdb_load.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) rec::stop_error("Error! Can not create a temporary directory.");
    dir = tmpl;
    fs::current_path(dir);
  }
  ~Dir() {
    fs::current_path(old);
    fs::remove_all(dir);
  }
};

// The settings of the pathway program, its listing file included, without
// the header capture; those of anm_hessian.
constexpr pdb::LoadOptions kPathwayLike{1, pdb::HydrogenSlot::own, pdb::SequenceFile::write,
                                        pdb::Headers::skip, nullptr};
constexpr pdb::LoadOptions kAnmLike{0, pdb::HydrogenSlot::other, pdb::SequenceFile::none,
                                    pdb::Headers::skip, nullptr};

void BM_LoadOneModel100k(benchmark::State& state) {
  Dir d;
  write_structure("big1", 1, 4, 2273);  // 4 x 2273 x 11 = 100,012 atoms
  load("big1", kPathwayLike, state);
}
BENCHMARK(BM_LoadOneModel100k)->Unit(benchmark::kMillisecond);

void BM_LoadEnsemble20x5k(benchmark::State& state) {
  Dir d;
  write_structure("ens1", 20, 1, 455);  // 20 x 455 x 11 = 100,100 atoms
  load("ens1", kAnmLike, state);
}
BENCHMARK(BM_LoadEnsemble20x5k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
