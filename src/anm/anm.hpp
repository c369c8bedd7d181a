// The anm_hessian program: the parameters of a batch, the three node
// sources (node file, structure file, spherical perturbation), the pipeline
// every structure runs through (the shared Hessian assembly, the network
// drawing and its colour palette, the modes stage), and structure
// positioning.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "anm/GNM_Stage.hpp"
#include "anm/Modes_Stage.hpp"
#include "common/Echo.hpp"
#include "common/Identifier.hpp"
#include "common/records.hpp"
#include "network/Contacts.hpp"
#include "network/Nodes.hpp"
#include "pdb/pdb.hpp"
#include "pdb/selection_list.hpp"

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
// threads::run_beside; the contacts stay as they are until it returns); it must
// not throw.  With HessianText::skipped no "_Hessian.dat" is written (nor
// its elements laid out as text): the contacts, the messages and the
// statistics are those of a run that writes it.
enum class HessianText : uint8_t { written, skipped };
using BesideWriting = std::function<std::function<void()>(const Contacts&)>;
bool hessian_assembly(std::string_view pdb_id, const std::vector<double>& x,
                      const std::vector<double>& y, const std::vector<double>& z,
                      const std::vector<double>& w, float cutoff, float force_constant,
                      rec::OutFile& log, RijSum rij_sum, Contacts& contacts,
                      const BesideWriting& beside = {},
                      HessianText text_file = HessianText::written);
// A Hessian value as stored: rounded to the 16 significant digits of E25.16
// and read back.
double hessian_rounding(double value);

// The message for a structure without node sites, on the console and in
// `log`.
void report_no_nodes(std::string_view pdb_id, rec::OutFile& log);

// Removes pdb_id + "_Hessian.dat" if it exists.
void remove_hessian_file(std::string_view pdb_id);
// Removes every output an earlier run may have left for `id`: the Hessian,
// both logs, the node check table, the network drawing and every output of
// the modes stage.  The batch driver does so before every route, so a
// structure that fails, or is handled with other files or parameters, never
// keeps a result of another run.
void remove_earlier_outputs(const names::Identifier& id);

// What a route wrote for its structure.
enum class Outcome : uint8_t {
  failed,      // no Hessian file
  incomplete,  // the Hessian file, but not every output asked for (the modes)
  complete,    // every output asked for
};

// Batch parameters ------------------------------------------------------------
// The parameter files of a batch, read by the driver before its first
// structure: a faulty one stops the run before any structure is handled.

inline constexpr const char* kDrawingFile = "Network_illustration.inp";
inline constexpr const char* kPerturbationFile = "spherical_pertubation.inp";

struct Rgb {
  float r = 1.0f, g = 1.0f, b = 1.0f;
};

// The network drawing, "Network_illustration.inp" (21 records; records 1-2,
// 4-5, 7-8, 10-11, 13-14, 16-17 and 19-20 are labels):
//    3 node sphere radius    6 spring radius    9 node colour (A15)
//   12 spring colour (A15)  15 edge colour (A15)  18 coil length
//   21 fill ratio q: drawn part of a piece to the gap between pieces
// the colours looked up in "Color Palette.dat".
struct Drawing {
  float node_radius = 0.0f, spring_radius = 0.0f, coil_length = 0.0f, fill = 0.0f;
  Rgb node, spring, edge;
};
// Stops on a colour the palette does not hold, and on a fill ratio that
// gives q + 1 = 0 or not a number.
Drawing read_drawing();

// The node weights of the spherical route, "spherical_pertubation.inp"
// (nine records: comment, comment, weight_mode, comment, comment, equator
// weight, comment, comment, pole weight).
struct Perturbation {
  int32_t weight_mode = 0;
  double equator_weight = 0.0;
  double pole_weight = 0.0;
};
// Stops on a weight mode other than 0, 1 and 2.
Perturbation read_perturbation();

// What every structure of a batch is handled with.
struct BatchParameters {
  float cutoff = 0.0f, force_constant = 0.0f;  // "runANM.inp"
  std::optional<Drawing> drawing;               // with "Network_illustration.inp"
  std::optional<modes::StageParameters> modes;  // with "Normal_Modes.inp"
  pdb::SelectionList selections;                // "Selection.inp", empty without it
  std::optional<modes::GnmParameters> gnm;      // with "GNM_Modes.inp"
};

// The structure pipeline ----------------------------------------------------------
// The nodes of one structure as its node source gives them: the network's
// coordinates and weights, in node order, and where each node comes from.
struct Nodes : network::Nodes {
  bool labelled = false;  // from a structure file
  std::vector<modes::NodeLabel> labels;  // where each node comes from, when asked for
  // The labels for the modes stage: null for a node file.
  const std::vector<modes::NodeLabel>* stage_labels() const {
    return labelled ? &labels : nullptr;
  }
};

// A node source: the nodes of structure `id` into `nodes` (their labels
// too when `labels`), its messages on the console and in `log`.  False,
// the reason reported, when the structure ends there without a Hessian.
using NodeSource = std::function<bool(const names::Identifier& id, rec::OutFile& log,
                                      bool labels, Nodes& nodes)>;

// What differs between the routes of the batch.
struct Route {
  std::string_view log_suffix;  // the log is id + log_suffix
  RijSum rij_sum = RijSum::logged;
  bool draws = false;  // the network drawing, when the batch asks for it
  NodeSource nodes;
};

// The node-file route: the nodes of id.xyz, read free-form (the node count,
// then x y z of every node), weight 1; the log id_Hessian XYZ.log.
Route node_file_route();
// The structure-file route: the node atoms of id.pdb (load_nodes), weight
// 1; the log id_Hessian.log; the network drawing.
// The nodes come from the part of each structure its entry of `selections`
// keeps (the list must outlive the route).
Route structure_route(const pdb::SelectionList& selections);
// The spherical perturbation route: the structure centred on the mass
// centre of its nodes (positioning), every node weighted by its polar angle
// (poleweight), the nodes listed in id_Coordinates check.dat; the log
// id_Hessian.log.
Route spherical_route(const Perturbation& p, const pdb::SelectionList& selections);

// One structure through the pipeline: the route's nodes, the Hessian file
// with the network statistics (hessian_assembly, which closes the log), the
// network drawing when the route draws and the batch asks for it, then the
// modes stage when the batch asks for it, its modes found beside the
// writing of the Hessian where that pays (modes::solves_beside), then the
// GNM stage when the batch asks for it (on the contacts at its own cutoff;
// it writes the node table when the modes stage did not).  A new stage of
// every structure goes here, after the Hessian.
Outcome structure_pipeline(const names::Identifier& id, const Route& route,
                           const BatchParameters& p);

using Structure = pdb::Structure;

// How anm_hessian loads its structures: slots from 0, no hydrogen slot, no
// sequence listing, no header records; the routes copy the console lines of
// the load into their log.
inline constexpr pdb::LoadOptions kAnmLoad{0, pdb::HydrogenSlot::other, pdb::SequenceFile::none,
                                           pdb::Headers::skip, nullptr};

// Loads the structure pdb_id.pdb for a structure route, its console lines
// copied into `log`.  False when the load fails on the structure file: its
// message goes to the console and `log`, or to the error stream and `log`,
// `log` is closed, and the batch goes on.  A missing or unreadable
// "PDB Nodes Atoms.inp" stops the run.
// The nodes come from the part `selection` keeps (all of it when null); a
// selection the structure cannot meet fails the structure as above.
bool load_nodes(std::string_view pdb_id, rec::OutFile& log, Structure& s,
                const pdb::Selection* selection = nullptr);

// The coordinates of the nodes of `s` in node order, widened to 8-byte reals.
void node_coordinates(const Structure& s, std::vector<double>& x, std::vector<double>& y,
                      std::vector<double>& z);

// Hessian_sphere ----------------------------------------------------------------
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
void positioning(const names::Identifier& id, Structure& s);

// Network_illustration ------------------------------------------------------------
// Writes id + "_network.py", the PyMOL drawing `d` of the network of the
// nodes x, y, z and their `contacts`; stops, before it writes a byte, when
// the drawing would have more than 4000000 spring pieces.
void network_illustration(const names::Identifier& id, const Drawing& d,
                          const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& z, const Contacts& contacts);

// Color_Palette -------------------------------------------------------------------
// The colours of "Color Palette.dat", read once.
class Palette {
 public:
  // Reads the palette; a missing one holds no colour.
  static Palette read();
  // Looks up a colour name (15 characters, normalised in place); found is 1
  // when found, else 0 with white.
  void look_up(std::string& color_name, float& red, float& green, float& blue,
               int32_t& found) const;

 private:
  std::vector<std::string> records_;  // after the title, up to the list's end
};
// The palette read and one colour looked up.
void color_palette(std::string& color_name, float& red, float& green, float& blue,
                   int32_t& found);

}  // namespace anm
