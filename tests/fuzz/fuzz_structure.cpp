// The structure loading of both programs: scan, grids, atoms, headers, node
// sites and numbering of an arbitrary "fuzz.pdb".
#include "fuzz_support.hpp"
#include "pdb/pdb.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup();
  fz::write_file("PDB Nodes Atoms.inp", " CA \n P  \n N  \n====\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fz::write_file("fuzz.pdb", fz::text(data, size));
  // The presets of the programs, without the sequence listing of the
  // pathway's (a file per input would only slow the fuzzing down).
  pdb::LoadOptions pathway = pdb::kPathwayLoad;
  pathway.sequence_file = pdb::SequenceFile::none;
  for (const pdb::LoadOptions& options : {pathway, pdb::kAnmLoad}) {
    fz::run([&] {
      pdb::Structure s;
      pdb::load_structure("fuzz", options, s);
    });
  }
  return 0;
}
