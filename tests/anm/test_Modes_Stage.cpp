// The modes stage of anm_hessian, run as users run it: every route with
// "Normal_Modes.inp", the modes against a dense numpy solution of the Hessian
// file the run wrote, a network in pieces, the parameter file's errors, and
// the outputs opened where users open them (numpy, ProDy, PyMOL, gemmi,
// Chromium).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "anm/anm_fixture.hpp"
#include "anm/Modes_Stage.hpp"
#include "support/stop_check.hpp"
#include "support/test_support.hpp"

using anmtest::AnmDir;

namespace {

const char* const kModesInput =
    "Number of non-trivial modes\n12\nNumber of mode movies\n2\n"
    "Movie amplitude (Angstrom)\n1.5\nMovie frames\n10\n";

// A run of 1UBI's CA atoms through the structure route with the modes stage.
void ubiquitin(const AnmDir& d, const char* modes = kModesInput) {
  d.list({"1ubi"});
  d.params("15", "1");
  d.write("PDB Nodes Atoms.inp", " CA \n====\n");
  ts::copy_file(ts::data("pdb1ubi_ca.pdb"), d.file("1ubi.pdb"));
  d.write("Normal_Modes.inp", modes);
}

// Random nodes in a cube of side `side` shifted by `shift` along x, as a node file.
std::vector<std::vector<double>> cube(int count, double side, unsigned seed, double shift = 0) {
  std::vector<std::vector<double>> nodes;
  unsigned s = seed;
  auto next = [&] {
    s = s * 1103515245u + 12345u;
    return static_cast<double>((s >> 8) & 0xFFFF) / 65536.0 * side;
  };
  for (int i = 0; i < count; ++i) nodes.push_back({next() + shift, next(), next()});
  return nodes;
}

const char* const kOutputs[] = {"_Modes.dat", "_Nodes.dat", "_Fluctuations.dat",
                                "_Fluctuations.svg", "_Modes.nmd", "_Modes.log",
                                "_Mode7.pdb", "_Mode7.pml", "_Mode8.pdb", "_Mode8.pml"};

std::string python_or_skip(const std::string& module) { return ts::python_with(module); }

// The node file ID.xyz of the working directory through the structure
// pipeline, at cutoff 15 and force constant 1, with the modes of
// "Normal_Modes.inp".
anm::Outcome node_file_pipeline(const char* id) {
  anm::BatchParameters p;
  p.cutoff = 15.0f;
  p.force_constant = 1.0f;
  p.modes = modes::read_parameters();
  return anm::structure_pipeline(names::Identifier(id), anm::node_file_route(), p);
}

// The three routes, each on 1UBI's CA atoms as "ubq1".
struct Route {
  const char* name;
  bool structure;
  bool spherical;
  const char* nodes_header;
};
const Route kRoutes[] = {
    {"node file", false, false, "#   node              x              y              z"},
    {"structure", true, false,
     "#   node model chain residue number atom         x         y         z"},
    {"spherical", true, true,
     "#   node model chain residue number atom         x         y         z"},
};

// The inputs of `route` in d, at cutoff 15 and force constant 1, without
// "Normal_Modes.inp".
void route_inputs(const AnmDir& d, const Route& route) {
  d.list({"ubq1"});
  d.params("15", "1");
  if (route.structure) {
    d.write("PDB Nodes Atoms.inp", " CA \n====\n");
    ts::copy_file(ts::data("pdb1ubi_ca.pdb"), d.file("ubq1.pdb"));
  } else {
    ts::copy_file(std::string(EXAMPLES_DIR) + "/anm/ca76.xyz", d.file("ubq1.xyz"));
  }
  if (route.spherical) {
    d.example("spherical_pertubation.inp");
    d.example("Amino Acids List.inp");
  }
}

}  // namespace

TEST(ModesStage, EveryRouteWritesTheModesAndTheFileAloneDecides) {
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.name);
    for (const bool with_modes : {false, true}) {
      AnmDir d;
      route_inputs(d, route);
      if (with_modes) d.write("Normal_Modes.inp", kModesInput);
      const auto r = d.run();
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      for (const char* suffix : kOutputs)
        EXPECT_EQ(d.has(std::string("ubq1") + suffix), with_modes) << suffix;
      EXPECT_EQ(r.out.find("normal modes") != std::string::npos, with_modes);
      if (!with_modes) continue;
      EXPECT_NE(r.out.find("The dimension of the null space (zero modes) : 6\n"), std::string::npos)
          << r.out;
      const auto nodes = anmtest::lines_of(d.read("ubq1_Nodes.dat"));
      ASSERT_EQ(nodes.size(), 77u);
      EXPECT_EQ(nodes[0], route.nodes_header);
      const auto fluct = anmtest::lines_of(d.read("ubq1_Fluctuations.dat"));
      ASSERT_EQ(fluct.size(), 77u);
      EXPECT_EQ(r.out.find("B-factors : ") != std::string::npos, route.structure);
      const auto modes = anmtest::lines_of(d.read("ubq1_Modes.dat"));
      ASSERT_EQ(modes.size(), 3u + 1u + 228u);
      EXPECT_EQ(modes[3].size(), 18u * 23u);
    }
  }
  // The structure route's tables, line by line for the first node.
  AnmDir d;
  ubiquitin(d);
  ASSERT_EQ(d.run().status, 0);
  EXPECT_EQ(anmtest::lines_of(d.read("1ubi_Nodes.dat"))[1],
            "       1     1     A     MET       1  CA     26.381    25.361     2.894");
  const std::string first = anmtest::lines_of(d.read("1ubi_Fluctuations.dat"))[1];
  EXPECT_EQ(first.substr(0, 9), "       1 ");
  EXPECT_EQ(first.substr(31), "      9.58");
  const auto pdb = anmtest::lines_of(d.read("1ubi_Mode7.pdb"));
  EXPECT_EQ(pdb[1], "MODEL        1");
  // Frame 1 is the structure itself.
  EXPECT_EQ(pdb[2], "ATOM      1  CA  MET A   1      26.381  25.361   2.894  1.00  9.58           C");
}

// Records 9 and 10 of "Normal_Modes.inp" say whether the Hessian file is
// written.  Left out (the file ending after record 8, with or without its
// line feed) or 1, the run is today's; 0 leaves no Hessian file (not even an
// earlier run's) and changes nothing else: console, log and every modes
// output are those of the run with it.
TEST(ModesStage, TheHessianFileSwitchLeavesOutTheFileAndNothingElse) {
  const std::string eight = kModesInput;
  struct Variant {
    const char* name;
    std::string input;
    bool hessian;
  } variants[] = {
      {"eight records", eight, true},
      {"eight records, no last line feed", eight.substr(0, eight.size() - 1), true},
      {"record 10 is 1", eight + "Write the Hessian file (1) or not (0)\n1\n", true},
      {"record 10 is 0", eight + "Write the Hessian file (1) or not (0)\n0", false},
  };
  const std::string kLogs[] = {"ubq1_Hessian.log", "ubq1_Hessian XYZ.log"};
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.name);
    std::vector<std::string> first;
    for (const Variant& v : variants) {
      SCOPED_TRACE(v.name);
      AnmDir d;
      route_inputs(d, route);
      d.write("Normal_Modes.inp", v.input);
      d.write("ubq1_Hessian.dat", "an earlier run's\n");
      const auto r = d.run();
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(d.has("ubq1_Hessian.dat"), v.hessian);
      std::vector<std::string> files{r.out, r.err};
      for (const std::string& log : kLogs) files.push_back(d.has(log) ? d.read(log) : "absent");
      for (const char* suffix : kOutputs) files.push_back(d.read(std::string("ubq1") + suffix));
      if (first.empty()) {
        first = files;
        first.push_back(d.read("ubq1_Hessian.dat"));
        EXPECT_NE(first.back(), "an earlier run's\n");
        continue;
      }
      if (v.hessian) files.push_back(d.read("ubq1_Hessian.dat"));
      ASSERT_EQ(files.size(), first.size() - (v.hessian ? 0 : 1));
      for (std::size_t f = 0; f < files.size(); ++f) EXPECT_TRUE(files[f] == first[f]) << f;
    }
  }
}

// The modes of a network solved sparsely, its tables laid out on the worker
// threads and its movies on threads of their own (none on one thread): the
// same bytes on any number of threads.  The products and the Lanczos vector
// work are shared among the threads; the larger network below is solved with
// its nodes in spatial order (and without the Hessian file).
namespace {

struct ThreadCase {
  int nodes;
  double side;
  const char* input;
  int first_movie, last_movie;
};

void expect_the_same_on_any_number_of_threads(const ThreadCase& c) {
  std::vector<std::string> first;
  for (const int threads : {1, 2, 8}) {
    SCOPED_TRACE(testing::Message() << c.nodes << " nodes, " << threads << " threads");
    AnmDir d;
    d.list({"rand"});
    d.params("15", "1");
    d.write("rand.xyz", anmtest::xyz(cube(c.nodes, c.side, 9)));
    d.write("Normal_Modes.inp", c.input);
    const auto r = ts::shell_in(d.path(), "OMP_NUM_THREADS=" + std::to_string(threads) + " " +
                                              ANM_HESSIAN_EXE);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> files{r.out};
    for (const char* suffix : {"_Modes.dat", "_Nodes.dat", "_Fluctuations.dat",
                               "_Fluctuations.svg", "_Modes.nmd", "_Modes.log"})
      files.push_back(d.read(std::string("rand") + suffix));
    if (c.nodes < 10000) files.push_back(d.read("rand_Hessian.dat"));
    // Node numbers above 9999 do not fit the PDB residue columns: the
    // movies of the larger network are mmCIF.
    const char* movie = c.nodes > 9999 ? ".cif" : ".pdb";
    for (int mode = c.first_movie; mode <= c.last_movie; ++mode)
      for (const char* ext : {movie, ".pml"})
        files.push_back(d.read("rand_Mode" + std::to_string(mode) + ext));
    EXPECT_NE(files[1].find("12 non-trivial"), std::string::npos);
    if (first.empty())
      first = files;
    else
      for (std::size_t f = 0; f < files.size(); ++f) EXPECT_TRUE(files[f] == first[f]) << f;
  }
}

}  // namespace

TEST(ModesStage, EveryOutputIsTheSameOnAnyNumberOfThreads) {
  expect_the_same_on_any_number_of_threads(
      {1200, 51.0,
       "Number of non-trivial modes\n12\nNumber of mode movies\n5\n"
       "Movie amplitude (Angstrom)\n1.5\nMovie frames\n6\n",
       7, 11});
}

TEST(ModesStage, ALargeNetworkInSpatialOrderIsTheSameOnAnyNumberOfThreads) {
  expect_the_same_on_any_number_of_threads(
      {10000, 103.0,
       "Number of non-trivial modes\n12\nNumber of mode movies\n1\n"
       "Movie amplitude (Angstrom)\n1.5\nMovie frames\n2\n"
       "Write the Hessian file (1) or not (0)\n0\n",
       7, 7});
}

// From four threads on, the modes are found beside the writing of the
// Hessian: in-process, so that the threads are there whatever the machine.
// Every output and the console are those of a run on one thread.
TEST(ModesStage, ModesFoundBesideTheHessianAreThoseFoundAfterIt) {
  const std::string nodes = anmtest::xyz(cube(1200, 51.0, 9));
  std::vector<std::string> first;
  for (const int threads : {1, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    ts::ThreadCount count(threads);
    AnmDir d;
    ts::ScopedCwd cwd(d.path());
    d.write("rand.xyz", nodes);
    d.write("Normal_Modes.inp", kModesInput);
    const ts::StopResult r =
        ts::run_to_stop([] { EXPECT_EQ(node_file_pipeline("rand"), anm::Outcome::complete); });
    ASSERT_FALSE(r.stopped) << r.notice;
    std::vector<std::string> files{r.console};
    for (const char* suffix : kOutputs) files.push_back(d.read(std::string("rand") + suffix));
    files.push_back(d.read("rand_Hessian.dat"));
    EXPECT_NE(r.console.find("The number of non-trivial modes found : 12\n"), std::string::npos)
        << r.console;
    if (first.empty())
      first = files;
    else
      for (std::size_t f = 0; f < files.size(); ++f) EXPECT_TRUE(files[f] == first[f]) << f;
  }
}

TEST(ModesStage, ANetworkInTwoPiecesHasTwelveZeroModesAndSaysSo) {
  AnmDir d;
  d.list({"twop"});
  d.params("15", "1");
  auto nodes = cube(60, 20.0, 3);
  for (const auto& n : cube(60, 20.0, 4, 100.0)) nodes.push_back(n);
  d.write("twop.xyz", anmtest::xyz(nodes));
  d.write("Normal_Modes.inp", kModesInput);
  const auto r = d.run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("The dimension of the null space (zero modes) : 12\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Warning! The network of [twop] has 12 zero modes, more than the 6 of one "
                       "rigid body: it falls into pieces or has nodes that move freely.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(d.read("twop_Modes.log").find("12 zero modes"), std::string::npos);
  EXPECT_TRUE(d.has("twop_Mode13.pml"));
}

// The log names the method and gives the null space and the spectrum
// check: a floppy network (3MHT's 351 CA and P nodes, its DNA included, at
// cutoff 6: 186 zero modes, as a dense solution of the same network counts
// them) and twelve copies of one network, whose lowest
// non-trivial eigenvalue comes twelve times (the 12 modes asked for are all
// of it), through the program.
TEST(ModesStage, TheLogGivesTheMethodTheWholeNullSpaceAndTheCheck) {
  struct Case {
    const char* id;
    int zeros;
    bool repeated;
  } cases[] = {{"3mht", 186, false}, {"copy", 72, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    AnmDir d;
    d.list({c.id});
    d.write("Normal_Modes.inp", kModesInput);
    if (!c.repeated) {
      d.params("6", "1");
      d.node_atoms();
      ts::copy_file(ts::data("pdb3mht_ca_p.pdb"), d.file("3mht.pdb"));
    } else {
      d.params("15", "1");
      std::vector<std::vector<double>> nodes;
      const auto piece = cube(76, 24.0, 9);
      for (int k = 0; k < 12; ++k)
        for (const auto& n : piece) nodes.push_back({n[0] + 100.0 * k, n[1], n[2]});
      d.write("copy.xyz", anmtest::xyz(nodes));
    }
    const auto r = d.run();
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string log = d.read(std::string(c.id) + "_Modes.log");
    const std::string zeros = std::to_string(c.zeros);
    for (const std::string& line :
         {std::string("The method of the solution : shift-invert Lanczos on the sparse LDL' "
                      "factorisation\n"),
          "The dimension of the null space (zero modes) : " + zeros + "\n",
          std::string("The spectrum check : passed, "),
          std::string("The number of non-trivial modes found : 12\n")}) {
      EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
      EXPECT_NE(r.out.find(line), std::string::npos) << line;
    }
    EXPECT_NE(log.find(" by the inertia count, all found"), std::string::npos) << log;
    // The zero block of the table is the whole null space.
    EXPECT_NE(d.read(std::string(c.id) + "_Modes.dat").find("(" + zeros + " zero, 12 non-trivial)"),
              std::string::npos);
    if (c.repeated) {
      const auto value = [&](const std::string& label) {
        const std::size_t at = log.find(label);
        return at == std::string::npos ? 0.0 : std::stod(log.substr(at + label.size(), 23));
      };
      const double lowest = value("The lowest non-trivial eigenvalue  : ");
      const double highest = value("The highest eigenvalue written     : ");
      EXPECT_GT(lowest, 0.0) << log;
      EXPECT_NEAR(highest, lowest, 1e-10 * lowest) << log;
    }
  }
}

TEST(ModesStage, ModesThatCannotBeFoundLeaveAMessageAndNoTables) {
  // Nearly all modes of a network too large for a dense solution.
  AnmDir d;
  d.list({"many"});
  d.params("15", "1");
  d.write("many.xyz", anmtest::xyz(cube(2001, 60.0, 6)));
  d.write("Normal_Modes.inp", "k\n6000\nm\n0\na\n1.0\nf\n10\n");
  d.write("many_Modes.dat", "a table of an earlier run\n");
  const auto r = d.run();
  // A structure without the modes asked for fails the batch.
  ASSERT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "Error! 1 of 1 structures of [PDBList.inp] produced no normal modes\n");
  EXPECT_NE(r.out.find("Error! No normal modes of [many]: modes: 6000 modes are nearly all of "
                       "the 5997 non-trivial modes; ask for fewer.\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(d.has("many_Hessian.dat"));
  EXPECT_FALSE(d.has("many_Modes.dat"));
  EXPECT_FALSE(d.has("many_Nodes.dat"));
}

// Outputs that would not keep within their columns or their size, and a
// solution that would not fit in memory, are refused before anything of the
// stage is written: the message names what is at fault, the stage writes
// nothing but its log, an earlier run's movie is gone, and the batch fails.
TEST(ModesStage, OutputsBeyondTheirBoundsAreRefusedBeforeAnyIsWritten) {
  // 50 nodes and one far away.
  std::string far = anmtest::xyz(cube(50, 20.0, 3));
  far.replace(0, far.find('\n'), "51");
  far += "123456789.0 0 0\n";
  std::vector<std::vector<double>> grid;  // 40,000 nodes, none in contact at cutoff 1
  for (int i = 0; i < 40000; ++i) grid.push_back({2.0 * (i % 200), 2.0 * (i / 200), 0.0});
  const struct {
    const char* id;
    std::string nodes;  // a node file, else 1UBI's CA atoms
    const char* cutoff;
    const char* modes;
    std::string message;
  } cases[] = {
      {"1ubi", {}, "15", "k\n12\nm\n2\na\n1000\nf\n10\n",
       "the movie of mode 7 would move node 76 to x = -4717.751, beyond the columns of a PDB "
       "coordinate (F8.3): give a smaller movie amplitude in [Normal_Modes.inp]"},
      {"1ubi", {}, "15", "k\n30\nm\n30\na\n1\nf\n9999\n",
       "its 30 mode movies of 9999 frames would hold 23397660 records (about 1.9 GB), more than "
       "16000000: ask fewer movies or frames in [Normal_Modes.inp]"},
      {"far1", far, "15", "k\n5\nm\n0\na\n1\nf\n10\n",
       "node 51 lies at x = 123456789.000, beyond the columns of the node table (F15.6)"},
      {"grid", anmtest::xyz(grid), "1", "k\n100000\nm\n0\na\n1\nf\n10\n", "GB of memory, more than the "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    AnmDir d;
    if (c.nodes.empty()) {
      ubiquitin(d, c.modes);
    } else {
      d.list({c.id});
      d.write(std::string(c.id) + ".xyz", c.nodes);
      d.write("Normal_Modes.inp", c.modes);
    }
    d.params(c.cutoff, "1");
    const std::string id = c.id;
    d.write(id + "_Mode7.pdb", "an earlier run's movie\n");
    const auto r = d.run();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "Error! 1 of 1 structures of [PDBList.inp] produced no normal modes\n");
    const std::string line = "Error! No normal modes of [" + id + "]: ";
    const std::size_t at = r.out.find(line);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_NE(r.out.substr(at, r.out.find('\n', at) - at).find(c.message), std::string::npos)
        << r.out.substr(at, 300);
    EXPECT_TRUE(d.has(id + "_Hessian.dat"));
    EXPECT_NE(d.read(id + "_Modes.log").find(c.message), std::string::npos);
    for (const char* suffix : kOutputs) {
      if (std::string(suffix) == "_Modes.log") continue;
      EXPECT_FALSE(d.has(id + suffix)) << suffix;
    }
  }
}

// The estimate that refuses a solution too large for the machine and
// announces a long one: the everyday sizes are short and small, the sizes
// that run for minutes or need gigabytes are not (a random network at
// protein density has about 37 neighbours a node at cutoff 15).
TEST(ModesStage, AMovieIsMmcifWhenItsNodesDoNotFitThePdbColumns) {
  auto labels = [](std::string chain, int32_t residue) {
    std::vector<modes::NodeLabel> l(3);
    l[1].chain = std::move(chain);
    l[1].residue_number = residue;
    return l;
  };
  const struct {
    const char* what;
    std::vector<modes::NodeLabel> labels;
    bool fits;
  } cases[] = {{"one-character chains", labels("B", 9999), true},
               {"a blank chain and the lowest residue number", labels("", -999), true},
               {"a chain name of two characters", labels("L5", 1), false},
               {"a residue number beyond 4 columns", labels("A", 10000), false},
               {"a residue number below -999", labels("A", -1000), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(modes::movie_fits_pdb(&c.labels, c.labels.size()), c.fits);
  }
  // More nodes than serial numbers of 5 columns; a node file's residue
  // numbers are its node numbers.
  std::vector<modes::NodeLabel> many(100000);
  EXPECT_FALSE(modes::movie_fits_pdb(&many, many.size()));
  many.resize(99999);
  EXPECT_TRUE(modes::movie_fits_pdb(&many, many.size()));
  EXPECT_TRUE(modes::movie_fits_pdb(nullptr, 9999));
  EXPECT_FALSE(modes::movie_fits_pdb(nullptr, 10000));
}

TEST(ModesStage, TheSolutionsCostIsEstimatedBeforeItStarts) {
  const struct {
    int64_t nodes;
    int32_t modes;
    bool long_one;
    double low_gb, high_gb;  // the peak memory's bounds
  } cases[] = {
      {76, 20, false, 0.0, 0.01},         // dense
      {3000, 20, false, 0.0, 0.1},        // 0.3 s
      {3000, 500, true, 0.1, 0.4},        // 46 s, 184 MB measured
      {14640, 20, false, 0.05, 0.5},      // 6-20 s
      {100000, 20, true, 0.3, 3.0},       // 80-100 s
      {20000, 5000, true, 10.0, 30.0},    // tens of minutes
      {40000, 100000, true, 500.0, 2000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nodes) + " nodes, " + std::to_string(c.modes) + " modes");
    const modes::SolutionCost cost = modes::solution_cost(c.nodes, 37 * c.nodes, c.modes);
    EXPECT_EQ(cost.operations > modes::kLongSolution, c.long_one) << cost.operations;
    EXPECT_GE(cost.bytes / 1e9, c.low_gb);
    EXPECT_LE(cost.bytes / 1e9, c.high_gb);
  }
}

TEST(ModesStage, ParameterErrorsNameTheFileTheRecordAndTheValue) {
  struct Case {
    const char* input;
    const char* message;
  } cases[] = {
      {"k\n0\nm\n1\na\n1.0\nf\n10\n",
       "Error! The number of non-trivial modes in [Normal_Modes.inp], record 2, is 0: use 1 to "
       "100000"},
      {"k\n5\nm\n6\na\n1.0\nf\n10\n",
       "Error! The number of mode movies in [Normal_Modes.inp], record 4, is 6: use 0 to the "
       "number of modes, 5"},
      {"k\n5\nm\n1\na\n-2\nf\n10\n",
       "Error! The movie amplitude (Angstrom) in [Normal_Modes.inp], record 6, is "
       "-0.200000E+01: use a value above 0, at most 1000"},
      {"k\n5\nm\n1\na\n1.0\nf\n1\n",
       "Error! The number of movie frames in [Normal_Modes.inp], record 8, is 1: use 2 to 9999"},
      {"k\n5\nm\n1\na\n1.0\nf\n10\nh\n2\n",
       "Error! The Hessian file switch in [Normal_Modes.inp], record 10, is 2: use 1 (write the "
       "Hessian file) or 0 (do not)"},
      {"k\n5\nm\n1\na\n1.0\nf\n10\n\n-1", "record 10, is -1: use 1"},
      {"k\n5\nm\n1\na\n1.0\nf\n10\nh\nno\n", "Normal_Modes.inp"},
      {"k\n5\nm\n1\n", "Normal_Modes.inp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    AnmDir d;
    ubiquitin(d, c.input);
    const auto r = d.run();
    EXPECT_NE(r.status, 0);
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    // The file is read before the batch: the run stops before any structure.
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(d.has("1ubi_Hessian.dat"));
    EXPECT_FALSE(d.has("1ubi_Hessian.log"));
    EXPECT_FALSE(d.has("1ubi_Modes.dat"));
  }
}

TEST(ModesPeers, NumpyEighOfTheWrittenHessianGivesTheSameModes) {
  const std::string python = python_or_skip("numpy");
  if (python.empty()) GTEST_SKIP() << "numpy is not installed (no python3 imports numpy)";
  AnmDir d;
  d.list({"rand"});
  d.params("15", "1");
  d.write("rand.xyz", anmtest::xyz(cube(400, 35.0, 5)));
  d.write("Normal_Modes.inp", kModesInput);
  ASSERT_EQ(d.run().status, 0);
  d.write("check.py", R"(
import numpy as np
h = np.loadtxt('rand_Hessian.dat')
n = int(h[:, 0].max())
H = np.zeros((n, n))
H[h[:, 0].astype(int) - 1, h[:, 1].astype(int) - 1] = h[:, 2]
w, v = np.linalg.eigh(H)
m = np.loadtxt('rand_Modes.dat')
values, vectors = m[0], m[1:]
assert values.shape == (18,), values.shape
assert np.all(np.abs(w[:6]) < 1e-8) and np.all(np.abs(values[:6]) < 1e-8)
assert np.allclose(values[6:], w[6:18], rtol=1e-9, atol=0), (values[6:], w[6:18])
for j in range(6, 18):
    near = np.abs(w - values[j]) <= 0.01 * values[j]
    overlap = np.linalg.norm(v[:, near].T @ vectors[:, j])
    assert overlap > 1 - 1e-9, (j, overlap)
# The zero modes span the null space.
assert np.linalg.norm(v[:, :6].T @ vectors[:, :6], axis=0).min() > 1 - 1e-9
f = np.loadtxt('rand_Fluctuations.dat')
msf = (vectors[:, 6:].reshape(n // 3, 3, 12) ** 2).sum(axis=1) @ (1 / values[6:])
assert np.allclose(f[:, 1], msf, rtol=1e-12), 'fluctuations'
print('same modes')
)");
  const auto r = ts::shell_in(d.path(), python + " check.py", 300);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("same modes"), std::string::npos) << r.out << r.err;
}

TEST(ModesPeers, ProDyReadsTheNmdFileBack) {
  const std::string python = python_or_skip("prody");
  if (python.empty()) GTEST_SKIP() << "ProDy is not installed (no python3 imports prody)";
  AnmDir d;
  ubiquitin(d);
  ASSERT_EQ(d.run().status, 0);
  d.write("check.py", R"(
import numpy as np, prody
prody.confProDy(verbosity='none')
nma, atoms = prody.parseNMD('1ubi_Modes.nmd')
m = np.loadtxt('1ubi_Modes.dat')
assert nma.numModes() == 12 and atoms.numAtoms() == 76
assert list(atoms.getResnames()[:3]) == ['MET', 'GLN', 'ILE'], atoms.getResnames()[:3]
assert np.allclose(nma.getEigvals(), m[0, 6:], rtol=1e-7)
assert np.abs(nma.getArray() - m[1:, 6:]).max() <= 5e-7
ref = prody.parsePDB('1ubi.pdb')
assert np.abs(atoms.getCoords() - ref.getCoords()).max() < 1e-3
print('nmd read')
)");
  const auto r = ts::shell_in(d.path(), python + " check.py", 300);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("nmd read"), std::string::npos) << r.out << r.err;
}

TEST(ModesPeers, PymolPlaysEveryMovieAndGemmiParsesEveryModePdb) {
  const std::string pymol = python_or_skip("pymol");
  const std::string gemmi = python_or_skip("gemmi");
  if (pymol.empty() || gemmi.empty())
    GTEST_SKIP() << "PyMOL or gemmi is not installed (no python3 imports pymol and gemmi)";
  AnmDir d;
  ubiquitin(d);
  ASSERT_EQ(d.run().status, 0);
  d.write("driver.py", R"(
from pymol import cmd
for mode in (7, 8):
    cmd.do('@1ubi_Mode%d.pml' % mode)
    name = '1ubi_mode%d' % mode
    print('object', name, name in cmd.get_names(), cmd.count_states(name), cmd.count_frames(),
          cmd.count_atoms(name))
    cmd.mstop()
    cmd.delete('all')
cmd.quit()
)");
  const auto r = ts::shell_in(d.path(), pymol + " -m pymol -cq driver.py", 120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Traceback"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("object 1ubi_mode7 True 10 10 76\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("object 1ubi_mode8 True 10 10 76\n"), std::string::npos) << r.out;

  d.write("check.py", R"(
import gemmi, math
for mode in (7, 8):
    st = gemmi.read_structure('1ubi_Mode%d.pdb' % mode)
    assert len(st) == 10, len(st)
    first = [a.pos for r in st[0][0] for a in r]
    assert len(first) == 76 and st[0][0][0].name == 'MET'
    # Frames 1 and 6 are the structure itself; the RMS displacement of frame 3
    # is 1.5 sin(2 pi 2 / 10).
    for f, rms in ((5, 0.0), (2, 1.5 * math.sin(2 * math.pi * 2 / 10))):
        pos = [a.pos for r in st[f][0] for a in r]
        d = math.sqrt(sum(p.dist(q) ** 2 for p, q in zip(first, pos)) / 76)
        assert abs(d - rms) < 0.01, (mode, f, d, rms)
print('pdb read')
)");
  const auto g = ts::shell_in(d.path(), gemmi + " check.py", 120);
  EXPECT_EQ(g.status, 0) << g.out << g.err;
  EXPECT_NE(g.out.find("pdb read"), std::string::npos) << g.out << g.err;
}

TEST(ModesPeers, TheFluctuationPlotIsXmlAndShowsInABrowser) {
  const std::string python = python_or_skip("xml");
  if (python.empty()) GTEST_SKIP() << "no python3";
  const auto which = ts::shell_in(".", "command -v chromium", 30);
  if (which.status != 0) GTEST_SKIP() << "Chromium is not installed";
  AnmDir d;
  ubiquitin(d);
  ASSERT_EQ(d.run().status, 0);
  const auto x = ts::shell_in(
      d.path(),
      python + " -c 'import xml.dom.minidom as m; s = m.parse(\"1ubi_Fluctuations.svg\"); "
               "print(len(s.getElementsByTagName(\"polyline\")))'",
      60);
  ASSERT_EQ(x.status, 0) << x.err;
  EXPECT_EQ(x.out, "2\n");
  const std::string sandbox = ts::shell_in(".", "test \"$(id -u)\" = 0", 10).status == 0
                                  ? " --no-sandbox"
                                  : "";
  const auto c = ts::shell_in(
      d.path(),
      "chromium --headless" + sandbox +
          " --disable-gpu --disable-quic --no-first-run --disable-background-networking"
          " --disable-component-update --disable-sync --user-data-dir=" + d.file("profile") +
          " --screenshot=" + d.file("plot.png") + " --window-size=900,500 file://" +
          d.file("1ubi_Fluctuations.svg"),
      120);
  ASSERT_TRUE(d.has("plot.png")) << c.out << c.err;
  // Not blank: the picture holds white, the blue curve and the red curve.
  const auto p = ts::shell_in(d.path(), python + R"( -c '
import zlib, struct
data = open("plot.png", "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n"
width, height = struct.unpack(">II", data[16:24])
idat, p = b"", 8
while p < len(data):
    n, kind = struct.unpack(">I4s", data[p:p + 8])
    if kind == b"IDAT":
        idat += data[p + 8:p + 8 + n]
    p += 12 + n
raw = zlib.decompress(idat)
print(width, height, len(set(raw)))
')", 60);
  EXPECT_EQ(p.status, 0) << p.err;
  // A blank page decompresses to one or two byte values; curves, axes and
  // anti-aliased text to many.
  int width = 0, height = 0, values = 0;
  ASSERT_EQ(std::sscanf(p.out.c_str(), "%d %d %d", &width, &height, &values), 3) << p.out;
  EXPECT_EQ(width, 900);
  EXPECT_EQ(height, 500);
  EXPECT_GT(values, 50) << p.out;
}
