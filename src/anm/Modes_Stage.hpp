// The modes stage of anm_hessian: with "Normal_Modes.inp" in the working
// directory, every structure whose Hessian was written also gets its normal
// modes, node table, fluctuations, a fluctuation plot, mode movies for PyMOL
// and a mode file for NMWiz / ProDy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/Identifier.hpp"
#include "common/records.hpp"
#include "modes/ANM_Modes.hpp"
#include "pdb/pdb.hpp"

namespace modes {

// Where a node of a structure file comes from.
struct NodeLabel {
  int32_t model = 0;
  std::string chain;         // 1 character
  std::string residue_name;  // 3 characters
  int32_t residue_number = 0;
  std::string atom_name;     // 4 characters
  float b_factor = 0.0f;
};

// "Normal_Modes.inp", 8 records; records 1, 3, 5 and 7 are labels:
//   2 non-trivial modes k (1 or more)
//   4 modes with a movie, the lowest first (0 .. k)
//   6 RMS displacement of the nodes at a movie's turning points, in Angstrom (above 0)
//   8 frames of a movie, one full cycle (2 .. 9999)
// and, optionally, record 9 a label and
//   10 whether ID_Hessian.dat is written: 1 (as when the records are
//      absent) or 0
inline constexpr const char* kParameterFile = "Normal_Modes.inp";
struct StageParameters {
  int32_t modes = 0;
  int32_t movies = 0;
  double amplitude = 0.0;
  int32_t frames = 0;
  bool hessian_file = true;
};
// Is the stage asked for: does "Normal_Modes.inp" exist?
bool stage_requested();
// Reads "Normal_Modes.inp" (params::LabelledFile); stops with the record and
// the value at fault.
StageParameters read_parameters();

// The labels of the nodes of `s`, in node order.
std::vector<NodeLabel> node_labels(const pdb::Structure& s);

// What the stage computes for one structure before it writes anything: its
// parameters, what the solution will cost, and the modes (or why there are
// none).  `prepared` once the outputs and the solution are checked against
// their bounds; `solved` once the solution ran (or will not run: `failure`
// says why).
struct Solution {
  bool prepared = false;
  bool solved = false;
  StageParameters parameters;
  SolutionCost cost;
  ModeSet modes;
  std::string failure;  // why no modes were found; empty when they were
};

// The most ATOM records the mode movies of one structure may hold: about
// 81 bytes each, some 1.3 GB of movies in all.
inline constexpr int64_t kMaxMovieRecords = 16000000;
// A solution whose restarts need more operations than this each (some
// seconds) is announced on the console as a long one.
inline constexpr double kLongSolution = 5e9;

// The memory this process may use: the machine's physical memory, or a
// lower limit of the process (ulimit -v, -d).
double memory_limit();

// Checks for the parameters `p`, before anything is solved or written, that
// the stage's outputs keep within their bounds (the movies' size, the node
// table's columns) and that the solution fits in memory; never throws.
// `entries` is the size of the contact lists (each pair from both ends).
Solution prepare_stage(const StageParameters& p, const std::vector<double>& x,
                       const std::vector<double>& y, const std::vector<double>& z,
                       int64_t entries, const std::vector<NodeLabel>* labels);
// Solves the prepared network of the nodes x, y, z with the weights w, the
// contact lists of the Hessian just built (see network_modes) and the force
// constant.  Writes nothing and throws nothing.
void solve_stage(Solution& solution, const std::vector<double>& x, const std::vector<double>& y,
                 const std::vector<double>& z, const std::vector<double>& w,
                 const std::vector<int64_t>& start, const std::vector<int32_t>& index,
                 float force_constant);
// Should a prepared solution run beside other work (the writing of the
// Hessian) on a network of `entries` neighbour entries?  Not when it is
// solved already (or will not run), when it is too large to share the threads
// with that work (solves_beside_other_work), nor when it is a long one (announced
// by modes_stage, which then solves the network itself).
bool solves_beside(const Solution& solution, int64_t entries);

// The stage for one structure with the parameters `p`, from `solution` when
// it is prepared or solved, else prepared and solved first; `labels` is null
// for a node file.  Writes the outputs named id + "_Modes.dat" and so on and
// the log id + "_Modes.log"; a network whose modes cannot be found, or whose
// outputs would not keep within their bounds, gets a message and no output.
// True when the modes were written.  The movies and the mode file are
// written side by side on the worker threads (threads::parallel_chunks).
bool modes_stage(const names::Identifier& id, const StageParameters& p,
                 const std::vector<double>& x,
                 const std::vector<double>& y, const std::vector<double>& z,
                 const std::vector<double>& w, const std::vector<int64_t>& start,
                 const std::vector<int32_t>& index, float force_constant,
                 const std::vector<NodeLabel>* labels, Solution solution = {});

// Removes every output the stage may have written for `id` in an earlier
// run: the tables, the plot, the mode file, the log and the mode movies of
// any mode number.
void remove_outputs(const names::Identifier& id);

// Why the movies of the modes of `m` would not fit the coordinate columns
// of a PDB file (F8.3), naming the first mode, node and value at fault;
// empty when they fit.
std::string movie_columns_problem(const ModeSet& m, int32_t movies,
                                  const std::vector<double>& x, const std::vector<double>& y,
                                  const std::vector<double>& z, double amplitude, int32_t frames);

// The outputs, each from the modes found.  `msf` is the mean-square
// fluctuation of every node from the non-trivial modes.
void write_modes(const std::string& name, std::string_view pdb_id, const ModeSet& m);
void write_nodes(const std::string& name, const std::vector<double>& x,
                 const std::vector<double>& y, const std::vector<double>& z,
                 const std::vector<NodeLabel>* labels);
void write_fluctuations(const std::string& name, const std::vector<double>& msf,
                        const std::vector<NodeLabel>* labels);
void write_fluctuation_plot(const std::string& name, std::string_view pdb_id,
                            const std::vector<double>& msf, const std::vector<NodeLabel>* labels);
void write_movie(const std::string& pdb_name, const std::string& pml_name,
                 std::string_view object, const ModeSet& m, int32_t mode,
                 const std::vector<double>& x, const std::vector<double>& y,
                 const std::vector<double>& z, const std::vector<NodeLabel>* labels,
                 double amplitude, int32_t frames);
void write_nmd(const std::string& name, std::string_view pdb_id, const ModeSet& m,
               const std::vector<double>& x, const std::vector<double>& y,
               const std::vector<double>& z, const std::vector<NodeLabel>* labels);

// Mean-square fluctuations from the non-trivial modes: sum over them of
// v_i . v_i / value, node by node.
std::vector<double> fluctuations(const ModeSet& m);
// Pearson's correlation of a and b; false when either does not vary.
bool correlation(const std::vector<double>& a, const std::vector<double>& b, double& r);

// A field appended to a line being built: `f` applied to one item, without
// the line end.
void append_field(std::string& line, const rec::Format& f, rec::Item item);

}  // namespace modes
