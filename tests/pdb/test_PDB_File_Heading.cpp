// Header record capture: groups, order, the 80-column lines, the end of the
// header section, the counters of a second call and the capacity warning.
#include <gtest/gtest.h>

#include "pdb/pdb.hpp"
#include "pdb_test_util.hpp"

namespace {

// Members are built in declaration order: cwd needs the path of dir, and the two references need
// s. The structure lives as long as the test, so a second head() call works on what the first one
// left.
class HeadTest : public testing::Test {
 protected:
  // Returns the console text of the capture, while the header lines and counts land in s. The file
  // is looked up by identifier in the temporary directory, so it must be written before the call.
  std::string head(const std::string& id) {
    pt::begin_capture();
    pdb::headpdb(pdb::StructureText(pt::file_source(id)), pt::kPathwayLoad, s);
    return pt::end_capture();
  }
  ts::TempDir dir;
  ts::ScopedCwd cwd{dir.path()};
  pdb::Structure s;
  pdb::HeaderLines& lines = s.header_lines;
  pdb::HeaderCounts& counts = s.header_counts;
};

// A group number indexes both tables: here 1 holds HEADER and TITLE lines, 2 REMARK 350, and 5
// HELIX and SHEET. Lines count from 0 within a group, so a count of 3 in group 1 makes lines[1][2]
// its last line.
TEST_F(HeadTest, XrayEntry) {
  ts::copy_file(ts::data("pdb1ubi.pdb"), dir.file("1ubi.pdb"));
  EXPECT_EQ(head("1ubi"), "");
  EXPECT_EQ(counts[1], 3);
  EXPECT_EQ(counts[2], 13);
  EXPECT_EQ(counts[5], 7);
  for (int g : {3, 4, 6, 7, 8, 100}) EXPECT_EQ(counts[static_cast<std::size_t>(g)], 0) << g;
  EXPECT_EQ(lines[1][0],
            "HEADER    CHROMOSOMAL PROTEIN                     03-FEB-94   1UBI              ");
  EXPECT_EQ(lines[1][2],
            "TITLE    2 UBIQUITIN SYSTEM. PART 1                                             ");
  EXPECT_EQ(lines[5][0],
            "HELIX    1  H1 ILE A   23  GLU A   34  1                                  12    ");
  EXPECT_EQ(lines[5][6],
            "SHEET    5 BET 5 LYS A  48  LEU A  50 -1                                        ");
  EXPECT_EQ(lines[2][1].substr(0, 20), "REMARK 350 COORDINAT");
}

// The first ATOM record ends the header, so the HELIX and TITLE after it are not counted. A HETATM
// record does not end it: the SHEET that follows still joins TURN in group 5.
TEST_F(HeadTest, GroupsOfHandMadeHeader) {
  dir.write("1abc.pdb",
            "HEADER    TEST\n"
            "TITLE     ONE\n"
            "COMPND    MOL_ID: 1;\n"
            "TITLE    2 TWO\n"
            "COMPND   2 MOLECULE: X;\n"
            "TITLE    3 THREE" +
                std::string(80, 'x') +
                "\n"  // cut after column 80
                "REMARK 350 BIOMOLECULE: 1\n"
                "REMARK 465 MISSING RESIDUES\n"
                "REMARK 3500\n"
                "SEQRES   1 A    2  ALA GLY\n"
                "TURN     1 T1 GLY A   1  ALA A   4\n"
                "HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00\n"
                "SHEET    1   A 2 GLY A  10  VAL A  17  0\n" +
                pt::atom({}) +
                "HELIX    1  H1 ILE A   23  GLU A   34  1\n"
                "TITLE     AFTER\n");
  head("1abc");
  ASSERT_EQ(counts[1], 4);
  EXPECT_EQ(lines[1][0], rec::pad("HEADER    TEST", 80));
  EXPECT_EQ(lines[1][1], rec::pad("TITLE     ONE", 80));
  EXPECT_EQ(lines[1][2], rec::pad("TITLE    2 TWO", 80));
  // The text up to THREE fills 16 columns, so 64 of the 80 x characters fit.
  EXPECT_EQ(lines[1][3], "TITLE    3 THREE" + std::string(64, 'x'));
  ASSERT_EQ(counts[2], 2);  // "REMARK 3500" holds 350 in columns 8-10
  EXPECT_EQ(lines[2][0], rec::pad("REMARK 350 BIOMOLECULE: 1", 80));
  ASSERT_EQ(counts[5], 2);
  EXPECT_EQ(lines[5][0].substr(0, 6), "TURN  ");
  EXPECT_EQ(lines[5][1].substr(0, 6), "SHEET ");
  EXPECT_EQ(counts[3], 0);
}

TEST_F(HeadTest, EndOfHeaderSectionAndNoHeader) {
  const struct {
    const char* file;
    int32_t title;
  } cases[] = {
      {"TITLE     A\nEND\nTITLE     B\n", 1},
      {"TITLE     A\nENDMDL\nTITLE     B\n", 1},
      {"TITLE     A\nENDX\nATOMS\nTITLE     B\n", 2},  // neither "END   " nor "ATOM  "
      {"", 0},
      {"REMARK   1\n", 0},
  };
  for (const auto& c : cases) {
    dir.write("1abc.pdb", c.file);
    head("1abc");
    EXPECT_EQ(counts[1], c.title) << c.file;
    // Group 1 is checked above; the others must stay at zero, also for the REMARK 1 record, which
    // belongs to no group.
    for (std::size_t g = 2; g < counts.size(); ++g) EXPECT_EQ(counts[g], 0) << c.file;
  }
}

// A new call resets the counts but does not shrink the line tables. Just the first counts[g]
// entries of a group are valid: here one line is current, and A2 is left over from the first file.
TEST_F(HeadTest, SecondCallRestartsCountersAndKeepsOldLines) {
  dir.write("aaaa.pdb", "TITLE     A1\nTITLE     A2\nTITLE     A3\nHELIX    1\n");
  dir.write("bbbb.pdb", "TITLE     B1\n");
  head("aaaa");
  head("bbbb");
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts[5], 0);
  ASSERT_GE(lines[1].size(), 3u);
  EXPECT_EQ(rec::trim(lines[1][0]), "TITLE     B1");
  EXPECT_EQ(rec::trim(lines[1][1]), "TITLE     A2");  // not part of the result
}

// The 5003 HELIX records and one TURN make 5004 for group 5, of which 5000 are kept. Reading goes
// on past the full group, so the TITLE at the end is still captured.
TEST_F(HeadTest, MoreThanCapacityKeepsTheFirstAndWarnsOnce) {
  std::string file;
  for (int i = 1; i <= 5003; ++i) {
    file += rec::format(rec::layout("(A,I4)"), {"HELIX ", int32_t{i % 10000}}) + "\n";
  }
  file += "TURN     1\nTITLE     T\n";
  dir.write("big1.pdb", file);
  const std::string console = head("big1");
  EXPECT_EQ(counts[5], pdb::kHeaderCapacity);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(rec::trim(lines[5][4999]), "HELIX 5000");
  EXPECT_EQ(console,
            "Warning! [big1.pdb] holds 5004 HELIX, SHEET and TURN records ahead of the first "
            "atom; only the first 5000 are kept.\n");
}

}  // namespace
