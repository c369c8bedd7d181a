// Trajectory file: colour values, atom placement through the common nodes
// (blending at chain ends, neighbours of other chains, residues without a
// common node), serial and TER numbering, header groups, MODEL numbering.
#include <gtest/gtest.h>

#include <cmath>

#include "pathway/B-Color.hpp"
#include "pathway/PDB_Trajectory_Writing.hpp"
#include "pathway/Transition_Pathway.hpp"
#include "pathway_test_util.hpp"

namespace {

// Node 2's displacement is half of node 1's in every step, so its path is half the longest one
// however far the nodes go. With the longest path scaled to 1, the expected values are
// log(11)/log(11) = 1, log(6)/log(11), about 0.747, and log(1) = 0.
TEST(Bcolor, PathLengthsLogScaledToOne) {
  // Three nodes, three steps: node 1 travels 3 + 4 (a 3-4-5 triangle leg
  // each), node 2 half of that, node 3 not at all.  dx, dy, dz are the
  // displacements from step 1 of node k at step s, at s * n + k.
  const int32_t n = 3, m = 3;
  // One row of three nodes per step. The rows of steps 2 and 3 are equal because displacements
  // count from step 1, not from the step before.
  const std::vector<float> dx = {0, 0, 0, 3, 1.5f, 0, 3, 1.5f, 0};
  const std::vector<float> dy = {0, 0, 0, 4, 2, 0, 4, 2, 0};
  const std::vector<float> dz(9, 0.0f);
  // Each step's positions are those of step 1 plus its displacements (x of
  // every node, then y, then z).
  const float start[9] = {0.5f, -2.0f, 7.25f, 1.0f, 3.0f, -4.5f, 0.0f, 9.0f, 2.5f};
  // Both sets hold 3 * 3 * 3 = 27 coordinates; still takes its length from steps, which is
  // declared just before it.
  tp::Intermediates steps(static_cast<std::size_t>(3 * n * m)), still(steps.size());
  for (int32_t s = 0; s < m; ++s)
    for (int32_t k = 0; k < n; ++k) {
      // Two layouts meet here: the displacement tables advance by n per step, the coordinates by 3
      // * n. For s = 1 and k = 2, q is 5 and at is 11, with that node's y at 14 and z at 17.
      const std::size_t q = static_cast<std::size_t>(s * n + k), at = static_cast<std::size_t>(3 * n * s + k);
      steps[at] = start[k] + dx[q];
      steps[at + n] = start[n + k] + dy[q];
      steps[at + 2 * n] = start[2 * n + k] + dz[q];
      // Every step of still repeats the positions of step 1, so no node has a path length.
      for (int32_t c = 0; c < 3; ++c) still[at + c * n] = start[c * n + k];
    }
  std::vector<float> v;
  tp::bcolor(n, m, steps, v);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], 1.0f);
  // The comparison below is exact, so the expected value takes the same roundings in turn: a float
  // argument, a double logarithm narrowed to float, then a float division.
  const float half = static_cast<float>(std::log(static_cast<double>(10.0f * 0.5f + 1.0f)));
  const float one = static_cast<float>(std::log(static_cast<double>(10.0f * 1.0f + 1.0f)));
  EXPECT_EQ(v[1], half / one);
  EXPECT_EQ(v[2], 0.0f);

  // Nothing moves: every value is 0.
  tp::bcolor(n, m, still, v);
  // The longest path is 0 here, so scaling by it would give 0 / 0; zeros are expected instead. The
  // vector still held three values from the first call, so this also shows that they are replaced,
  // not appended to.
  EXPECT_EQ(v, std::vector<float>(3, 0.0f));
}

using TrajectoryTest = pw::PlacementTest;

// Colours follow the nodes' path lengths: node k of 7 moves by k, so node 2 gets log(10 * 2/7 + 1)
// / log(11) = 0.56. Atoms between two nodes blend the finished colours linearly: the N of GLY 2 is
// 0.25 * 0.370 + 0.75 * 0.563 = 0.51. A TER record uses up a serial number, so chain B starts at
// 14 after TER 13.
const char* const kStep1 =
      "ATOM      1  N   ALA A   1       0.000   1.000   1.000  1.00  0.37      0001 N\n"
      "ATOM      2  CA  ALA A   1       0.000   1.000   2.000  1.00  0.37      0001 C\n"
      "ATOM      3  C   ALA A   1       0.000   1.000   3.000  1.00  0.37      0001 C\n"
      "ATOM      4  O   ALA A   1       0.000   1.000   4.000  1.00  0.37      0001 O\n"
      "ATOM      5  N   GLY A   2       0.000   2.000   1.000  1.00  0.51      0001 N\n"
      "ATOM      6  CA  GLY A   2       0.000   2.000   2.000  1.00  0.56      0001 C\n"
      "ATOM      7  C   GLY A   2       0.000   2.000   3.000  1.00  0.60      0001 C\n"
      "ATOM      8  O   GLY A   2       0.000   2.000   4.000  1.00  0.63      0001 O\n"
      "ATOM      9  N   SER A   3       0.000   3.000   1.000  1.00  0.66      0001 N\n"
      "ATOM     10  CA  SER A   3       0.000   3.000   2.000  1.00  0.69      0001 C\n"
      "ATOM     11  C   SER A   3       0.000   3.000   3.000  1.00  0.69      0001 C\n"
      "ATOM     12  O   SER A   3       0.000   3.000   4.000  1.00  0.69      0001 O\n"
      "TER      13      VAL A   4\n"
      "ATOM     14  N   LYS B   1       0.000   1.000   1.000  1.00  0.79      0001 N\n"
      "ATOM     15  CA  LYS B   1       0.000   1.000   2.000  1.00  0.79      0001 C\n"
      "ATOM     16  C   LYS B   1       0.000   1.000   3.000  1.00  0.81      0001 C\n"
      "ATOM     17  O   LYS B   1       0.000   1.000   4.000  1.00  0.83      0001 O\n"
      "ATOM     18  N   LYS B   2       0.000   2.000   1.000  1.00  0.85      0001 N\n"
      "ATOM     19  CA  LYS B   2       0.000   2.000   2.000  1.00  0.87      0001 C\n"
      "ATOM     20  C   LYS B   2       0.000   2.000   3.000  1.00  0.87      0001 C\n"
      "ATOM     21  O   LYS B   2       0.000   2.000   4.000  1.00  0.87      0001 O\n"
      "TER      22      LYS B   2\n"
      "ATOM     23  P     A D   1       0.000   1.000  40.000  1.00  0.94      0001 P\n"
      "ATOM     24  C1*   A D   1       0.000   1.000  41.000  1.00  0.94      0001 C\n"
      "ATOM     25  P     U D   2       0.000   2.000  40.000  1.00  1.00      0001 P\n"
      "ATOM     26  O2    U D   2       0.000   2.000  60.000  1.00  1.00      0001 O\n"
      "TER      27        U D   2\n"
    ;
// Every x was 0 in step 1, so x here is the displacement itself. The N of GLY 2 gets 0.25 * 1 +
// 0.75 * 2 = 1.750, its C 2.250 and its O 2.500. SER 3's C and O stay at 3.000 because the next
// node belongs to chain B, and the nucleotide atoms take their own node's whole displacement.
const char* const kStep2 =
      "ATOM      1  N   ALA A   1       1.000   1.000   1.000  1.00  0.37      0001 N\n"
      "ATOM      2  CA  ALA A   1       1.000   1.000   2.000  1.00  0.37      0001 C\n"
      "ATOM      3  C   ALA A   1       1.000   1.000   3.000  1.00  0.37      0001 C\n"
      "ATOM      4  O   ALA A   1       1.000   1.000   4.000  1.00  0.37      0001 O\n"
      "ATOM      5  N   GLY A   2       1.750   2.000   1.000  1.00  0.51      0001 N\n"
      "ATOM      6  CA  GLY A   2       2.000   2.000   2.000  1.00  0.56      0001 C\n"
      "ATOM      7  C   GLY A   2       2.250   2.000   3.000  1.00  0.60      0001 C\n"
      "ATOM      8  O   GLY A   2       2.500   2.000   4.000  1.00  0.63      0001 O\n"
      "ATOM      9  N   SER A   3       2.750   3.000   1.000  1.00  0.66      0001 N\n"
      "ATOM     10  CA  SER A   3       3.000   3.000   2.000  1.00  0.69      0001 C\n"
      "ATOM     11  C   SER A   3       3.000   3.000   3.000  1.00  0.69      0001 C\n"
      "ATOM     12  O   SER A   3       3.000   3.000   4.000  1.00  0.69      0001 O\n"
      "TER      13      VAL A   4\n"
      "ATOM     14  N   LYS B   1       4.000   1.000   1.000  1.00  0.79      0001 N\n"
      "ATOM     15  CA  LYS B   1       4.000   1.000   2.000  1.00  0.79      0001 C\n"
      "ATOM     16  C   LYS B   1       4.250   1.000   3.000  1.00  0.81      0001 C\n"
      "ATOM     17  O   LYS B   1       4.500   1.000   4.000  1.00  0.83      0001 O\n"
      "ATOM     18  N   LYS B   2       4.750   2.000   1.000  1.00  0.85      0001 N\n"
      "ATOM     19  CA  LYS B   2       5.000   2.000   2.000  1.00  0.87      0001 C\n"
      "ATOM     20  C   LYS B   2       5.000   2.000   3.000  1.00  0.87      0001 C\n"
      "ATOM     21  O   LYS B   2       5.000   2.000   4.000  1.00  0.87      0001 O\n"
      "TER      22      LYS B   2\n"
      "ATOM     23  P     A D   1       6.000   1.000  40.000  1.00  0.94      0001 P\n"
      "ATOM     24  C1*   A D   1       6.000   1.000  41.000  1.00  0.94      0001 C\n"
      "ATOM     25  P     U D   2       7.000   2.000  40.000  1.00  1.00      0001 P\n"
      "ATOM     26  O2    U D   2       7.000   2.000  60.000  1.00  1.00      0001 O\n"
      "TER      27        U D   2\n"
    ;

// Two steps with first number 101 give models 101 and 102, while the console counts steps from 1.
TEST_F(TrajectoryTest, WholeFile) {
  pw::begin_capture();
  tp::trajectorywriting("frst", "scnd", first(), nodes, steps, 101);
  const std::string console = pw::end_capture();
  const std::string helix = rec::pad(
      "HELIX    1   1 ALA A    1  SER A    3  1                                   3", 80);
  // HEADER and TITLE stand once at the top, but HELIX is repeated inside each model, after its
  // MODEL record.
  EXPECT_EQ(dir.read("[frst-scnd]_Transition Trajectory.pdb"),
            rec::pad("HEADER    PLACEMENT FIXTURE", 80) + "\n" +
                rec::pad("TITLE     TWO PROTEIN CHAINS AND A NUCLEIC ACID", 80) + "\n" +
                "MODEL      101\n" + helix + "\n" + kStep1 + "ENDMDL\n" +
                "MODEL      102\n" + helix + "\n" + kStep2 + "ENDMDL\n" + "END   \n");
  EXPECT_EQ(console,
            "-> Now writing the trajectory PDB files | .......Step :    1\n"
            "-> Now writing the trajectory PDB files | .......Step :    2\n"
            "  \nThe final MODEL number is :  102\n  \n");
}

// Each run writes two models, so the second one carries the first number plus 1 and crosses the
// width limit.
TEST_F(TrajectoryTest, ModelNumbersTooWideForTheirColumns) {
  pw::begin_capture();
  tp::trajectorywriting("frst", "scnd", first(), nodes, steps, 999);
  const std::string console = pw::end_capture();
  const std::string text = dir.read("[frst-scnd]_Transition Trajectory.pdb");
  // Columns 11-14: three digits as they always were, a fourth beyond 999.
  EXPECT_NE(text.find("\nMODEL      999\n"), std::string::npos);
  EXPECT_NE(text.find("\nMODEL     1000\n"), std::string::npos);
  EXPECT_NE(console.find("The final MODEL number is : 1000\n"), std::string::npos);
  pw::begin_capture();
  tp::trajectorywriting("frst", "scnd", first(), nodes, steps, 9999);
  pw::end_capture();
  const std::string wide = dir.read("[frst-scnd]_Transition Trajectory.pdb");
  EXPECT_NE(wide.find("\nMODEL     9999\n"), std::string::npos);
  // The second model would be 10000, five digits for four columns, so the field is filled with
  // asterisks.
  EXPECT_NE(wide.find("\nMODEL     ****\n"), std::string::npos);
  // The largest first MODEL number does not wrap around.
  pw::begin_capture();
  // This is the largest signed 32-bit value; the second model's number, 2147483648, no longer fits
  // that type and has far too many digits for the field.
  tp::trajectorywriting("frst", "scnd", first(), nodes, steps, 2147483647);
  EXPECT_NE(pw::end_capture().find("The final MODEL number is : ****\n"), std::string::npos);
}

// The single-thread run comes first and serves as the reference for the runs with 2 and 15
// threads. All runs write the same file name, so equality also requires the file to be replaced,
// not extended.
TEST_F(TrajectoryTest, ManyStepsGiveTheSameFileAndConsoleOnAnyNumberOfThreads) {
  // 300 steps, node k moving by k * s / 7 along x and back along z: several
  // chunks of models, coordinates of every width up to asterisks.
  const int32_t m = 300;
  // Zero filled, because the loop sets only x and z; y stays 0 throughout.
  tp::Intermediates many(static_cast<std::size_t>(3 * n * m), 0.0f);
  for (int32_t s = 0; s < m; ++s)
    for (int32_t k = 0; k < n; ++k) {
      const auto at = static_cast<std::size_t>(3 * n * s + k);
      many[at] = static_cast<float>((k + 1) * s) / 7.0f * 9.5f;
      // At s = 299 this is about -9933.4, which needs nine characters with three decimals and
      // overflows the eight-column coordinate field.
      many[at + 2 * n] = -static_cast<float>(s * s) / 9.0f;
    }
  std::string one_file, one_console;
  for (const int threads : {1, 2, 15}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    ts::ThreadCount count(threads);
    pw::begin_capture();
    tp::trajectorywriting("frst", "scnd", first(), nodes, many, 1);
    const std::string console = pw::end_capture();
    const std::string file = dir.read("[frst-scnd]_Transition Trajectory.pdb");
    if (threads == 1) {
      one_file = file;
      one_console = console;
      EXPECT_NE(file.find("\nMODEL      300\n"), std::string::npos);
      // Confirms that the data really reaches the overflow case, so the thread comparison covers
      // it too.
      EXPECT_NE(file.find("********"), std::string::npos);
    } else {
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files of 300 models.
      EXPECT_TRUE(file == one_file) << "files differ";
      EXPECT_EQ(console, one_console);
    }
  }
}

TEST_F(TrajectoryTest, ANodeOfAnotherModelNeverMovesAnAtom) {
  // The neighbour k + 1 of GLY 2's C and O lies in model 2 (outside this
  // structure): they take their own node's displacement only.
  tp::CommonNodes other = nodes;
  // Index 2 is node 3, the CA of SER 3, since nodes are numbered from 1. The change is made in a
  // copy, leaving the fixture's nodes as they were.
  other[2].model = 2;
  std::vector<tp::PlacedRecord> records;
  tp::place_atoms(first(), other, tp::Placement::backbone, records);
  int found = 0;
  // GLY 2 has serials 5 to 8; starting at 7 leaves out its N, which blends towards node 1, and its
  // CA.
  for (const tp::PlacedRecord& r : records)
    if (!r.ter && r.node == 2 && r.serial >= 7) {
      // Node numbers start at 1, so 0 means that no neighbour takes part.
      EXPECT_EQ(r.neighbour, 0) << r.serial;
      ++found;
    }
  // Without this count the test would pass even if the filter matched no record.
  EXPECT_EQ(found, 2);  // C and O of GLY 2
}

}  // namespace
