// Common nodes: same place, same residue class and name in both structures;
// the console lines; the node coordinates of both structures.
#include <gtest/gtest.h>

#include "pathway/Common_Range.hpp"
#include "pathway/Common_Residue.hpp"
#include "pathway/Transition_Pathway.hpp"
#include "pathway_test_util.hpp"
#include "support/stop_check.hpp"

namespace {

class CommonResidueTest : public testing::Test {
 protected:
  // Chain A ALA 1, GLY 2, SER 3, VAL 4, LYS 5 (N, CA, C, O); chain B a
  // guanosine 1 with P and C1*.
  static std::string first_file() {
    std::string s;
    const char* names[] = {"ALA", "GLY", "SER", "VAL", "LYS"};
    for (int r = 1; r <= 5; ++r)
      for (const char* a : {" N  ", " CA ", " C  ", " O  "})
        s += ts::atom({.name = a,
                       .residue = names[r - 1],
                       .number = r,
                       .x = 1.0f * r,
                       .y = a[1] == 'C' && a[2] == 'A' ? 1.0f : 0.0f});
    s += ts::atom({.name = " P  ", .residue = "  G", .chain = 'B', .x = 7, .y = 8, .z = 9});
    s += ts::atom({.name = " C1*", .residue = "  G", .chain = 'B', .x = 7.5, .y = 8, .z = 9});
    return s + "END\n";
  }
  // Chain A SER 3, ALA 4 (a mutation of VAL 4), LYS 5, THR 6, THR 7; chain B
  // the guanosine with P only.
  static std::string second_file() {
    std::string s;
    const char* names[] = {"SER", "ALA", "LYS", "THR", "THR"};
    for (int r = 3; r <= 7; ++r)
      for (const char* a : {" N  ", " CA ", " C  ", " O  "})
        s += ts::atom({.name = a, .residue = names[r - 3], .number = r, .x = 10.0 * r, .y = 2, .z = 3});
    s += ts::atom({.name = " P  ", .residue = "  G", .chain = 'B', .x = 70, .y = 80, .z = 90});
    return s + "END\n";
  }

  void load(const std::string& nodes_list) {
    dir.write("aaaa.pdb", first_file());
    dir.write("bbbb.pdb", second_file());
    dir.write("PDB Nodes Atoms.inp", nodes_list);
    pw::begin_capture();
    tp::load_structure(names::Identifier("aaaa"), tp::kPathwayLoad, a);
    tp::load_structure(names::Identifier("bbbb"), tp::kPathwayLoad, b);
    const tp::RangeBlock ra = tp::range_block(a.range), rb = tp::range_block(b.range);
    int32_t capacity = 0;
    tp::commonrange(ra, rb, common_range, a.node_count(), b.node_count(), capacity);
    pw::end_capture();
    pw::begin_capture();
    tp::commonresidue(a, b, common_range, nodes);
    console = pw::end_capture();
  }

  ts::TempDir dir;
  ts::ScopedCwd cwd{dir.path()};
  tp::Structure a, b;
  tp::RangeBlock common_range{};
  tp::CommonNodes nodes;
  std::string console;
};

using Site = std::array<int32_t, 4>;
std::vector<Site> sites(const tp::CommonNodes& nodes) {
  std::vector<Site> out;
  for (const pdb::NodeSite& s : nodes) out.push_back({s.model, s.chain, s.residue, s.atom});
  return out;
}

TEST_F(CommonResidueTest, PartialOverlapMutationAndNucleotide) {
  load(" CA \n P  \n====\n");
  EXPECT_EQ(common_range, (tp::RangeBlock{1, 1, 1, 1, 1, 2, 5, 100}));
  // Residues 1 and 2 exist only in the first structure, residue 4 differs in
  // name; the P of the guanosine is shared.
  EXPECT_EQ(sites(nodes), (std::vector<Site>{{1, 1, 3, 2}, {1, 1, 5, 2}, {1, 2, 1, 40}}));
  const std::string rule =
      "= - = - = - = - = - = - = - = - = - = - = - = - = - = - = - = - = - = - = - =";
  ASSERT_EQ(rule.size(), 77u);
  // One blank, the 21-character text, a separating blank, the integer in 12.
  EXPECT_EQ(console, "   \n Total common site :   " + std::string(11, ' ') + "3\n   \n " + rule + "\n");

  tp::CoordSet na, nb;
  tp::common_coordinates(nodes, a, na);
  tp::common_coordinates(nodes, b, nb);
  EXPECT_EQ(na, (tp::CoordSet{3, 5, 7, 1, 1, 8, 0, 0, 9}));
  EXPECT_EQ(nb, (tp::CoordSet{30, 50, 70, 2, 2, 80, 3, 3, 90}));
}

TEST_F(CommonResidueTest, NameListedTwiceGivesEveryMatchTwice) {
  load(" CA \n CA \n====\n");
  EXPECT_EQ(sites(nodes), (std::vector<Site>{{1, 1, 3, 2}, {1, 1, 3, 2}, {1, 1, 5, 2}, {1, 1, 5, 2}}));
}

TEST_F(CommonResidueTest, TwoCopiesOfOneStructureShareEveryNode) {
  dir.write("ubq1.pdb", pw::conformer(1));
  dir.write("PDB Nodes Atoms.inp", pw::kCaList);
  pw::begin_capture();
  tp::load_structure(names::Identifier("ubq1"), tp::kPathwayLoad, a);
  tp::load_structure(names::Identifier("ubq1"), tp::kPathwayLoad, b);
  const tp::RangeBlock ra = tp::range_block(a.range);
  int32_t capacity = 0;
  tp::commonrange(ra, ra, common_range, a.node_count(), b.node_count(), capacity);
  tp::commonresidue(a, b, common_range, nodes);
  pw::end_capture();
  EXPECT_EQ(common_range, ra);
  EXPECT_EQ(nodes.size(), 10u);
  EXPECT_EQ(sites(nodes), sites(a.node_table));
  tp::CoordSet na, nb;
  tp::common_coordinates(nodes, a, na);
  tp::common_coordinates(nodes, b, nb);
  EXPECT_EQ(na, nb);
  EXPECT_EQ(na[1], 15.958f);  // CA of GLN 2, x
}

// The models that both files hold are pooled into one structure: told once
// on the error stream when the common nodes span more than one; a single-model
// partner takes only model 1 of an ensemble, without a word.
TEST_F(CommonResidueTest, CommonNodesOfSeveralModelsAreToldOnTheErrorStream) {
  ts::copy_file(ts::data("pdb2k39_truncated.pdb"), dir.file("ens1.pdb"));
  ts::copy_file(ts::data("pdb2k39_truncated.pdb"), dir.file("ens2.pdb"));
  dir.write("ubq1.pdb", pw::conformer(1));
  dir.write("PDB Nodes Atoms.inp", pw::kCaList);
  const struct {
    const char* second;
    std::size_t common;
    std::string errors;
  } cases[] = {
      {"ens2", 30,
       "Warning! [ens1.pdb] and [ens2.pdb] share the nodes of 3 models (MODEL 1 to 3), which "
       "move together as one structure; give each model a file of its own for a pathway per "
       "model.\n"},
      {"ubq1", 10, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    pw::begin_capture();
    tp::load_structure(names::Identifier("ens1"), tp::kPathwayLoad, a);
    tp::load_structure(names::Identifier(c.second), tp::kPathwayLoad, b);
    int32_t capacity = 0;
    tp::commonrange(tp::range_block(a.range), tp::range_block(b.range), common_range,
                    a.node_count(), b.node_count(), capacity);
    tp::commonresidue(a, b, common_range, nodes);
    pw::end_capture();
    EXPECT_EQ(nodes.size(), c.common);
    testing::internal::CaptureStderr();
    tp::warn_pooled_models("ens1", c.second, nodes);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors);
  }
}

TEST_F(CommonResidueTest, MissingNodeListStops) {
  load(" CA \n====\n");
  std::remove("PDB Nodes Atoms.inp");
  EXPECT_TRUE(ts::reports_then_stops(
      [&] {
        tp::commonresidue(a, b, common_range, nodes);
      },
      "   Error! Can not find the [PDB Nodes Atoms.inp] file. \n"));
}

}  // namespace
