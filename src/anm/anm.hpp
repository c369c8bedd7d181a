// The anm_hessian program: the shared Hessian assembly, its three input
// routes (node file, structure file, spherical perturbation), structure
// positioning, the network drawing and its colour palette.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/Echo.hpp"
#include "common/records.hpp"
#include "modes/Modes_Stage.hpp"
#include "network/Contacts.hpp"
#include "pdb/pdb.hpp"

namespace anm {

using rec::int_text;

// Contacts -----------------------------------------------------------------
// The pairs of nodes in contact, as the network layer defines and finds them
// (network/Contacts.hpp).
using Contacts = network::Contacts;

// Hessian_Assembly -----------------------------------------------------------
// Whether the log gets the line "The sum of rij^2 : ".
enum class RijSum : uint8_t { logged, omitted };

// Builds the Hessian of the network of the nodes x, y, z (all of the same
// size) with weights w, writes pdb_id + "_Hessian.dat", prints and logs the
// statistics, and closes `log`; `contacts` receives the pairs in contact.
// Returns false, with the reason on the console and in the log and no
// "_Hessian.dat" left, when the structure has no nodes, two nodes in contact
// coincide, or an element is not a finite number.  `beside`, given the
// contacts, may return a task to run while the elements are written (see
// rec::run_beside; the contacts stay as they are until it returns); it must
// not throw.
using BesideWriting = std::function<std::function<void()>(const Contacts&)>;
bool hessian_assembly(std::string_view pdb_id, const std::vector<double>& x,
                      const std::vector<double>& y, const std::vector<double>& z,
                      const std::vector<double>& w, float cutoff, float force_constant,
                      rec::OutFile& log, RijSum rij_sum, Contacts& contacts,
                      const BesideWriting& beside = {});
// When `wanted`, the modes stage's solution of the contacts (see
// modes::solve_beside) as the task beside the writing, into `solution`; the
// other arguments are those of hessian_assembly and must outlive the writing.
BesideWriting modes_beside(bool wanted, modes::Solution& solution, const std::vector<double>& x,
                           const std::vector<double>& y, const std::vector<double>& z,
                           const std::vector<double>& w, float force_constant,
                           const std::vector<modes::NodeLabel>* labels);

// A Hessian value as stored: rounded to the 16 significant digits of E25.16
// and read back.
double hessian_rounding(double value);

// The message for a structure without node sites, on the console and in
// `log`.
void report_no_nodes(std::string_view pdb_id, rec::OutFile& log);

// Removes pdb_id + "_Hessian.dat" if it exists.
void remove_hessian_file(std::string_view pdb_id);
// Removes every output an earlier run may have left for pdb_id: the Hessian,
// both logs, the node check table, the network drawing and every output of
// the modes stage.  The batch driver does so before every route, so a
// structure that fails, or is handled with other files or parameters, never
// keeps a result of another run.
void remove_earlier_outputs(std::string_view pdb_id);

// What a route wrote for its structure.
enum class Outcome : uint8_t {
  failed,      // no Hessian file
  incomplete,  // the Hessian file, but not every output asked for (the modes)
  complete,    // every output asked for
};

// Hessian_XYZ -----------------------------------------------------------------
// The node-file route: nodes from pdb_id + ".xyz".
Outcome hessian_xyz(std::string_view pdb_id, float cutoff, float force_constant);

// Hessian -----------------------------------------------------------------------
// The structure-file route: node atoms of pdb_id + ".pdb", then the network
// drawing when "Network_illustration.inp" exists.  Both structure routes
// load with pdb::kAnmLoad, the console lines of the load copied into their
// log.
Outcome hessian(std::string_view pdb_id, float cutoff, float force_constant);

using Structure = pdb::Structure;

// Loads the structure pdb_id.pdb for a structure route, its console lines
// copied into `log`.  False when the load stops: the stop's message goes to
// the error stream and `log`, which is closed, and the batch goes on.
bool load_nodes(std::string_view pdb_id, rec::OutFile& log, Structure& s);

// The coordinates of the nodes of `s` in node order, widened to 8-byte reals.
void node_coordinates(const Structure& s, std::vector<double>& x, std::vector<double>& y,
                      std::vector<double>& z);

// Hessian_sphere ----------------------------------------------------------------
// The spherical perturbation route.
Outcome hessian_sphere(std::string_view pdb_id, float cutoff, float force_constant);

// Spherical coordinates about the origin: r, polar angle theta from +z
// (0..pi), azimuth phi (-pi..pi).  A point at the origin gives 0, 0, 0.
void xyz_to_spherical(const double& x, const double& y, const double& z, double& r,
                      double& theta, double& phi);

// Weight of a node at polar angle `theta`: mode 0 none, 1 tent, 2 parabola
// (equator_weight at pi/2, pole_weight at 0 and pi).  Other modes give 1.0.
double poleweight(const double& theta, const int32_t& weight_mode, const double& equator_weight,
                  const double& pole_weight);

// PDB_Structure_Positioning -------------------------------------------------------
// Moves every atom of the structure so that the mass centre of its nodes
// (residue masses from "Amino Acids List.inp") lies at the origin.
void positioning(std::string_view pdb_id, Structure& s);

// Network_illustration ------------------------------------------------------------
// Writes pdb_id + "_network.py", the PyMOL drawing of the network of the
// nodes x, y, z and their `contacts`, with the parameters of
// "Network_illustration.inp".
void network_illustration(std::string_view pdb_id, const std::vector<double>& x,
                          const std::vector<double>& y, const std::vector<double>& z,
                          const Contacts& contacts);

// Color_Palette -------------------------------------------------------------------
// Looks up a colour name (15 characters, normalised in place) in
// "Color Palette.dat"; found is 1 when found, else 0 with white.
void color_palette(std::string& color_name, float& red, float& green, float& blue,
                   int32_t& found);

}  // namespace anm
