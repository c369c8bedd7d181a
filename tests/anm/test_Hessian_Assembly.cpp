// Hessian assembly: the sparse file, its element order and rounding, the
// statistics on the console and in the log, and the structures that get no
// Hessian (coincident nodes, no nodes, elements that are not numbers).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "all_pairs_hessian.hpp"
#include "anm/anm.hpp"
#include "anm_fixture.hpp"
#include "common/records.hpp"

using anmtest::AnmDir;
using anmtest::blanks;
using anmtest::lines;
using anmtest::right;

namespace {

const std::string kOne = "       1       1    0.100000000000000E+01";

// The statistics lines of a run of two nodes 2 apart (nnz 4, N 2).
std::string two_node_statistics(bool rij) {
  std::string s = lines({
      blanks(5),
      "The total non-zero matrix elements is : " + right("4", 24),
      blanks(5),
      "The total spareness of the Hessian Matrix is : " + right("0.1111111119389534", 25),
      blanks(5),
      "The average bond number per node is : " + right("0.5000000000000000", 25),
      "The average nodes number within the cutoff : " + right("1.0000000000000000", 25),
  });
  if (rij) s += "The sum of rij^2 : " + right("4.0000000000000000", 25) + "\n";
  return s + blanks(5) + "\n";
}

std::string parameter_lines() {
  return lines({blanks(4), "The cutoff distance : " + right("5.0000000", 15),
                "The force constant  : " + right("1.0000000", 15), blanks(4), blanks(4),
                "Start generating the Hessian Matrix . . . . . .  "});
}

const std::string kTwoNodeHessian = lines({
    "       1       1    0.100000000000000E+01",
    "       4       4    0.100000000000000E+01",
    "       1       4   -0.100000000000000E+01",
    "       4       1   -0.100000000000000E+01",
});

}  // namespace

TEST(HessianAssembly, TwoNodesOnTheXAxisNodeFile) {
  AnmDir d;
  d.list({"twon"});
  d.params("5.0", "1.0");
  d.write("twon.xyz", "2\n0 0 0\n2 0 0\n");
  const auto r = d.run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Normal end.\n");
  EXPECT_EQ(d.read("twon_Hessian.dat"), kTwoNodeHessian);
  const std::string read_lines =
      lines({"The total node number read from [twon.xyz] file is : " + right("2", 12), blanks(4),
             "Successfully read in the coordinates data from [twon.xyz] file."});
  EXPECT_EQ(d.read("twon_Hessian XYZ.log"),
            read_lines + blanks(4) + "\n" + parameter_lines() + two_node_statistics(false));
  EXPECT_EQ(r.out, read_lines + lines({blanks(4), "Start generating the Hessian Matrix . . . . . .  "}) +
                       two_node_statistics(false));
}

TEST(HessianAssembly, TwoNodesOnTheXAxisStructureFileLogsTheLoadAndTheSum) {
  AnmDir d;
  d.list({"twop"});
  d.params("5.0", "1.0");
  d.node_atoms();
  d.write("twop.pdb", ts::atom({}) +
                          ts::atom({.residue = "GLY", .number = 2, .x = 2}) + "END\n");
  const auto r = d.run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.read("twop_Hessian.dat"), kTwoNodeHessian);
  const std::string rule(63, '_');
  const std::string load = lines({
      rule, "Reading File : twop.pdb", blanks(60), "Model   Range  :     1 to     1",
      "Chain   Range  :     1 to     1", "Residue Range  :     1 to     2", blanks(60),
      "Helix   Number :     0", "Sheet   Number :     0", "Strand  Number :     0",
      "Turn    Number :     0", rule, blanks(60), blanks(8), " twop  Successfully read in!",
      blanks(4), "The total nodes numbe is : " + right("2", 12)});
  EXPECT_EQ(d.read("twop_Hessian.log"), load + parameter_lines() + two_node_statistics(true));
  EXPECT_FALSE(d.has("twop_network.py"));  // no "Network_illustration.inp"
  EXPECT_FALSE(d.has("twop_Sequence.dat"));
}

TEST(HessianAssembly, NodeFilesAndTheirMatrices) {
  const struct {
    const char* id;
    const char* cutoff;
    const char* force;
    const char* nodes;
    std::string hessian;
    std::string log_line;  // a line the log holds, or ""
  } cases[] = {
      // The contact test is strict at the cutoff.
      {"at30", "3.0", "1.0", "2\n0 0 0\n3.0 0 0\n", "",
       "The average bond number per node is : " + right("0.0000000000000000", 25)},
      {"in30", "3.0", "1.0", "2\n0 0 0\n2.999 0 0\n", kTwoNodeHessian, ""},
      // A single node: an empty file and zero statistics.
      {"one1", "5.0", "1.0", "1\n1 2 3\n", "",
       "The total spareness of the Hessian Matrix is : " + right("0.0000000000000000", 25)},
      // Nodes 1 and 2 differ only in z; node 3 is far from both: isolated
      // nodes and exact zeros write nothing.
      {"zonz", "5.0", "2.0", "3\n1 1 0\n1 1 2\n50 50 50\n",
       lines({"       3       3    0.200000000000000E+01", "       6       6    0.200000000000000E+01",
              "       3       6   -0.200000000000000E+01", "       6       3   -0.200000000000000E+01"}),
       "The total non-zero matrix elements is : " + right("4", 24)},
      // Coincident nodes out of contact are fine: no pair is closer than 0.
      {"zero", "0.0", "1.0", "2\n1 1 1\n1 1 1\n", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    AnmDir d;
    d.list({c.id});
    d.params(c.cutoff, c.force);
    d.write(std::string(c.id) + ".xyz", c.nodes);
    const auto r = d.run();
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(d.has(std::string(c.id) + "_Hessian.dat"));
    EXPECT_EQ(d.read(std::string(c.id) + "_Hessian.dat"), c.hessian);
    if (!c.log_line.empty()) {
      EXPECT_NE(d.read(std::string(c.id) + "_Hessian XYZ.log").find(c.log_line + "\n"),
                std::string::npos);
    }
  }
}

TEST(HessianAssembly, DiagonalBlockUpperElementsAreFollowedByTheirMirror) {
  AnmDir d;
  d.list({"diag"});
  d.params("5.0", "1.0");
  d.write("diag.xyz", "2\n0 0 0\n1 2 2\n");
  ASSERT_EQ(d.run().status, 0);
  // d = (-1, -2, -2), r2 = 9: t_ab = d_a d_b / 9.
  const std::string a = "    0.111111111111111E+00", b = "    0.222222222222222E+00",
                    c = "    0.444444444444444E+00";
  const std::string na = "   -0.111111111111111E+00", nb = "   -0.222222222222222E+00",
                    nc = "   -0.444444444444444E+00";
  const auto rc = [](int r, int col) { return right(std::to_string(r), 8) + right(std::to_string(col), 8); };
  std::string want;
  for (int n : {0, 3})
    want += lines({rc(1 + n, 1 + n) + a, rc(1 + n, 2 + n) + b, rc(2 + n, 1 + n) + b,
                   rc(1 + n, 3 + n) + b, rc(3 + n, 1 + n) + b, rc(2 + n, 2 + n) + c,
                   rc(2 + n, 3 + n) + c, rc(3 + n, 2 + n) + c, rc(3 + n, 3 + n) + c});
  want += lines({rc(1, 4) + na, rc(4, 1) + na, rc(1, 5) + nb, rc(5, 1) + nb, rc(1, 6) + nb,
                 rc(6, 1) + nb, rc(2, 4) + nb, rc(4, 2) + nb, rc(2, 5) + nc, rc(5, 2) + nc,
                 rc(2, 6) + nc, rc(6, 2) + nc, rc(3, 4) + nb, rc(4, 3) + nb, rc(3, 5) + nc,
                 rc(5, 3) + nc, rc(3, 6) + nc, rc(6, 3) + nc});
  EXPECT_EQ(d.read("diag_Hessian.dat"), want);
}

// --- The cell grid against the all-pairs definition --------------------------

namespace {

using anmtest::Nodes;

struct GridCase {
  const char* name;
  float cutoff;
  float force;
  Nodes nodes;
};

std::vector<GridCase> grid_cases() {
  std::vector<GridCase> cases;
  std::mt19937_64 gen(4);
  auto uniform = [&](double lo, double hi) {
    return lo + (hi - lo) * (static_cast<double>(gen() >> 11) * 0x1.0p-53);
  };
  {  // protein density, weighted springs
    GridCase c{"density", 15.0f, 1.0f, {}};
    for (int i = 0; i < 1500; ++i)
      c.nodes.add(uniform(0, 53), uniform(0, 53), uniform(-20, 33), uniform(0.5, 2.0));
    cases.push_back(c);
  }
  {  // lattice with pairs exactly at the cutoff and on cell borders
    GridCase c3{"lattice at cutoff", 3.0f, 1.0f, {}}, c4{"lattice diagonals", 4.25f, 0.7f, {}};
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j < 9; ++j)
        for (int k = 0; k < 9; ++k) {
          c3.nodes.add(3.0 * i, 3.0 * j, 3.0 * k);
          c4.nodes.add(3.0 * i, 3.0 * j, 3.0 * k);
        }
    cases.push_back(c3);
    cases.push_back(c4);
  }
  {  // clusters far apart, a node that is not a number, a tiny cutoff
    GridCase c{"clusters", 8.0f, 1.0f, {}}, t{"tiny cutoff", 0.5f, 3.0f, {}};
    for (int k = 0; k < 6; ++k)
      for (int i = 0; i < 80; ++i) {
        const double o = 1e4 * k;
        c.nodes.add(o + uniform(0, 20), uniform(0, 20) - o, uniform(0, 20));
      }
    c.nodes.add(std::numeric_limits<double>::quiet_NaN(), 1, 1);
    c.nodes.add(5, 5, 5);
    for (int i = 0; i < 600; ++i) t.nodes.add(uniform(0, 1e3), uniform(0, 1e3), uniform(0, 2));
    cases.push_back(c);
    cases.push_back(t);
  }
  {  // every pair in contact, and none
    GridCase all{"all pairs", 1e6f, 1.0f, {}}, none{"zero cutoff", 0.0f, 1.0f, {}};
    for (int i = 0; i < 120; ++i) {
      all.nodes.add(uniform(-50, 50), uniform(-50, 50), uniform(-50, 50));
      none.nodes.add(uniform(0, 1), uniform(0, 1), uniform(0, 1));
    }
    cases.push_back(all);
    cases.push_back(none);
  }
  return cases;
}

std::string line_of(const std::string& log, std::string_view label) {
  const std::size_t p = log.find(label);
  if (p == std::string::npos) return "";
  return log.substr(p, log.find('\n', p) - p);
}

}  // namespace

TEST(HessianAssembly, CellGridFileIsIdenticalToTheAllPairsDefinition) {
  for (const GridCase& c : grid_cases()) {
    SCOPED_TRACE(c.name);
    ts::TempDir dir;
    ts::ScopedCwd cwd(dir.path());
    const anmtest::Totals want = anmtest::all_pairs_hessian("want.dat", c.nodes, c.cutoff, c.force);
    const auto n = static_cast<int32_t>(c.nodes.x.size());
    anm::Contacts contacts;
    // The same file on one thread, on two and on many.
    for (const int threads : {1, 2, 7}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      ts::ThreadCount count(threads);
      ASSERT_TRUE(anmtest::assemble_quietly("grid", c.nodes, c.cutoff, c.force, anm::RijSum::logged,
                                            contacts));
      EXPECT_TRUE(dir.read("grid_Hessian.dat") == dir.read("want.dat")) << "files differ";
    }
    const std::string log = dir.read("grid_Hessian.log");
    EXPECT_EQ(line_of(log, "The total non-zero"),
              rec::format(rec::layout("(A,I)"), {"The total non-zero matrix elements is : ", want.nnz}));
    EXPECT_EQ(line_of(log, "The sum of rij^2"),
              rec::format(rec::layout("(A,F)"), {"The sum of rij^2 : ", want.rij}));
    const double bonds = static_cast<double>(static_cast<float>(want.bonds) / static_cast<float>(n));
    EXPECT_EQ(line_of(log, "The average bond"),
              rec::format(rec::layout("(A,F)"), {"The average bond number per node is : ", bonds}));
    // The contacts handed on to the network drawing are the pairs of the matrix.
    ASSERT_EQ(contacts.start.size(), static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(static_cast<int64_t>(contacts.index.size()), 2 * want.bonds);
  }
}

TEST(HessianAssembly, StoredValuesAreRoundedTo16DigitsThenWrittenWith15) {
  // Values whose 15-digit text differs when taken through 16 digits first.
  struct Case {
    double value;
    const char* direct;
    const char* stored;
  };
  for (const Case& c : {Case{0.29001248530803847, " 0.290012485308038E+00", " 0.290012485308039E+00"},
                        Case{0.23555478162117155, " 0.235554781621172E+00", " 0.235554781621171E+00"}}) {
    EXPECT_EQ(rec::format(rec::layout("(E22.15)"), {c.value}), c.direct);
    EXPECT_EQ(rec::format(rec::layout("(E22.15)"), {anm::hessian_rounding(c.value)}), c.stored);
  }
  // The same as writing E25.16 and reading it back, over many values.
  std::mt19937_64 gen(7);
  for (int i = 0; i < 20000; ++i) {
    double x = std::ldexp(static_cast<double>(gen() >> 11), static_cast<int>(gen() % 120) - 113);
    if (i % 2) x = -x;
    double back = 0;
    ASSERT_TRUE(rec::to_real(rec::format(rec::layout("(E25.16)"), {x}), 16, back));
    ASSERT_EQ(anm::hessian_rounding(x), back) << i;
  }
}

// --- Structures that get no Hessian ---------------------------------------------

// Every case runs with a one-node structure after it, which always gets its
// (empty) matrix: the batch goes on, and fails at its end.
TEST(HessianAssembly, StructuresWithoutAMatrixAreReportedAndTheBatchGoesOn) {
  const struct {
    const char* what;
    const char* id;
    const char* force;
    const char* file;  // the structure's input file
    std::string text;
    const char* log;
    std::string message;
    std::string before;  // the log line ahead of the message, or ""
  } cases[] = {
      {"coincident nodes", "same", "1.0", "same.xyz", "4\n0 0 0\n1 0 0\n9 9 9\n1 0 0\n",
       "same_Hessian XYZ.log",
       "Error! The nodes 2 and 4 of [same] lie at the same position: no Hessian matrix is written.",
       ""},
      {"no node sites", "nocA", "1.0", "nocA.pdb",
       ts::atom({.name = " N  "}) + ts::atom({.name = " CB ", .x = 1}), "nocA_Hessian.log",
       "Error! The structure [nocA] has no node sites: no Hessian matrix is written.",
       "The total nodes numbe is : " + right("0", 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AnmDir d;
    d.list({c.id, "good"});
    d.params("5.0", c.force);
    d.node_atoms();
    d.write(c.file, c.text);
    d.write(std::string(c.id) + "_Hessian.dat", "stale\n");
    d.write("good.xyz", "1\n0 0 0\n");
    const auto r = d.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.message + "\n"), std::string::npos) << r.out;
    const std::string in_log = c.before.empty() ? c.message : c.before + "\n" + c.message;
    EXPECT_NE(d.read(c.log).find(in_log + "\n"), std::string::npos) << d.read(c.log);
    EXPECT_FALSE(d.has(std::string(c.id) + "_Hessian.dat"));
    ASSERT_TRUE(d.has("good_Hessian.dat"));
    EXPECT_EQ(d.read("good_Hessian.dat"), "");
    EXPECT_NE(r.err.find("1 of 2 structures"), std::string::npos) << r.err;
  }
}

TEST(HessianAssembly, CoincidentNodesOutOfContactAreFine) {
  AnmDir d;
  d.list({"zero"});
  d.params("0.0", "1.0");  // no pair is closer than 0
  d.write("zero.xyz", "2\n1 1 1\n1 1 1\n");
  const auto r = d.run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(d.read("zero_Hessian.dat"), "");
}

TEST(HessianAssembly, ParametersThatAreNotNumbersAreRefused) {
  // NaN and Inf are words, not numbers; a value beyond the 4-byte range is
  // said to be so.
  const struct {
    const char* force;
    const char* detail;
  } cases[] = {
      {"inf", "\"inf\" is not a number"},
      {"NaN", "\"NaN\" is not a number"},
      {"1e39", "\"1e39\" is out of range for a 4-byte real"},
  };
  for (const auto& c : cases) {
    AnmDir d;
    d.list({"infk"});
    d.params("5.0", c.force);
    d.write("infk.xyz", "2\n0 0 0\n2 0 0\n");
    const auto r = d.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string("Fatal: runANM.inp, record 2: free-form read of a real: ") + c.detail),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(d.has("infk_Hessian.dat"));
  }
}

namespace {

// `count` random nodes at protein density (one per 100 cubic Angstrom).
anmtest::Nodes protein_density_nodes(int count) {
  std::mt19937_64 gen(static_cast<uint64_t>(count));
  std::uniform_real_distribution<double> u(0.0, std::cbrt(100.0 * count));
  anmtest::Nodes nodes;
  for (int i = 0; i < count; ++i) nodes.add(u(gen), u(gen), u(gen));
  return nodes;
}

// run(threads) with the thread count set to 1, 2 and 15 in turn.
template <class Run>
void on_thread_counts(Run run) {
  for (const int threads : {1, 2, 15}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    ts::ThreadCount count(threads);
    run(threads);
  }
}

}  // namespace

TEST(HessianAssembly, LargeNetworkFileIsTheSameOnAnyNumberOfThreads) {
  // About a million records, hundreds of chunks.
  const anmtest::Nodes nodes = protein_density_nodes(6000);
  ts::TempDir dir;
  ts::ScopedCwd cwd(dir.path());
  std::string one;
  on_thread_counts([&](int threads) {
    anm::Contacts contacts;
    ASSERT_TRUE(anmtest::assemble_quietly("bign", nodes, 9.0f, 1.0f, anm::RijSum::omitted, contacts));
    const std::string got = dir.read("bign_Hessian.dat");
    if (threads == 1) {
      one = got;
      EXPECT_GT(one.size(), 40'000'000u);
    } else {
      EXPECT_TRUE(got == one) << "files differ";
    }
  });
}

// A task given the contacts runs once beside the writing (at the same time
// from four threads on): it sees the contact lists the call hands back, and
// the file and the failures are those of a call without it.
TEST(HessianAssembly, ATaskBesideTheWritingSeesTheContactsAndChangesNoByte) {
  anmtest::Nodes nodes = protein_density_nodes(3000);
  ts::TempDir dir;
  ts::ScopedCwd cwd(dir.path());
  anm::Contacts alone;
  ASSERT_TRUE(anmtest::assemble_quietly("side", nodes, 9.0f, 1.0f, anm::RijSum::omitted, alone));
  const std::string file = dir.read("side_Hessian.dat");
  on_thread_counts([&](int) {
    for (const bool finite : {true, false}) {
      SCOPED_TRACE(finite ? "finite" : "an element that is not a number");
      anmtest::Nodes net = nodes;
      if (!finite) net.w[1700] = std::numeric_limits<double>::quiet_NaN();
      int runs = 0;
      anm::Contacts seen, contacts;
      const anm::BesideWriting beside = [&](const anm::Contacts& c) {
        return std::function<void()>([&] {
          ++runs;
          seen = c;
        });
      };
      EXPECT_EQ(anmtest::assemble_quietly("side", net, 9.0f, 1.0f, anm::RijSum::omitted, contacts,
                                          beside),
                finite);
      EXPECT_EQ(runs, 1);
      EXPECT_TRUE(seen.start == contacts.start && seen.index == contacts.index);
      EXPECT_TRUE(contacts.start == alone.start && contacts.index == alone.index);
      if (finite)
        EXPECT_TRUE(dir.read("side_Hessian.dat") == file) << "files differ";
      else
        EXPECT_FALSE(dir.has("side_Hessian.dat"));
    }
  });
}

TEST(HessianAssembly, TheFirstElementThatIsNotANumberIsReportedOnAnyNumberOfThreads) {
  // Two nodes far into the network whose weights are not numbers: the one
  // met first in file order is reported, however the chunks were shared.
  anmtest::Nodes nodes = protein_density_nodes(3000);
  nodes.w[2500] = std::numeric_limits<double>::infinity();
  nodes.w[1700] = std::numeric_limits<double>::quiet_NaN();
  ts::TempDir dir;
  ts::ScopedCwd cwd(dir.path());
  std::string one;
  on_thread_counts([&](int threads) {
    anm::Contacts contacts;
    ASSERT_FALSE(anmtest::assemble_quietly("nanw", nodes, 9.0f, 1.0f, anm::RijSum::omitted, contacts));
    EXPECT_FALSE(dir.has("nanw_Hessian.dat"));
    const std::string log = dir.read("nanw_Hessian.log");
    const std::size_t p = log.find("Error! The Hessian element");
    ASSERT_NE(p, std::string::npos) << log;
    if (threads == 1) {
      one = log.substr(p);
      EXPECT_NE(one.find("diagonal block of node"), std::string::npos) << one;
    } else {
      EXPECT_EQ(log.substr(p), one);
    }
  });
}
