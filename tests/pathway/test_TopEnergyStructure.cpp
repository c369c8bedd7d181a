// Top-energy structure: the choice of the step, the console line and the
// file of CA atoms with header, remark, TER records and colour values.
#include <gtest/gtest.h>

#include "pathway/TopEnergyStructure.hpp"
#include "pathway/Transition_Pathway.hpp"
#include "pathway_test_util.hpp"

namespace {

TEST(TopStep, FirstStrictMaximumAboveZero) {
  struct Case {
    std::vector<float> energies;
    int32_t top;
    float energy;
  };
  const Case cases[] = {
      {{0.5f, 2.0f, 2.0f, 1.0f}, 2, 2.0f},     // ties keep the earlier step
      {{-3.0f, -1.0f, -2.0f}, 1, 0.0f},        // all negative: step 1, energy 0
      {{0.0f, 0.0f}, 1, 0.0f},                 // zero is not above zero
      {{-1.0f, 0.25f, 0.125f}, 2, 0.25f},
  };
  for (const Case& c : cases) {
    int32_t top = -1;
    float energy = -1.0f;
    tp::top_step(c.energies, top, energy);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(energy, c.energy);
  }
}

class TopEnergyTest : public pw::PlacementTest {
 protected:
  std::string run(const std::vector<float>& energies, std::string& console) {
    pw::begin_capture();
    tp::topengstruc("frst", "scnd", first(), nodes, steps, energies);
    console = pw::end_capture();
    return dir.read("[frst-scnd]_TopEngStruc.pdb");
  }
};

const std::string kHead = rec::pad("HEADER    PLACEMENT FIXTURE", 80) + "\n" +
                          rec::pad("TITLE     TWO PROTEIN CHAINS AND A NUCLEIC ACID", 80) + "\n";
const std::string kHelix =
    rec::pad("HELIX    1   1 ALA A    1  SER A    3  1                                   3", 80) +
    "\n";

TEST_F(TopEnergyTest, HighestStepAsCaAtoms) {
  std::string console;
  const std::string text = run({0.5f, 2.0f}, console);
  // Only slot 2 is visited, each CA with its own node; the nucleotide chain
  // has no CA and gets its TER record alone.
  EXPECT_EQ(text,
            kHead +
                "REMARK  67   The top energy structure index :             2      2.0000000\n" +
                kHelix +
                "ATOM      1  CA  ALA A   1       1.000   1.000   2.000  1.00  0.37      0001 C\n"
                "ATOM      2  CA  GLY A   2       2.000   2.000   2.000  1.00  0.56      0001 C\n"
                "ATOM      3  CA  SER A   3       3.000   3.000   2.000  1.00  0.69      0001 C\n"
                "TER       4      VAL A   4\n"
                "ATOM      5  CA  LYS B   1       4.000   1.000   2.000  1.00  0.79      0001 C\n"
                "ATOM      6  CA  LYS B   2       5.000   2.000   2.000  1.00  0.87      0001 C\n"
                "TER       7      LYS B   2\n"
                "TER       8        U D   2\n");
  EXPECT_EQ(console, "   \n The top energy structure index :             2      2.0000000\n   \n");
}

TEST_F(TopEnergyTest, AllEnergiesNegativeGiveTheFirstStructure) {
  std::string console;
  const std::string text = run({-0.5f, -2.0f}, console);
  EXPECT_NE(text.find("REMARK  67   The top energy structure index :             1      "
                      "0.0000000\n"),
            std::string::npos);
  EXPECT_NE(text.find("ATOM      6  CA  LYS B   2       0.000   2.000   2.000  1.00  0.87"),
            std::string::npos);
  EXPECT_EQ(console, "   \n The top energy structure index :             1      0.0000000\n   \n");
}

}  // namespace
