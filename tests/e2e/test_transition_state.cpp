// The transition state on a real pair, as the programs are run: chain A of
// the PDB entries 3O21 and 3P3W (ProDy's test files), superposed and
// deformed by deformation_vectors, then pathway at a coarse, a middle and a
// fine RMSD interval, on the straight line and on the adaptive path.  The
// top-energy step depends on the interval (0 at 0.5 on the straight line,
// where no step lies near the barrier); the transition state does not.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "support/test_support.hpp"

namespace {

constexpr const char* kProdyData = "/usr/lib/python3/dist-packages/prody/tests/datafiles/";

// The ATOM records of chain A, then END.
std::string chain_a(const std::string& text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind("ATOM  ", 0) == 0 && line.size() > 21 && line[21] == 'A') out += line + "\n";
  }
  return out + "END\n";
}

std::string pathway_parameters(const std::string& iterations, const std::string& interval) {
  return "# Transition pathway\n# First structure:\n3o21\n# ----\n# Second (3p3w superposed):\n"
         "3p3f\n# ----\n# Iterations:\n" +
         iterations + "\n# ----\n# Interval:\n" + interval + "\n# ----\n# First MODEL number:\n1\n";
}

TEST(TransitionState, ThreeO21ChainAHasOneStateWhateverTheInterval) {
  const std::string first = std::string(kProdyData) + "pdb3o21.pdb";
  const std::string second = std::string(kProdyData) + "pdb3p3w.pdb";
  if (!ts::file_exists(first) || !ts::file_exists(second))
    GTEST_SKIP() << "ProDy's test files are missing: apt-get install python3-prody-tests";
  ts::TempDir dir;
  dir.write("3o21.pdb", chain_a(ts::read_file(first)));
  dir.write("3p3w.pdb", chain_a(ts::read_file(second)));
  const std::string examples = std::string(EXAMPLES_DIR) + "/pathway/";
  for (const char* name : {"PDB Nodes Atoms.inp", "Energy_Function.inp"})
    ts::copy_file(examples + name, dir.file(name));
  std::string settings = ts::read_file(examples + "Deformation_Vectors.inp");
  settings.replace(settings.rfind("ub87"), 4, "3p3w");
  dir.write("Deformation_Vectors.inp", settings);
  dir.write("Transition_Pathway.inp", pathway_parameters("5", "0.25"));
  const ts::RunResult dv = ts::run_in(dir.path(), DEFORMATION_VECTORS_EXE, "", 600);
  ASSERT_EQ(dv.status, 0) << dv.out << dv.err;

  const std::regex state(" Transition state energy : ([-0-9.]+)  Rate : ([-0-9.]+)\n");
  const std::regex top(" The top energy structure index : +[0-9]+ +([-0-9.]+)\n");
  for (const char* iterations : {"0", "5"}) {
    SCOPED_TRACE(testing::Message() << iterations << " iterations");
    double energy[3] = {0, 0, 0}, top_energy[3] = {0, 0, 0};
    const char* intervals[] = {"0.5", "0.25", "0.01"};
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(testing::Message() << "interval " << intervals[k]);
      dir.write("Transition_Pathway.inp", pathway_parameters(iterations, intervals[k]));
      const ts::RunResult r = ts::run_in(dir.path(), PATHWAY_EXE, "Y\n", 600);
      ASSERT_EQ(r.status, 0) << r.err;
      std::smatch m;
      ASSERT_TRUE(std::regex_search(r.out, m, state)) << r.out;
      energy[k] = std::stod(m[1]);
      ASSERT_TRUE(std::regex_search(r.out, m, top)) << r.out;
      top_energy[k] = std::stod(m[1]);
      EXPECT_TRUE(dir.has("[3o21-3p3f]_Transition_State.pdb"));
    }
    // Within 2% of each other (they agree far closer: the pathway is the
    // same line whatever its steps), and above every top-energy step.
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(energy[k], energy[2], 0.02 * energy[2]) << intervals[k];
      EXPECT_GT(energy[k], top_energy[k]) << intervals[k];
    }
    // The top-energy step is the one that depends on the interval.
    EXPECT_LT(top_energy[0], 0.5 * top_energy[2]);
  }
}

}  // namespace
