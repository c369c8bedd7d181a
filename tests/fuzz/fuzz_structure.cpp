// The structure loading of every program: scan, grids, atoms, headers, node
// sites and numbering of an arbitrary structure text, read from memory.
#include "anm/anm.hpp"
#include "fuzz_support.hpp"
#include "pathway/Transition_Pathway.hpp"
#include "pdb/pdb.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const pdb::Source source = pdb::Source::memory(names::Identifier("fuzz"), fz::text(data, size));
  static const pdb::NodeList list{"node names", {{' ', 'C', 'A', ' '}, {' ', 'P', ' ', ' '},
                                                 {' ', 'N', ' ', ' '}}};
  // The settings of the programs, without the sequence listing of the
  // pathway's (a file per input would only slow the fuzzing down).
  pdb::LoadOptions pathway = tp::kPathwayLoad;
  pathway.sequence_file = pdb::SequenceFile::none;
  for (const pdb::LoadOptions& options : {pathway, anm::kAnmLoad}) {
    fz::run([&] {
      pdb::Structure s;
      try {
        pdb::load_structure(source, list, options, s);
      } catch (const pdb::Error& e) {
        (void)e.message();  // an error of the input ends it, as a stop would
      }
    });
  }
  return 0;
}
