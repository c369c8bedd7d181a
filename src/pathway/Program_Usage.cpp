/*
 * Holds the help text of the pathway program as data: one brace-initialised table, built on first
 * use and handed out by reference. Its groups are positional, in the member order of cli::Usage:
 * the program name, the description, the input files, the inputs for particular cases, the files
 * written, the option and the exit statuses. An entry moved to another group still compiles but is
 * then listed as something else.
 */
#include "pathway/Program_Usage.hpp"

namespace tp {

const cli::Usage& usage() {
  // Being a function-local static, the table is built once, at the first call, and later calls
  // return the same object, so the reference outlives the call. In the description each string is
  // one element; a comma lost between two of them still compiles, because adjacent literals join
  // into one longer string. The option's entry takes its name from kYesOption, so a change to that
  // constant reaches this entry, but not the description and the exit status 2 text, which spell
  // out --yes.
  static const cli::Usage u{
      "pathway",
      {"Builds a transition pathway between two conformations A and B of one molecule: keeps",
       "the node atoms both share, moves each end along its deformation vectors, bridges the",
       "gap in a straight line, cuts it into steps one RMSD interval apart and, after one",
       "confirmation (Y/N on standard input, or --yes), writes the trajectory, a PyMOL movie,",
       "the two-state elastic-network energy of every step, the highest-energy step and the",
       "transition state, where the energies against the networks of both ends cross."},
      {{"Transition_Pathway.inp", "identifiers A and B, iterations NN, RMSD interval, first MODEL"},
       {"PDB Nodes Atoms.inp", "the node atom names, columns 1-4, ended by ===="},
       {"A.pdb", "the first structure (or A.cif, A.cif.gz, A.pdb.gz, A.ent.gz)"},
       {"B.pdb", "the second structure (or B.cif, ...)"},
       {"Energy_Function.inp", "spring constant, cutoff, coupling, energy offset"}},
      {{"[A]_DfmVector_IterationNN.xyz", "deformation vectors of A, 01 up to NN (deformation_vectors writes them)"},
       {"[B]_DfmVector_IterationNN.xyz", "deformation vectors of B (none for NN 0)"},
       {"Selection.inp", "the part of A or B that gives nodes; pairing sequence pairs the ends by sequence"}},
      {{"A_Sequence.dat", "the node numbering of A"},
       {"B_Sequence.dat", "the node numbering of B"},
       {"[A-B]_Pairing.dat", "the chains and residues paired (with pairing sequence)"},
       {"[A-B]_Transition Trajectory.pdb", "the pathway, one MODEL per step"},
       {"[A-B]_Transition Trajectory.cif", "the same as mmCIF, when chain names or numbers do not fit the PDB columns"},
       {"[A-B]_Transition Trajectory.pml", "the PyMOL movie of the trajectory"},
       {"[A-B]_Energy Evaluation[NN].dat", "the energy of every step"},
       {"[A-B]_Energy Evaluation[NN].svg", "the plot of that table, the top-energy step and the transition state marked"},
       {"[A-B]_Energy Evaluation[NN].log", "the top-energy step and the transition state: energy, rate, where it lies"},
       {"[A-B]_TopEngStruc.pdb", "the highest-energy step"},
       {"[A-B]_TopEngStruc.cif", "the same as mmCIF, when chain names or numbers do not fit the PDB columns"},
       {"[A-B]_Transition_State.pdb", "the transition state, between the steps that bracket it"},
       {"[A-B]_Transition_State.cif", "the same as mmCIF, when chain names or numbers do not fit the PDB columns"}},
      {{kYesOption, "answers the confirmation Y: standard input is not read"}},
      {{"0", "normal end, or the confirmation answered N"},
       {"1", "an error stop"},
       {"2", "an argument other than --yes, --help, -h or --version"}}};
  return u;
}

}  // namespace tp
