/*
 * Holds the command-line help of ensemble_modes as one constant record, which main passes to
 * cli::handle_arguments before the run begins.
 */
#include "ensemble/Program_Usage.hpp"

namespace ens {

// The record is built on the first call and lives until the program ends, so the returned
// reference stays valid for the caller.
const cli::Usage& usage() {
  // The groups are matched by position: name, description, required inputs, optional inputs,
  // outputs, an empty group, exit statuses. The empty braces hold a place; without them the exit
  // statuses would initialise the member before their own.
  static const cli::Usage u{
      "ensemble_modes",
      {"Principal components of an ensemble of conformations of one molecule: keeps the node",
       "atoms every member shares, superposes the members iteratively onto their mean, and",
       "writes the eigenvectors of their coordinate covariance, the projection of every member",
       "on them with a plot of the first two, and, with Normal_Modes.inp, their overlap with",
       "the normal modes of the first member."},
      {{"Ensemble.inp", "the structure identifiers ID, ended by ====, then the components wanted"},
       {"PDB Nodes Atoms.inp", "the node atom names, columns 1-4, ended by ===="},
       {"ID.pdb", "a structure of the ensemble: each of its models is a member"}},
      {{"Normal_Modes.inp", "asks for the overlap with the normal modes: how many (line 2)"},
       {"runANM.inp", "with Normal_Modes.inp: the cutoff (A), then the force constant"}},
      {{"ID_PCA.dat", "the variances and the principal components (ID: the first identifier)"},
       {"ID_PCA_Nodes.dat", "the common nodes: residue, atom and their place in the mean"},
       {"ID_PCA_Projection.dat", "the projection of every member on every component"},
       {"ID_PCA_Projection.svg", "the plot of the members' projections on PC1 and PC2"},
       {"ID_PCA_ANM_Overlap.dat", "with Normal_Modes.inp: the overlap of components and modes"},
       {"ID_PCA.log", "the console lines of the run, the cumulative overlaps among them"}},
      {},
      {{"0", "normal end"},
       {"1", "an error stop"},
       {"2", "an argument other than --help, -h or --version"}}};
  return u;
}

}  // namespace ens
