// The modes stage of anm_hessian: with "Normal_Modes.inp" in the working
// directory, every structure whose Hessian was written also gets its normal
// modes, node table, fluctuations, a fluctuation plot, mode movies for PyMOL
// and a mode file for NMWiz / ProDy.
#pragma once

#include <cstdint>
#include <functional>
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
  double seconds = 0.0;  // the time of the solution (for the console's progress)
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
// Why the node table of these nodes would not keep within its columns,
// naming the first node and value at fault; empty when it does.
std::string node_table_problem(const std::vector<double>& x, const std::vector<double>& y,
                               const std::vector<double>& z, const std::vector<NodeLabel>* labels);
// Why a solution of `modes` modes of `nodes` nodes that needs `bytes` at
// its peak cannot run in the memory this process may use; empty when it can.
std::string memory_problem(int32_t modes, int64_t nodes, double bytes);
// For a long solution (more than kLongSolution operations a restart), the
// note "Note: the WHAT of [ID] need a Lanczos basis of ..." on the console
// and in `log`; `values` is the length of a basis vector.
void announce_long_solution(rec::OutFile& log, std::string_view what, const names::Identifier& id,
                            const SolutionCost& cost, int64_t values);
// Bytes as gigabytes with one decimal, for messages.
std::string gigabytes(double bytes);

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
// Runs a solution: why it failed ("not enough memory", or the message of
// what it threw), empty when it did not.
std::string solution_failure(const std::function<void()>& solve);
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
void write_fluctuations(const std::string& name, const std::vector<double>& msf,
                        const std::vector<NodeLabel>* labels);
// The plot's title is `title` followed by " of [ID], N nodes".
void write_fluctuation_plot(const std::string& name, std::string_view pdb_id,
                            const std::vector<double>& msf, const std::vector<NodeLabel>* labels,
                            std::string_view title = "Mean-square fluctuations");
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

// The cross-correlations of the node fluctuations (modes/Correlations.hpp):
// written for networks of at most this many nodes (the table holds the
// square of the count: about 99 MB at the limit).
inline constexpr int32_t kCorrelationNodeLimit = 3000;
// The table id + prefix + "_Correlations.dat" and its heat map
// id + prefix + "_Correlations.svg" from the non-trivial modes of `m`; for
// a network above kCorrelationNodeLimit nodes, a note on the console and in
// `log` instead.
void write_correlation_outputs(const names::Identifier& id, std::string_view prefix,
                               const ModeSet& m, const std::vector<NodeLabel>* labels,
                               rec::OutFile& log);
// The table: two comment lines, then one row per node of n fields
// (1x,F10.7), row i column j the correlation of nodes i and j.
void write_correlations(const std::string& name, std::string_view pdb_id, const ModeSet& m,
                        const std::vector<double>& c);
// The heat map of the n x n correlations `c` (see Correlation_Map.cpp).
void write_correlation_map(const std::string& name, std::string_view pdb_id, const ModeSet& m,
                           const std::vector<double>& c, const std::vector<NodeLabel>* labels);

// A record on the console and the same in `log`.
void echo(rec::OutFile& log, std::string_view layout, std::initializer_list<rec::Item> items);
// The check of a solution's spectrum, in one line (see SpectrumCheck).
void report_check(rec::OutFile& log, const SpectrumCheck& c);
// The report of the modes found against the `wanted` non-trivial ones: how
// many, a warning when fewer, the lowest and highest eigenvalues.
void report_modes(rec::OutFile& log, const ModeSet& m, int32_t wanted);
// For a structure file (`labels` not null), the correlation of the
// fluctuations `msf` with the B-factors, or that it is not defined.
void report_b_factor_correlation(rec::OutFile& log, const ModeSet& m,
                                 const std::vector<double>& msf,
                                 const std::vector<NodeLabel>* labels);

// A field appended to a line being built: `f` applied to one item, without
// the line end.
void append_field(std::string& line, const rec::Format& f, rec::Item item);

}  // namespace modes
