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
#include "modes/Mode_Parameters.hpp"
#include "modes/Node_Table.hpp"
#include "pdb/pdb.hpp"

namespace modes {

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
// solved already (or will not run), when its products would take threads of
// that work (products_on_one_thread), nor when it is a long one (announced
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
void write_fluctuations(const std::string& name, const std::vector<double>& msf,
                        const std::vector<NodeLabel>* labels);
void write_fluctuation_plot(const std::string& name, std::string_view pdb_id,
                            const std::vector<double>& msf, const std::vector<NodeLabel>* labels);
// Does a movie of these nodes fit the PDB columns: every chain name of one
// character, every residue number within -999 to 9999 (a node file's are
// the node numbers), and at most 99999 nodes?
bool movie_fits_pdb(const std::vector<NodeLabel>* labels, std::size_t nodes);
// Writes the movie of mode `mode` (0-based column) as base_name + ".pdb",
// or + ".cif" (mmCIF, a data block named by `id`) when it does not fit the
// PDB columns, and the script base_name + ".pml" that loads it as object
// `object`; returns the movie's file name.
std::string write_movie(const std::string& base_name, std::string_view id, std::string_view object,
                        const ModeSet& m, int32_t mode, const std::vector<double>& x,
                        const std::vector<double>& y, const std::vector<double>& z,
                        const std::vector<NodeLabel>* labels, double amplitude, int32_t frames);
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
