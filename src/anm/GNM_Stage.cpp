// The GNM stage: its parameters, the run for one structure (console
// progress and the log ID_GNM_Modes.log) and its tables.
#include "anm/GNM_Stage.hpp"

#include <cmath>
#include <string>

#include "common/Parameters.hpp"
#include "modes/GNM_Modes.hpp"

namespace modes {

using rec::int_text;

// Runs the isotropic network's solution for one structure, from the parameter file to the finished
// tables and plots. The cutoff and mode count read from the file are handed to gnm_stage, which
// first clears earlier results, then checks whether the solution is possible, solves, and writes.
// A single failure text carries the outcome of the checks and the solver, and the output files are
// begun only while it is empty. The log stays open throughout, since the later steps still report
// to it.
bool gnm_stage_requested() { return rec::exists(kGnmParameterFile); }

GnmParameters read_gnm_parameters() {
  GnmParameters p;
  params::LabelledFile in(kGnmParameterFile, 1);
  // Read in double precision and narrowed afterwards, so the range check applies to the value
  // before it is rounded to a float.
  double cutoff = 0.0;
  in.value(cutoff, "GNM cutoff distance (Angstrom)", 1e-3, 1e3, "a value from 0.001 to 1000");
  p.cutoff = static_cast<float>(cutoff);
  in.value(p.modes, "number of non-trivial GNM modes", 1, 100000, "1 to 100000");
  in.close();
  return p;
}

void remove_gnm_outputs(const names::Identifier& id) {
  for (const char* suffix : {"_GNM_Modes.dat", "_GNM_Fluctuations.dat", "_GNM_Fluctuations.svg",
                             "_GNM_Correlations.dat", "_GNM_Correlations.svg", "_GNM_Modes.log"})
    rec::remove_output(id.file(suffix));
}

bool gnm_stage(const names::Identifier& id, const GnmParameters& p, const std::vector<double>& x,
               const std::vector<double>& y, const std::vector<double>& z,
               const std::vector<double>& w, const std::vector<int64_t>& start,
               const std::vector<int32_t>& index, const std::vector<NodeLabel>* labels,
               bool node_table) {
  // Must come before the log is opened, because the log is among the files removed. It also means
  // that a failed run leaves no results of an earlier one beside its log.
  remove_gnm_outputs(id);
  rec::OutFile log(id.file("_GNM_Modes.log"));
  echo(log, "(A)", {"Start computing the GNM modes . . . . . .  "});
  const auto n = static_cast<int64_t>(x.size());
  // The contact list holds each pair under both of its nodes, so three nodes in a chain give 4
  // entries and 2 contacts.
  echo(log, "(A,F0.3,A,I0)",
       {"The GNM contacts within ", static_cast<double>(p.cutoff), " Angstrom : ",
        static_cast<int64_t>(index.size() / 2)});
  const SolutionCost cost = gnm_solution_cost(n, static_cast<int64_t>(index.size()), p.modes);
  // The node table is checked before the costly solution, and only when it is going to be written;
  // the memory check follows only if this one found nothing.
  std::string failure = node_table ? node_table_problem(x, y, z, labels) : std::string();
  if (failure.empty()) failure = memory_problem(p.modes, n, cost.bytes);
  ModeSet m;
  if (failure.empty()) {
    announce_long_solution(log, "GNM modes", id, cost, n);
    // The spring constant is fixed at 1, so the fluctuations come out in units of 1 / force
    // constant.
    failure = solution_failure([&] { m = gnm_modes(x, y, z, start, index, w, 1.0f, p.modes); });
  }
  if (!failure.empty()) {
    echo(log, "(5A)", {"Error! No GNM modes of [", id.padded(), "]: ", failure, "."});
    log.close();
    return false;
  }
  echo(log, "(2A)", {"The method of the solution : ", m.check.method});
  echo(log, "(A,I0)", {"The number of connected pieces (zero modes) : ", m.zero_count});
  if (m.zero_count > 1)
    echo(log, "(3A,I0,A)",
         {"Warning! The GNM network of [", id.padded(), "] falls into ", m.zero_count,
          " pieces (or has springs of weight 0): each piece moves on its own."});
  report_check(log, m.check);
  report_modes(log, m, p.modes);
  // Computed once and shared by the B-factor correlation, the table and the plot, so that all
  // three agree.
  const std::vector<double> msf = fluctuations(m);
  report_b_factor_correlation(log, m, msf, labels);

  write_modes(id.file("_GNM_Modes.dat"), id.padded(), m);
  if (node_table) write_nodes(id.file("_Nodes.dat"), x, y, z, labels);
  write_fluctuations(id.file("_GNM_Fluctuations.dat"), msf, labels);
  write_fluctuation_plot(id.file("_GNM_Fluctuations.svg"), id.padded(), msf, labels,
                         "GNM mean-square fluctuations");
  write_correlation_outputs(id, "_GNM", m, labels, log);
  echo(log, "(3A)", {"The GNM modes are written to [", id.file("_GNM_Modes.dat"), "]"});
  rec::OutFile::console().list({"    "});
  log.close();
  return true;
}

}  // namespace modes
