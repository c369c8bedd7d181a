// The GNM stage of anm_hessian and the cross-correlations of both stages,
// run as users run them: ProDy's GNM, calcCrossCorr and calcSqFlucts of the
// same nodes, a structure in two pieces, the parameter file's errors, the
// size limit of the correlations, a network whose GNM modes cannot be found,
// the same bytes on any number of threads, and the heat maps in Chromium.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anm/anm_fixture.hpp"
#include "support/svg_check.hpp"
#include "support/test_support.hpp"

using anmtest::AnmDir;

namespace {

const char* const kGnmInput = "GNM cutoff (Angstrom)\n10.0\nNumber of GNM modes\n20\n";
const char* const kModesInput =
    "Number of non-trivial modes\n20\nNumber of mode movies\n0\n"
    "Movie amplitude (Angstrom)\n1.5\nMovie frames\n10\n";

const char* const kGnmOutputs[] = {"_GNM_Modes.dat",        "_GNM_Fluctuations.dat",
                                   "_GNM_Fluctuations.svg", "_GNM_Correlations.dat",
                                   "_GNM_Correlations.svg", "_GNM_Modes.log"};

// 1UBI's CA atoms through the structure route at cutoff 15, with the GNM
// stage and, when `modes`, the modes stage.
void ubiquitin(const AnmDir& d, bool modes, const char* gnm = kGnmInput) {
  d.list({"1ubi"});
  d.params("15", "1");
  d.write("PDB Nodes Atoms.inp", " CA \n====\n");
  ts::copy_file(ts::data("pdb1ubi_ca.pdb"), d.file("1ubi.pdb"));
  d.write("GNM_Modes.inp", gnm);
  if (modes) d.write("Normal_Modes.inp", kModesInput);
}

// Random nodes at protein density in a cube, as a node file.
std::string cube(int count, unsigned seed) {
  std::vector<std::vector<double>> nodes;
  unsigned s = seed;
  const double side = std::cbrt(110.0 * count);
  auto next = [&] {
    s = s * 1103515245u + 12345u;
    return static_cast<double>((s >> 8) & 0xFFFF) / 65536.0 * side;
  };
  for (int i = 0; i < count; ++i) nodes.push_back({next(), next(), next()});
  return anmtest::xyz(nodes);
}

// The node file `id`.xyz of `count` random nodes alone in the list, at
// cutoff 10, with the GNM stage of `gnm`.
void random_network(const AnmDir& d, const std::string& id, int count, const char* gnm) {
  d.list({id});
  d.params("10", "1");
  d.write(id + ".xyz", cube(count, static_cast<unsigned>(count)));
  d.write("GNM_Modes.inp", gnm);
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

// 1UBI (76 nodes, solved densely) and 1TII (712 nodes in 7 chains, by
// Lanczos iterations; the peer's nodes put in this run's order, by chain).
// The ANM correlations differ from the peer's by up to 5e-7: the structure
// library reads coordinates as 4-byte reals, ProDy as 8-byte ones.
TEST(GnmPeers, ProDysGnmCrossCorrelationsAndFluctuations) {
  const std::string python = ts::python_with("prody");
  if (python.empty()) GTEST_SKIP() << "ProDy is not installed (no python3 imports prody)";
  AnmDir d;
  ubiquitin(d, true);
  d.list({"1ubi", "1tii"});
  ts::copy_file(ts::data("pdb1tii_ca.pdb"), d.file("1tii.pdb"));
  const auto r = d.run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  d.write("check.py", R"(
import numpy as np, prody
prody.confProDy(verbosity='none')
for id, n in (('1ubi', 76), ('1tii', 712)):
    atoms = prody.parsePDB(id + '.pdb')
    rows = [l.split() for l in open(id + '_Nodes.dat') if not l.startswith('#')]
    place = {(a.getChid(), a.getResnum()): i for i, a in enumerate(atoms)}
    coords = atoms.getCoords()[[place[(row[2], int(row[4]))] for row in rows]]
    gnm = prody.GNM(id)
    gnm.buildKirchhoff(coords, cutoff=10.0)
    gnm.calcModes(20)
    m = np.loadtxt(id + '_GNM_Modes.dat')
    values, vectors = m[0], m[1:]
    assert values.shape == (21,) and vectors.shape == (n, 21), m.shape
    assert abs(values[0]) < 1e-12
    assert np.abs(values[1:] / gnm.getEigvals() - 1).max() <= 1e-6, (values[1:], gnm.getEigvals())
    overlap = np.abs((vectors[:, 1:] * gnm.getArray()).sum(axis=0))
    assert overlap.min() >= 0.9999, overlap
    f = np.loadtxt(id + '_GNM_Fluctuations.dat')
    assert np.abs(f[:, 1] / prody.calcSqFlucts(gnm) - 1).max() <= 1e-6
    c = np.loadtxt(id + '_GNM_Correlations.dat')
    assert np.abs(c - prody.calcCrossCorr(gnm)).max() <= 1e-6
    anm = prody.ANM(id)
    anm.buildHessian(coords, cutoff=15.0)
    anm.calcModes(20)
    c = np.loadtxt(id + '_Correlations.dat')
    assert c.shape == (n, n)
    assert np.abs(c - prody.calcCrossCorr(anm)).max() <= 1e-6, np.abs(c - prody.calcCrossCorr(anm)).max()
print('same as ProDy')
)");
  const auto p = ts::shell_in(d.path(), python + " check.py", 300);
  EXPECT_EQ(p.status, 0) << p.out << p.err;
  EXPECT_TRUE(contains(p.out, "same as ProDy")) << p.out << p.err;
}

// Two copies of 1UBI's CA atoms 100 A apart, chains A and B: two zero modes,
// each constant over one copy, said on the console and in the log; the GNM
// stage alone writes the node table.
TEST(GnmStage, AStructureInTwoPiecesHasTwoZeroModes) {
  AnmDir d;
  ubiquitin(d, false);
  std::string two;
  for (const std::string& line : anmtest::lines_of(ts::read_file(ts::data("pdb1ubi_ca.pdb")))) {
    if (line.compare(0, 6, "ATOM  ") != 0) continue;
    two += line + "\n";
  }
  for (const std::string& line : anmtest::lines_of(two)) {
    std::string b = line;
    b[21] = 'B';
    const double x = std::stod(line.substr(30, 8)) + 100.0;
    b.replace(30, 8, rec::format(rec::layout("(F8.3)"), {x}));
    two += b + "\n";
  }
  d.write("1ubi.pdb", two + "END\n");
  const auto r = d.run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "The number of connected pieces (zero modes) : 2\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "Warning! The GNM network of [1ubi] falls into 2 pieces (or has "
                              "springs of weight 0): each piece moves on its own.\n"))
      << r.out;
  EXPECT_TRUE(contains(d.read("1ubi_GNM_Modes.log"), "falls into 2 pieces"));
  const auto modes = anmtest::lines_of(d.read("1ubi_GNM_Modes.dat"));
  ASSERT_EQ(modes.size(), 3u + 1u + 152u);
  EXPECT_EQ(modes[0], "# GNM modes of [1ubi]: 22 modes (2 zero, 20 non-trivial) of 152 nodes");
  // Columns 1 and 2: 1/sqrt(76) on their own copy, 0 on the other.
  for (std::size_t i = 0; i < 152; ++i) {
    const std::string& row = modes[4 + i];
    const double first = std::stod(row.substr(0, 23)), second = std::stod(row.substr(23, 23));
    EXPECT_NEAR(first, i < 76 ? 0.1147078669352809 : 0.0, 1e-15) << i;
    EXPECT_NEAR(second, i < 76 ? 0.0 : 0.1147078669352809, 1e-15) << i;
  }
  const auto nodes = anmtest::lines_of(d.read("1ubi_Nodes.dat"));
  ASSERT_EQ(nodes.size(), 153u);
  EXPECT_EQ(nodes[77].substr(0, 36), "      77     1     B     MET       1");
  EXPECT_FALSE(d.has("1ubi_Modes.dat"));
}

TEST(GnmStage, ParameterErrorsNameTheFileTheRecordAndTheValue) {
  const struct {
    const char* input;
    const char* message;
  } cases[] = {
      {"c\n0\nk\n20\n",
       "Error! The GNM cutoff distance (Angstrom) in [GNM_Modes.inp], record 2, is  0.000000E+00: "
       "use a value from 0.001 to 1000"},
      {"c\n-10\nk\n20\n", "record 2, is -0.100000E+02: use a value from 0.001 to 1000"},
      {"c\n10\nk\n0\n",
       "Error! The number of non-trivial GNM modes in [GNM_Modes.inp], record 4, is 0: use 1 to "
       "100000"},
      {"c\n10\n", "GNM_Modes.inp"},
      {"c\nten\nk\n20\n", "GNM_Modes.inp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    AnmDir d;
    ubiquitin(d, true, c.input);
    const auto r = d.run();
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(contains(r.out + r.err, c.message)) << r.out << r.err;
    // Read before the batch: nothing of any structure is written.
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(d.has("1ubi_Hessian.dat"));
    EXPECT_FALSE(d.has("1ubi_Modes.dat"));
    EXPECT_FALSE(d.has("1ubi_GNM_Modes.log"));
  }
}

// Above 3,000 nodes the modes are written but the correlations are not, and
// the console says so.
TEST(GnmStage, NetworksAboveTheCorrelationLimitGetANoteAndNoTable) {
  AnmDir d;
  random_network(d, "big1", 3001, "c\n10\nk\n3\n");
  d.write("big1_GNM_Correlations.svg", "an earlier run's\n");
  const auto r = d.run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string note =
      "Note: no cross-correlations of [big1]: its 3001 nodes are more than the 3000 they are "
      "written for.\n";
  EXPECT_TRUE(contains(r.out, note)) << r.out;
  EXPECT_TRUE(contains(d.read("big1_GNM_Modes.log"), note));
  EXPECT_TRUE(d.has("big1_GNM_Modes.dat"));
  EXPECT_FALSE(d.has("big1_GNM_Correlations.dat"));
  EXPECT_FALSE(d.has("big1_GNM_Correlations.svg"));
}

TEST(GnmStage, ModesThatCannotBeFoundLeaveAMessageAndOnlyTheLog) {
  AnmDir d;
  random_network(d, "many", 7000, "c\n10\nk\n6998\n");
  d.write("many_GNM_Modes.dat", "an earlier run's\n");
  const auto r = d.run();
  ASSERT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "Error! 1 of 1 structures of [PDBList.inp] produced no normal modes\n");
  const std::string message =
      "Error! No GNM modes of [many]: modes: 6998 modes are nearly all of the 6999 non-trivial "
      "modes; ask for fewer.\n";
  EXPECT_TRUE(contains(r.out, message)) << r.out;
  EXPECT_TRUE(contains(d.read("many_GNM_Modes.log"), message));
  EXPECT_TRUE(d.has("many_Hessian.dat"));
  for (const char* suffix : kGnmOutputs)
    EXPECT_EQ(d.has(std::string("many") + suffix), std::string(suffix) == "_GNM_Modes.log") << suffix;
  EXPECT_FALSE(d.has("many_Nodes.dat"));
}

// A network solved by Lanczos iterations (above the 300 nodes of the dense
// solutions), its tables laid out on the worker threads: the same bytes on
// any number of threads.
TEST(GnmStage, EveryOutputIsTheSameOnAnyNumberOfThreads) {
  const std::string nodes = cube(1200, 9);
  std::vector<std::string> first;
  for (const int threads : {1, 2, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    AnmDir d;
    d.list({"rand"});
    d.params("12", "1");
    d.write("rand.xyz", nodes);
    d.write("GNM_Modes.inp", kGnmInput);
    d.write("Normal_Modes.inp", kModesInput);
    const auto r =
        ts::shell_in(d.path(), "OMP_NUM_THREADS=" + std::to_string(threads) + " " + ANM_HESSIAN_EXE);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> files{r.out};
    for (const char* suffix : kGnmOutputs) files.push_back(d.read(std::string("rand") + suffix));
    for (const char* suffix : {"_Correlations.dat", "_Correlations.svg", "_Nodes.dat"})
      files.push_back(d.read(std::string("rand") + suffix));
    EXPECT_TRUE(contains(files[1], "(1 zero, 20 non-trivial) of 1200 nodes")) << files[1].substr(0, 200);
    if (first.empty())
      first = files;
    else
      for (std::size_t f = 0; f < files.size(); ++f) EXPECT_TRUE(files[f] == first[f]) << f;
  }
}

// The heat maps of both stages for 1UBI, and of a network drawn in blocks
// (600 nodes, 300 cells along each axis): XML with the ticks at residue
// numbers, rendered in headless Chromium with the red of the diagonal and
// the blue of negative correlations.
TEST(GnmPeers, TheHeatMapsAreXmlAndShowInABrowser) {
  AnmDir d;
  ubiquitin(d, true);
  d.list({"1ubi", "r600"});
  d.write("r600.xyz", cube(600, 10));
  ASSERT_EQ(d.run().status, 0);
  const struct {
    const char* file;
    const char* title;
    const char* colour;  // a negative step present in the map
  } maps[] = {
      {"1ubi_Correlations.svg", "ANM cross-correlations of [1ubi], 76 nodes, 20 modes", "427db8"},
      {"1ubi_GNM_Correlations.svg", "GNM cross-correlations of [1ubi], 76 nodes, 20 modes",
       "c8d9ea"},
      {"r600_Correlations.svg", "ANM cross-correlations of [r600], 600 nodes, 20 modes",
       "c8d9ea"},
  };
  for (const auto& m : maps) {
    SCOPED_TRACE(m.file);
    const ts::SvgCheck c = ts::check_svg(d.file(m.file), 780, 720, {"b62436", m.colour});
    ASSERT_TRUE(c.parsed) << c.failure;
    EXPECT_TRUE(c.failure.empty()) << c.failure;
    ASSERT_FALSE(c.texts.empty());
    EXPECT_EQ(c.texts[0], m.title);
    const bool labelled = std::string(m.file).rfind("1ubi", 0) == 0;
    EXPECT_EQ(c.texts.back(), labelled ? "residue number" : "node");
    if (labelled) {
      // Ticks at nodes 1, 20, 40 and 60 on both axes, the colour bar's five.
      const std::vector<std::string> want = {"1.0", "0.5", "0.0", "-0.5", "-1.0", "1", "1",
                                             "20", "20", "40", "40", "60", "60"};
      EXPECT_EQ(std::vector<std::string>(c.texts.begin() + 1, c.texts.begin() + 14), want);
    }
    // Red is 1: the first cell (node 1 with itself) is of the reddest step.
    const std::string svg = d.read(m.file);
    EXPECT_TRUE(contains(svg, ".c19{fill:rgb(182,36,54)}"));
    if (labelled) {
      EXPECT_TRUE(contains(svg, "<path class=\"c19\" d=\"M0 0h1v1h-1z"));
    }
    if (!c.skipped.empty()) GTEST_SKIP() << c.skipped;
    EXPECT_TRUE(c.rendered);
  }
}
