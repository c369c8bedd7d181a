/*
 * Holds the program's help text as one constant table of strings, built in a single function and
 * handed out by reference. Nothing is computed or read from disk here. The file names, limits and
 * exit codes are plain text, separate from the code that acts on them, so a change there reaches
 * the user only when it is repeated here.
 */
#include "anm/Program_Usage.hpp"

namespace anm {

// The wording must be kept in step by hand with the stages it describes. For example, both
// mentions of 3000 nodes are typed out and do not follow modes::kCorrelationNodeLimit, and the
// note on ID_Hessian.dat mirrors the choice of HessianText::skipped in structure_pipeline.
const cli::Usage& usage() {
  // The braces are matched by position: program name, description lines, required inputs, optional
  // inputs, outputs, an empty group, exit codes. The empty braces must stay, or the exit codes
  // would move into the place before theirs. In the names, ID stands for a structure's identifier
  // and M for a mode number. A comma lost between two description lines would still compile,
  // joining them into one string.
  static const cli::Usage u{
      "anm_hessian",
      {"Builds, for every structure of a list, the Hessian of an anisotropic elastic network:",
       "the nodes are chosen atoms of ID.pdb (or the points of ID.xyz), and every pair of",
       "nodes closer than the cutoff is joined by a spring of one force constant; with",
       "Normal_Modes.inp, also its lowest normal modes, fluctuations and mode movies; with",
       "GNM_Modes.inp, the modes of its isotropic (Gaussian) network."},
      {{"PDBList.inp", "the identifiers, the first word of each line, ended by a line starting ===="},
       {"runANM.inp", "the cutoff (A), then the force constant on a later line"},
       {"PDB Nodes Atoms.inp", "the node atom names, columns 1-4, ended by ==== (structure routes)"},
       {"ID.pdb", "each structure of the list (structure routes; or ID.cif, ID.cif.gz, ID.pdb.gz, ID.ent.gz)"},
       {"ID.xyz", "the node coordinates of a structure without ID.pdb (node-file route)"}},
      {{"spherical_pertubation.inp", "chooses the spherical route: springs weighted by polar angle"},
       {"Amino Acids List.inp", "the residue names of the spherical route"},
       {"Network_illustration.inp", "asks for a PyMOL drawing of the network"},
       {"Color Palette.dat", "the colour names of that drawing"},
       {"Normal_Modes.inp", "asks for the normal modes: how many, the movies, their amplitude and frames"},
       {"GNM_Modes.inp", "asks for the GNM modes: the cutoff (A) and how many"},
       {"Selection.inp", "the chains, model, residues or alternate location of a structure"}},
      {{"ID_Hessian.dat",
        "the non-zero Hessian elements: row, column, value (unless Normal_Modes.inp line 10 is 0)"},
       {"ID_Hessian.log", "network statistics (structure routes)"},
       {"ID_Hessian XYZ.log", "network statistics (node-file route)"},
       {"ID_Coordinates check.dat", "the node check table (spherical route)"},
       {"ID_network.py", "the PyMOL drawing (with Network_illustration.inp)"},
       {"ID_Modes.dat", "eigenvalues and eigenvectors (with Normal_Modes.inp, as the files below)"},
       {"ID_Nodes.dat", "the node table of the modes"},
       {"ID_Fluctuations.dat", "every node's mean-square fluctuation beside its B-factor"},
       {"ID_Fluctuations.svg", "the plot of the fluctuations"},
       {"ID_Correlations.dat", "the cross-correlations of the node fluctuations (up to 3000 nodes)"},
       {"ID_Correlations.svg", "their heat map"},
       {"ID_Modes.nmd", "the modes for VMD's NMWiz and ProDy"},
       {"ID_Modes.log", "the report of the modes"},
       {"ID_ModeM.pdb", "a movie of mode M, one MODEL per frame (the lowest modes asked for)"},
       {"ID_ModeM.cif", "the same movie as mmCIF, when chain names or numbers do not fit the PDB columns"},
       {"ID_ModeM.pml", "the PyMOL script that plays it"},
       {"ID_GNM_Modes.dat", "the GNM eigenvalues and eigenvectors (with GNM_Modes.inp, as the files below)"},
       {"ID_GNM_Fluctuations.dat", "every node's GNM mean-square fluctuation beside its B-factor"},
       {"ID_GNM_Fluctuations.svg", "the plot of the GNM fluctuations"},
       {"ID_GNM_Correlations.dat", "the cross-correlations of the GNM modes (up to 3000 nodes)"},
       {"ID_GNM_Correlations.svg", "their heat map"},
       {"ID_GNM_Modes.log", "the report of the GNM modes"}},
      {},
      {{"0", "normal end"},
       {"1", "an error stop, or a structure of the list whose network or modes could not be built"},
       {"2", "an argument other than --help, -h or --version"}}};
  // Being static, the table is built on the first call and lives until the program ends, so
  // callers may keep the reference; a plain local would leave it dangling.
  return u;
}

}  // namespace anm
