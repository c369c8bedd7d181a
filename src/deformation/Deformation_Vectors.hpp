// The deformation_vectors run driver: reads "Transition_Pathway.inp",
// "PDB Nodes Atoms.inp" and "Deformation_Vectors.inp", loads both structures,
// finds their common nodes as pathway does, superposes the second structure
// on the first, and writes each end's deformation vector file of every
// iteration from adaptive elastic-network steps.
#pragma once

#include <cstdint>
#include <string>

#include "deformation/Adaptive_Steps.hpp"
#include "pdb/selection_list.hpp"
#include "pathway/Transition_Pathway.hpp"

namespace dv {

inline constexpr const char* kParameterFile = "Deformation_Vectors.inp";

// How deformation_vectors loads its structures: pathway's slots and hydrogen
// slot (so that its common nodes are pathway's), no sequence listing, no
// header records.
inline constexpr pdb::LoadOptions kDeformationLoad{1, pdb::HydrogenSlot::own,
                                                   pdb::SequenceFile::none, pdb::Headers::skip,
                                                   nullptr};

// The settings of "Deformation_Vectors.inp".
struct Settings {
  StepSettings step;
  bool superpose = true;
  std::string source_id;  // the second structure's own file when superposing (the first word of its line)
  // The stopping rule: an iteration that closes less of the gap than this
  // (Å) ends the run unwritten.  Off when the file leaves it out.
  bool stop_rule = false;
  float smallest_gain = 0.0f;
};

// Reads and checks "Deformation_Vectors.inp".
void read_settings(Settings& s);

// Identifiers of the run: the structure files loaded, and the identifier
// each end's deformation files are named by (the pathway's two structures).
struct Ends {
  std::string first_id;   // first structure, loaded and named alike
  std::string second_id;  // pathway's second structure (the superposed copy when superposing)
  std::string source_id;  // file the second structure is loaded from
};

// The identifiers of the run from both parameter files; refuses a pair that
// would make two outputs share a name or overwrite an input.
Ends run_ends(const tp::RunParameters& p, const Settings& s);

// The selection of the second end: the entry of pathway's second structure
// (the superposed copy when superposing), which the structure to superpose
// is read with too.  An entry of the structure to superpose that differs
// from it is refused: pathway, which reads the copy, would not see it.
const pdb::Selection* end_selection(const pdb::SelectionList& selections, const Ends& ends);

// The whole run with the given mode solver; ends through a stop.
[[noreturn]] void deformation_vectors(ModeSolver solver);

}  // namespace dv
