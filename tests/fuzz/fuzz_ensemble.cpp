// ensemble_modes' "Ensemble.inp": an arbitrary file read, then, when it is
// accepted, the whole run on the structures it names (two small files of
// three and two models, one of them turned) on two threads.
#include <cstdint>
#include <string>

#include "common/Threads.hpp"
#include "ensemble/Ensemble_Modes.hpp"
#include "fuzz_support.hpp"

namespace {

// `models` models of six CA atoms; model m is bent by 0.3 m Angstrom.
std::string structure(int models) {
  std::string text;
  for (int m = 1; m <= models; ++m) {
    text += "MODEL     " + std::to_string(m) + "\n";
    for (int r = 1; r <= 6; ++r) {
      char line[96];
      std::snprintf(line, sizeof line, "ATOM  %5d  CA  ALA A%4d    %8.3f%8.3f%8.3f  1.00 10.00\n",
                    r, r, 3.8 * r, 0.3 * m * (r % 2), 0.1 * r * r);
      text += line;
    }
    text += "ENDMDL\n";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup();
  threads::set_thread_count(2);
  fz::write_file("ens1.pdb", structure(3));
  fz::write_file("ens2.pdb", structure(2));
  fz::write_file("PDB Nodes Atoms.inp", " CA \n====\n");
  fz::write_file("runANM.inp", "15.0\n1.0\n");
  fz::write_file("Normal_Modes.inp", "k\n5\nm\n0\na\n2.0\nf\n20\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fz::write_file(ens::kInputFile, fz::text(data, size));
  fz::run([] { ens::ensemble_modes(); });
  return 0;
}
