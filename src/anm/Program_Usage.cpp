/*
 * Holds the program's help text as one constant table, handed out by reference; nothing here opens
 * or checks the files it names.
 */
#include "anm/Program_Usage.hpp"

namespace anm {

// The table is built on the first call and the same object is returned afterwards, so callers may
// keep the reference until the program exits.
const rec::Usage& usage() {
  // Entries are matched by position, so the order of the brace groups matters. File names are
  // plain copies of the literals the routes open: "spherical_pertubation.inp" keeps the spelling
  // hessian_sphere reads, and a rename there must be repeated here.
  static const rec::Usage u{
      "anm_hessian",
      {"Builds, for every structure of a list, the Hessian of an anisotropic elastic network:",
       "the nodes are chosen atoms of ID.pdb (or the points of ID.xyz), and every pair of",
       "nodes closer than the cutoff is joined by a spring of one force constant."},
      {{"PDBList.inp", "the identifiers, columns 1-4, ended by a line starting ===="},
       {"runANM.inp", "the cutoff (A), then the force constant on a later line"},
       {"PDB Nodes Atoms.inp", "the node atom names, columns 1-4, ended by ==== (structure routes)"},
       {"ID.pdb or ID.xyz", "each structure of the list, or its node coordinates"}},
      {{"spherical_pertubation.inp", "chooses the spherical route: springs weighted by polar angle"},
       {"Amino Acids List.inp", "the residue names of the spherical route"},
       {"Network_illustration.inp", "asks for a PyMOL drawing of the network"},
       {"Color Palette.dat", "the colour names of that drawing"}},
      {{"ID_Hessian.dat", "the non-zero Hessian elements: row, column, value"},
       {"ID_Hessian.log", "network statistics (ID_Hessian XYZ.log for a node file)"},
       {"ID_Coordinates check.dat", "the node check table (spherical route)"},
       {"ID_network.py", "the PyMOL drawing (with Network_illustration.inp)"}},
      {{"0", "normal end"},
       {"1", "an error stop, or a structure of the list left without ID_Hessian.dat"},
       {"2", "an argument other than --help, -h or --version"}}};
  return u;
}

}  // namespace anm
