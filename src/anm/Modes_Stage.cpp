// The modes stage: its parameters, the run for one structure (console
// progress and the log pdb_id_Modes.log), and the three tables
// pdb_id_Modes.dat, pdb_id_Nodes.dat and pdb_id_Fluctuations.dat.
#include "anm/Modes_Stage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "common/Parameters.hpp"
#include "common/Progress.hpp"
#include "common/Threads.hpp"

namespace modes {

using rec::int_text;

// Writes the same record twice, first to the console and then to the log, so the two tell the same
// story; text meant for one place alone must go there directly.
void echo(rec::OutFile& log, std::string_view layout, std::initializer_list<rec::Item> items) {
  rec::OutFile::console().write(layout, items);
  log.write(layout, items);
}

// Reports the outcome of the spectrum check in one line. The count of eigenvalues recovered by
// further passes is named when it is above zero; a check that did not run gives its reason instead
// of a count.
void report_check(rec::OutFile& log, const SpectrumCheck& c) {
  switch (c.result) {
    case SpectrumCheck::Result::dense:
      echo(log, "(A)", {"The spectrum check : complete, every eigenvalue computed"});
      break;
    case SpectrumCheck::Result::proven:
      if (c.recovered > 0)
        echo(log, "(A,I0,A,E22.15,A,I0,A)",
             {"The spectrum check : passed, ", c.below, " eigenvalues below ", c.sigma,
              " by the inertia count, all found (", c.recovered, " by further passes)"});
      else
        echo(log, "(A,I0,A,E22.15,A)",
             {"The spectrum check : passed, ", c.below, " eigenvalues below ", c.sigma,
              " by the inertia count, all found"});
      break;
    case SpectrumCheck::Result::not_run:
      echo(log, "(2A)", {"The spectrum check : not run, ", c.reason});
      break;
  }
}

namespace {

// The solution's progress line (console only), when it took long.
void report_progress(const names::Identifier& id, const ModeSet& m, double seconds) {
  // The counts and times come from the spectrum check's record, while the seconds passed in cover
  // the whole solution. The analysis and factorisation time is added when factor_flops is above
  // zero.
  const SpectrumCheck& c = m.check;
  auto tenths = [](double v) { return std::string(rec::trim(rec::format(rec::layout("(F0.1)"), {v}))); };
  progress::report(
      seconds,
      {"the modes of [", id.padded(), "]: ", int_text(static_cast<int64_t>(m.values.size())),
       " modes, ", int_text(c.passes), c.passes == 1 ? " Lanczos pass of " : " Lanczos passes of ",
       int_text(c.products), " products in ", tenths(c.pass_seconds), " s",
       c.factor_flops > 0.0
           ? rec::join({", analysis and factorisations in ",
                        tenths(c.analysis_seconds + c.factor_seconds), " s"})
           : std::string(),
       "; in all"});
}

}  // namespace

// The values hold the zero modes first, so the non-trivial count is the size less zero_count: 26
// values with 6 zero modes give 20. Finding fewer than wanted is a warning, and the run goes on.
void report_modes(rec::OutFile& log, const ModeSet& m, int32_t wanted) {
  const int32_t found = static_cast<int32_t>(m.values.size()) - m.zero_count;
  echo(log, "(A,I0)", {"The number of non-trivial modes found : ", found});
  if (found < wanted)
    echo(log, "(A,I0,A)", {"Warning! The network has only ", found, " non-trivial modes."});
  // With no non-trivial mode, the index zero_count would lie one past the last value, so both
  // eigenvalue lines depend on this test.
  if (found > 0) {
    echo(log, "(A,E22.15)", {"The lowest non-trivial eigenvalue  : ", m.values[m.zero_count]});
    echo(log, "(A,E22.15)", {"The highest eigenvalue written     : ", m.values.back()});
  }
}

// Compares the computed fluctuations with the B-factors of the labels. Without labels there are no
// B-factors, and nothing is written, not even "not defined".
void report_b_factor_correlation(rec::OutFile& log, const ModeSet& m,
                                 const std::vector<double>& msf,
                                 const std::vector<NodeLabel>* labels) {
  if (!labels) return;
  std::vector<double> b(labels->size());
  for (std::size_t k = 0; k < b.size(); ++k) b[k] = (*labels)[k].b_factor;
  double r = 0.0;
  // Without a non-trivial mode the fluctuations are all zero, so the correlation is reported as
  // not defined; the same holds when correlation() refuses the data.
  if (static_cast<int32_t>(m.values.size()) > m.zero_count && correlation(msf, b, r))
    echo(log, "(A,F8.4)", {"The correlation of fluctuations and B-factors : ", r});
  else
    echo(log, "(A)", {"The correlation of fluctuations and B-factors : not defined"});
}

// Formats one item onto the end of a line under construction, then strips any line end the
// formatter left, so that further fields can follow on the same record.
void append_field(std::string& line, const rec::Format& f, rec::Item item) {
  // Marks where the new field starts: the stripping stops here and cannot eat text that was in the
  // line before.
  const std::size_t first = line.size();
  rec::format_to(line, f, {item});
  while (line.size() > first && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

// Mean-square fluctuation of each node: the squared length of its part of a mode vector, divided
// by the eigenvalue, summed over the non-trivial modes in the set. A node moving by (0.1, 0.2,
// 0.2) in a mode of eigenvalue 0.5 gains 0.09 / 0.5 = 0.18. Modes that were not computed add
// nothing, so the sum depends on how many were asked for.
std::vector<double> fluctuations(const ModeSet& m) {
  const auto n = static_cast<std::size_t>(m.node_count);
  const auto d = static_cast<std::size_t>(m.per_node);
  std::vector<double> msf(n, 0.0);
  // Starting after the zero modes matters: dividing by their eigenvalues, zero up to rounding,
  // would swamp the sum.
  for (std::size_t c = static_cast<std::size_t>(m.zero_count); c < m.values.size(); ++c) {
    // The vectors lie one after the other, d * n values each. With d = 3 and n = 100, column 6
    // starts at value 1800.
    const double* v = &m.vectors[c * d * n];
    // One value per node is the scalar case; the loop below it takes three values per node, so
    // per_node must be 1 or 3.
    if (d == 1) {
      for (std::size_t i = 0; i < n; ++i) msf[i] += v[i] * v[i] / m.values[c];
      continue;
    }
    for (std::size_t i = 0; i < n; ++i)
      msf[i] += ((v[3 * i] * v[3 * i] + v[3 * i + 1] * v[3 * i + 1]) + v[3 * i + 2] * v[3 * i + 2]) /
                m.values[c];
  }
  return msf;
}

// Pearson correlation of two series. It returns false for fewer than two values, unequal lengths
// or a series without spread, and then leaves r untouched. For 1, 2, 3 against 2, 4, 6 the sums
// are sab = 4, saa = 2, sbb = 8, and r = 4 / sqrt(16) = 1.
bool correlation(const std::vector<double>& a, const std::vector<double>& b, double& r) {
  const std::size_t n = a.size();
  if (n < 2 || b.size() != n) return false;
  double ma = 0.0, mb = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= static_cast<double>(n);
  mb /= static_cast<double>(n);
  double sab = 0.0, saa = 0.0, sbb = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  // Written as negated comparisons so that a NaN sum is refused too, along with the zero that
  // would make the division below undefined.
  if (!(saa > 0.0) || !(sbb > 0.0)) return false;
  r = sab / std::sqrt(saa * sbb);
  return true;
}

// Writes the modes as a table with one column per mode. The vectors are stored mode by mode but
// the file runs row by row, so each row gathers one component from all the modes.
void write_modes(const std::string& name, std::string_view pdb_id, const ModeSet& m) {
  const std::size_t count = m.values.size();
  const std::size_t size = static_cast<std::size_t>(m.per_node) * static_cast<std::size_t>(m.node_count);
  const bool gnm = m.per_node == 1;
  rec::OutFile out(name);
  out.write("(5A,I0,A,I0,A,I0,A,I0,A)",
            {"# ", gnm ? "GNM modes" : "Normal modes", " of [", rec::trim(pdb_id), "]: ",
             static_cast<int64_t>(count), " modes (", m.zero_count, " zero, ",
             static_cast<int64_t>(count) - m.zero_count, " non-trivial) of ", m.node_count,
             " nodes"});
  out.write("(A)", {"# Column j is mode j. First row: the eigenvalues, ascending. Then one row"});
  out.write("(A)", {gnm ? "# per node: node 1, then node 2, ... (unit vectors)."
                        : "# per coordinate: x, y, z of node 1, then of node 2, ... (unit vectors)."});
  // Every value 1x,E22.15: field j in columns 23(j-1)+2 .. 23j.  The rows
  // are laid out in chunks on the worker threads and written in order.
  static const rec::Format kValue("(1x,E22.15)");
  constexpr std::size_t kRows = 256;
  // There are size + 1 rows, the eigenvalues being row 0, and this quotient rounds their number up
  // to whole chunks. A size of 300 gives 556 / 256 = 2 chunks, rows 0 to 255 and 256 to 300; a
  // size of 255 fits in one.
  threads::ordered_chunks(
      (size + kRows) / kRows,
      [&](std::size_t k, std::string& text) {
        // The upper bound cuts the last chunk at the final row. As row 0 holds the eigenvalues,
        // row r takes component r - 1 of each vector.
        for (std::size_t r = k * kRows; r < std::min(size + 1, (k + 1) * kRows); ++r) {
          for (std::size_t c = 0; c < count; ++c)
            append_field(text, kValue, r == 0 ? m.values[c] : m.vectors[c * size + r - 1]);
          text += '\n';
        }
      },
      [&](std::size_t, std::string& text) {
        out.append_records(text);
        return true;
      });
  out.close();
}

// Writes one row per node, numbered from 1. Labels, when given, must cover each entry of msf, as
// they are read by the same index.
void write_fluctuations(const std::string& name, const std::vector<double>& msf,
                        const std::vector<NodeLabel>* labels) {
  rec::OutFile out(name);
  if (labels) {
    out.write("(A)", {"#   node  mean-square fluctuation  B-factor"});
    //   1-8 node I8   9-31 fluctuation 1x,E22.15   32-41 B-factor F10.2
    static const rec::Format kNode("(I8,1x,E22.15,F10.2)");
    for (std::size_t k = 0; k < msf.size(); ++k)
      out.write(kNode, {static_cast<int64_t>(k) + 1, msf[k], (*labels)[k].b_factor});
  } else {
    out.write("(A)", {"#   node  mean-square fluctuation"});
    //   1-8 node I8   9-31 fluctuation 1x,E22.15
    static const rec::Format kNode("(I8,1x,E22.15)");
    for (std::size_t k = 0; k < msf.size(); ++k)
      out.write(kNode, {static_cast<int64_t>(k) + 1, msf[k]});
  }
  out.close();
}

// The bytes this run may use: the smallest of the physical memory and the soft limits on address
// space and data segment. It is an upper bound, as memory already in use is not subtracted.
double memory_limit() {
  double limit = static_cast<double>(::sysconf(_SC_PHYS_PAGES)) *
                 static_cast<double>(::sysconf(_SC_PAGESIZE));
  // A product that is not positive gives no usable size, so physical memory then sets no bound and
  // the resource limits alone decide.
  if (!(limit > 0.0)) limit = std::numeric_limits<double>::infinity();
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit r;
    if (::getrlimit(resource, &r) == 0 && r.rlim_cur != RLIM_INFINITY)
      limit = std::min(limit, static_cast<double>(r.rlim_cur));
  }
  return limit;
}

// Finds the first coordinate too wide for its column and describes it; an empty string means that
// all fit. With labels, 1000000.000 needs 11 characters and fails F10.3, while F15.6 for a node
// file still holds it.
std::string node_table_problem(const std::vector<double>& x, const std::vector<double>& y,
                               const std::vector<double>& z, const std::vector<NodeLabel>* labels) {
  const auto n = static_cast<int64_t>(x.size());
  // The node table: F10.3 for structure nodes, F15.6 for a node file.
  const int32_t w = labels ? 10 : 15, d = labels ? 3 : 6;
  for (int64_t k = 0; k < n; ++k) {
    const auto i = static_cast<std::size_t>(k);
    for (const auto& [axis, v] : {std::pair{"x", x[i]}, std::pair{"y", y[i]}, std::pair{"z", z[i]}})
      if (!rec::fits_fixed(v, w, d))
        return rec::join({"node ", int_text(k + 1), " lies at ", axis, " = ",
                          rec::format(rec::layout("(F0.3)"), {v}),
                          ", beyond the columns of the node table (F", int_text(w), ".",
                          int_text(d), ")"});
  }
  return {};
}

// Decimal gigabytes with one digit after the point: 2.54e9 bytes become 2.5.
std::string gigabytes(double bytes) {
  return std::string(rec::trim(rec::format(rec::layout("(F0.1)"), {bytes / 1e9})));
}

// Returns an empty string when the estimate is within the limit, being equal to it included;
// otherwise a message with both sizes.
std::string memory_problem(int32_t modes, int64_t nodes, double bytes) {
  const double limit = memory_limit();
  if (!(bytes > limit)) return {};
  return rec::join({"the solution of ", int_text(modes), " modes of ", int_text(nodes),
                    " nodes needs about ", gigabytes(bytes), " GB of memory, more than the ",
                    gigabytes(limit), " GB this run may use: ask for fewer modes"});
}

// Warns before a long solution and does not stop it. The operations are rounded up to whole
// billions, so 2.1e9 is announced as 3.
void announce_long_solution(rec::OutFile& log, std::string_view what, const names::Identifier& id,
                            const SolutionCost& cost, int64_t values) {
  if (!(cost.operations > kLongSolution)) return;
  echo(log, "(5A,I0,A,I0,A,I0,3A)",
       {"Note: the ", what, " of [", id.padded(), "] need a Lanczos basis of ", cost.basis,
        " vectors of ", values, " values and about ",
        static_cast<int64_t>(std::ceil(cost.operations / 1e9)),
        " billion operations per restart (about ", gigabytes(cost.bytes),
        " GB): the solution may take minutes"});
}

namespace {

// Why the outputs of the stage would pass their bounds before anything is
// solved: the size of the movies, the columns of the node table.
std::string output_problem(const StageParameters& p, const std::vector<double>& x,
                           const std::vector<double>& y, const std::vector<double>& z,
                           const std::vector<NodeLabel>* labels) {
  const auto n = static_cast<int64_t>(x.size());
  // Each frame has one record per node plus its MODEL and ENDMDL: 10 movies of 20 frames for 500
  // nodes make 10 * 20 * 502 = 100400. The cast comes first so that the whole product is taken in
  // 64 bits.
  const int64_t records = static_cast<int64_t>(p.movies) * p.frames * (n + 2);
  if (records > kMaxMovieRecords)
    return rec::join({"its ", int_text(p.movies), " mode movies of ", int_text(p.frames),
                      " frames would hold ", int_text(records), " records (about ",
                      gigabytes(81.0 * static_cast<double>(records)), " GB), more than ",
                      int_text(kMaxMovieRecords), ": ask fewer movies or frames in [",
                      kParameterFile, "]"});
  return node_table_problem(x, y, z, labels);
}

}  // namespace

// Does the checks that need no eigenvectors, so that a hopeless run fails before the costly part.
// The result can be handed to solve_stage or to modes_stage, which does not prepare it again.
Solution prepare_stage(const StageParameters& p, const std::vector<double>& x,
                       const std::vector<double>& y, const std::vector<double>& z,
                       int64_t entries, const std::vector<NodeLabel>* labels) {
  Solution s;
  s.prepared = true;
  s.parameters = p;
  const auto n = static_cast<int64_t>(x.size());
  s.failure = output_problem(s.parameters, x, y, z, labels);
  s.cost = solution_cost(n, entries, s.parameters.modes);
  // The memory is checked when the outputs passed, so the first failure found is the one reported.
  if (s.failure.empty()) s.failure = memory_problem(s.parameters.modes, n, s.cost.bytes);
  // Here solved means that nothing is left to solve, not that modes exist: a failure found now
  // makes solve_stage and solves_beside pass this solution by. Check failure before using modes.
  s.solved = !s.failure.empty();
  return s;
}

// Fills in the modes, the failure text and the time taken. A second call does nothing, since
// solved is set before the attempt; a solution that failed is therefore not tried again.
void solve_stage(Solution& s, const std::vector<double>& x, const std::vector<double>& y,
                 const std::vector<double>& z, const std::vector<double>& w,
                 const std::vector<int64_t>& start, const std::vector<int32_t>& index,
                 float force_constant) {
  if (s.solved) return;
  s.solved = true;
  const progress::Clock clock;
  // The factorisation of the spectrum check within a quarter of the memory
  // the run may use.
  SolveOptions options;
  // Lowers the default bound of the check and never raises it: a limit of 16e9 bytes caps it at
  // 4e9.
  options.check_bytes = std::min(options.check_bytes, 0.25 * memory_limit());
  s.failure = solution_failure([&] {
    s.modes = network_modes(x, y, z, start, index, w, force_constant, s.parameters.modes, options);
  });
  s.seconds = clock.seconds();
}

// Runs the solver and turns an exception into text; an empty string means success. The handler for
// bad_alloc must stay first, because that type derives from std::exception and would otherwise be
// caught by the general one.
std::string solution_failure(const std::function<void()>& solve) {
  try {
    solve();
  } catch (const std::bad_alloc&) {
    return "not enough memory";
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// True when a solution is still to be computed, its cost is not above the threshold of a long one,
// and the number of entries allows it to run beside other work.
bool solves_beside(const Solution& solution, int64_t entries) {
  return !solution.solved && !(solution.cost.operations > kLongSolution) &&
         solves_beside_other_work(entries);
}

// Deletes the stage's outputs for one identifier. The movies need a directory scan, because an
// earlier run may have written other mode numbers than this one will.
void remove_outputs(const names::Identifier& id) {
  for (const char* suffix : {"_Modes.dat", "_Nodes.dat", "_Fluctuations.dat", "_Fluctuations.svg",
                             "_Correlations.dat", "_Correlations.svg", "_Modes.nmd", "_Modes.log"})
    rec::remove_output(id.file(suffix));
  // The movies ID_ModeN.pdb (or .cif) and ID_ModeN.pml of every mode number N.
  const std::string prefix = id.file("_Mode");
  // The names are collected first and removed after the scan, as changing a directory while
  // iterating over it leaves open which entries are still seen.
  std::vector<std::string> movies;
  // With the error code, a directory that cannot be read ends the scan instead of throwing.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix) || !(name.ends_with(".pdb") || name.ends_with(".cif") || name.ends_with(".pml")))
      continue;
    // The text between the prefix and the four-character extension: "7" for a name ending in
    // _Mode7.pdb, but "s" for _Modes.pdb, which the digit test then spares. Ten digits are enough
    // for the largest 32-bit mode number.
    const std::string_view number(name.data() + prefix.size(), name.size() - prefix.size() - 4);
    if (!number.empty() && number.size() <= 10 &&
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
      movies.push_back(name);
  }
  for (const std::string& name : movies) rec::remove_output(name);
}

// Runs the stage for one structure, from a solution that may be empty, prepared or already solved.
// It returns false, with the reason on the console and in the log, when there are no usable modes;
// the tables are written after that point, so a failed run leaves the log alone.
bool modes_stage(const names::Identifier& id, const StageParameters& p,
                 const std::vector<double>& x, const std::vector<double>& y,
                 const std::vector<double>& z, const std::vector<double>& w,
                 const std::vector<int64_t>& start, const std::vector<int32_t>& index,
                 float force_constant, const std::vector<NodeLabel>* labels, Solution solution) {
  if (!solution.prepared) solution = prepare_stage(p, x, y, z, static_cast<int64_t>(index.size()), labels);
  // Outputs of an earlier run must not pass for this run's when it fails or
  // writes fewer movies.
  remove_outputs(id);
  // Opened after the removal, since the log is itself among the files removed.
  rec::OutFile log(id.file("_Modes.log"));
  echo(log, "(A)", {"Start computing the normal modes . . . . . .  "});
  if (!solution.solved) {
    announce_long_solution(log, "modes", id, solution.cost, 3 * static_cast<int64_t>(x.size()));
    solve_stage(solution, x, y, z, w, start, index, force_constant);
  }
  const ModeSet& m = solution.modes;
  // This check has to wait for the solution, as it needs the mode vectors. The count is cut to the
  // modes found, so that just the movies to be written can fail it.
  if (solution.failure.empty()) {
    solution.failure = movie_columns_problem(m, std::min(p.movies, static_cast<int32_t>(m.values.size()) - m.zero_count),
                                             x, y, z, p.amplitude, p.frames);
    if (!solution.failure.empty())
      solution.failure = rec::join({solution.failure, ": give a smaller movie amplitude in [",
                                    kParameterFile, "]"});
  }
  if (!solution.failure.empty()) {
    echo(log, "(5A)", {"Error! No normal modes of [", id.padded(), "]: ", solution.failure, "."});
    log.close();
    return false;
  }
  const int32_t found = static_cast<int32_t>(m.values.size()) - m.zero_count;
  report_progress(id, m, solution.seconds);
  echo(log, "(2A)", {"The method of the solution : ", m.check.method});
  echo(log, "(A,I0)", {"The dimension of the null space (zero modes) : ", m.zero_count});
  // A rigid body has three translations and three rotations that cost no energy; zero modes beyond
  // these six mean that parts of the network can move on their own.
  if (m.zero_count > 6)
    echo(log, "(3A,I0,A)",
         {"Warning! The network of [", id.padded(), "] has ", m.zero_count,
          " zero modes, more than the 6 of one rigid body: it falls into pieces or has nodes "
          "that move freely."});
  report_check(log, m.check);
  report_modes(log, m, p.modes);

  const std::vector<double> msf = fluctuations(m);
  report_b_factor_correlation(log, m, msf, labels);

  const progress::Clock writing;
  write_modes(id.file("_Modes.dat"), id.padded(), m);
  write_nodes(id.file("_Nodes.dat"), x, y, z, labels);
  write_fluctuations(id.file("_Fluctuations.dat"), msf, labels);
  write_fluctuation_plot(id.file("_Fluctuations.svg"), id.padded(), msf, labels);
  write_correlation_outputs(id, "", m, labels, log);
  // The movies and the mode file, each a chunk of its own on the worker
  // threads (one after the other, in file order, on one thread); the first
  // failure, by file, stops the run once they are all done or skipped.
  const int32_t movies = std::min(p.movies, found);
  const std::string object(id.trimmed());
  // The chunk after the last movie is the mode file, present when there is a non-trivial mode.
  // With 3 movies and 20 modes found, chunks 0 to 2 are movies and chunk 3 is the .nmd file.
  threads::parallel_chunks(static_cast<std::size_t>(movies) + (found > 0 ? 1 : 0), [&](std::size_t k) {
    if (k == static_cast<std::size_t>(movies)) {
      write_nmd(id.file("_Modes.nmd"), id.padded(), m, x, y, z, labels);
      return;
    }
    // Movies start at the first non-trivial mode: with 6 zero modes, chunk 0 takes column 6 and
    // its file is numbered 7, the same number the mode has in the table.
    const int32_t mode = m.zero_count + static_cast<int32_t>(k);  // 0-based column
    const std::string number = int_text(mode + 1);
    write_movie(id.file(rec::join({"_Mode", number})), id.trimmed(),
                rec::join({object, "_mode", number}), m, mode, x, y, z, labels, p.amplitude,
                p.frames);
  });
  progress::report(writing.seconds(), {"the outputs of the modes of [", id.padded(), "] written"});
  echo(log, "(3A)", {"The normal modes are written to [", id.file("_Modes.dat"), "]"});
  rec::OutFile::console().list({"    "});
  log.close();
  return true;
}

}  // namespace modes
