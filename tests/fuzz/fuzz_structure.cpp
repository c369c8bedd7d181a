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
  for (const bool pathway : {true, false}) {
    pdb::LoadOptions& opt = pdb::load_options();
    opt.first_atom_slot = pathway ? 1 : 0;
    opt.hydrogen_slot = pathway;
    opt.write_sequence_file = false;
    opt.log_copy = nullptr;
    fz::run([&] {
      pdb::Structure s;
      pdb::load_structure("fuzz", s, pathway);
    });
  }
  return 0;
}
