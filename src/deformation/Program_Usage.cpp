/*
 * Builds the help text of deformation_vectors: the purpose of the run, the files it reads and
 * writes, and the exit statuses. The program's main hands this description to
 * cli::handle_arguments before any structure work starts, so a call that only asks for help or the
 * version needs no input file.
 */
#include "deformation/Program_Usage.hpp"

namespace dv {

// The caller gets a reference to one shared object and must not expect a copy of its own.
const cli::Usage& usage() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const cli::Usage u{
      "deformation_vectors",
      {"Prepares a transition pathway from two structure files alone: superposes the second",
       "structure on the first by their common nodes (written as the pathway's second",
       "structure), then moves each end towards the other along the lowest normal modes of",
       "its elastic network, and writes every step as that end's deformation vector file."},
      {{"Transition_Pathway.inp", "identifiers A and B (B: the superposed copy), iterations NN"},
       {"PDB Nodes Atoms.inp", "the node atom names, columns 1-4, ended by ===="},
       {"Deformation_Vectors.inp", "cutoff, force constant, modes, step fraction and size, superposition, smallest gain (optional)"},
       {"A.pdb", "the first structure (or A.cif, A.cif.gz, A.pdb.gz, A.ent.gz)"}},
      {{"S.pdb", "the structure to superpose, named on line 21 of Deformation_Vectors.inp"},
       {"B.pdb", "the second structure as it stands, without superposition"},
       {"Selection.inp", "the part of A or B that gives nodes; pairing sequence pairs the ends by sequence"}},
      {{"B.pdb", "S superposed on A by the least-squares fit of the common nodes (B.cif for an mmCIF S)"},
       {"[A-B]_Pairing.dat", "the chains and residues paired (with pairing sequence)"},
       {"[A]_DfmVector_IterationNN.xyz", "the steps of A, one file per iteration (01 up to NN, or up to the last one kept)"},
       {"[B]_DfmVector_IterationNN.xyz", "the steps of B, one file per iteration (01 up to NN, or up to the last one kept)"}},
      {},
      {{"0", "normal end"},
       {"1", "an error stop"},
       {"2", "an argument other than --help, -h or --version"}}};
  return u;
}

}  // namespace dv
