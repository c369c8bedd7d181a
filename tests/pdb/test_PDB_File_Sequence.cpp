// Node numbering: order, node table, node_number grid and the listing file.
#include <gtest/gtest.h>

#include "pdb/pdb.hpp"
#include "pdb_test_util.hpp"
#include "support/stop_check.hpp"

namespace {

using pt::atom;
using pt::backbone;

// Runs each test in a temporary directory of its own. `cwd` is declared after `dir` because its
// initializer uses the path; members are destroyed in reverse order, so `cwd` goes before the
// directory object does.
class SeqTest : public testing::Test {
 protected:
  // Both files have to be written before the load, which looks for them by name in the current
  // directory.
  pt::Loaded load(const std::string& file, const std::string& list = pt::kCaList,
                  const pdb::LoadOptions& options = pt::kPathwayLoad) {
    dir.write("1abc.pdb", file);
    dir.write("PDB Nodes Atoms.inp", list);
    pt::Loaded l;
    l.load("1abc", options);
    return l;
  }
  ts::TempDir dir;
  ts::ScopedCwd cwd{dir.path()};
};

const std::string kHeader = "     Sequence#   Model#   Chain#  Residue#   Atom#  \n";

// Renders the table with one row per node: model, chain, residue and atom slot, each 4 columns
// wide. The node number is not printed; it is the position of the row, counted from 1.
std::string rows(const pdb::NodeTable& t) {
  std::string s;
  for (const pdb::NodeSite& n : t) {
    s += rec::format(rec::layout("(4I4)"), {n.model, n.chain, n.residue, n.atom}) + "\n";
  }
  return s;
}

TEST_F(SeqTest, ListingOfOneChain) {
  std::string file;
  for (int32_t r = 5; r <= 9; ++r) file += backbone("ALA", ' ', r);
  const pt::Loaded l = load(file);
  ASSERT_EQ(l.node_count(), 5);
  // A blank chain name is numbered as chain 1. The last column is the slot of the atom within its
  // residue, 2 for CA.
  EXPECT_EQ(dir.read("1abc_Sequence.dat"),
            kHeader +
                "           1        1        1        5        2\n"
                "           2        1        1        6        2\n"
                "           3        1        1        7        2\n"
                "           4        1        1        8        2\n"
                "           5        1        1        9        2\n");
  for (int32_t r = 5; r <= 9; ++r) {
    // Residue 5 is node 1 and residue 9 is node 5. The slots without a node must read 0, which is
    // how the grid marks an atom that is not a node.
    EXPECT_EQ(l.node_number(1, 1, r, 2), r - 4);
    for (int32_t a = 1; a <= 100; ++a) {
      if (a != 2) {
        EXPECT_EQ(l.node_number(1, 1, r, a), 0);
      }
    }
  }
}

TEST_F(SeqTest, ModelChainResidueSlotOrder) {
  // Chain B first in the file, negative residue numbers, N before CA.
  const std::string file = "MODEL        2\n" + backbone("GLY", 'B', 1) + backbone("GLY", 'A', 3) +
                           backbone("GLY", 'A', -2) + "ENDMDL\nMODEL        1\n" +
                           backbone("GLY", 'B', 1) + "ENDMDL\n";
  const pt::Loaded l = load(file, " CA \n N  \n====\n");
  // Model 2 has three residues and model 1 has one; with two names listed, that makes (3 + 1) x 2
  // = 8 nodes. The order of the names in the list has no effect: N still comes before CA, since
  // slot 1 precedes slot 2.
  ASSERT_EQ(l.node_count(), 8);
  EXPECT_EQ(rows(l.node_table),
            "   1   2   1   1\n   1   2   1   2\n"
            "   2   1  -2   1\n   2   1  -2   2\n   2   1   3   1\n   2   1   3   2\n"
            "   2   2   1   1\n   2   2   1   2\n");
  // The two nodes of model 1 come first, so N of residue -2 in model 2 is number 3. Residue 3
  // exists in model 2 only, and the same cell in model 1 reads 0.
  EXPECT_EQ(l.node_number(2, 1, -2, 1), 3);
  EXPECT_EQ(l.node_number(1, 1, 3, 2), 0);
}

TEST_F(SeqTest, NameListedTwiceGetsTwoNumbers) {
  const pt::Loaded l =
      load(backbone("ALA", 'A', 1) + backbone("ALA", 'A', 2), " CA \n N  \n CA \n====\n");
  // Three list lines for two residues give 6 nodes, though only four different atoms are involved.
  ASSERT_EQ(l.node_count(), 6);
  EXPECT_EQ(rows(l.node_table),
            "   1   1   1   1\n   1   1   1   2\n   1   1   1   2\n"
            "   1   1   2   1\n   1   1   2   2\n   1   1   2   2\n");
  // The table has a row for both numbers of a CA, but the grid has one cell per atom and keeps the
  // later number: 3 out of 2 and 3, then 6 out of 5 and 6.
  EXPECT_EQ(l.node_number(1, 1, 1, 2), 3);
  EXPECT_EQ(l.node_number(1, 1, 2, 2), 6);
  const std::string listing = dir.read("1abc_Sequence.dat");
  EXPECT_NE(listing.find("\n           2        1        1        1        2\n"
                         "           3        1        1        1        2\n"),
            std::string::npos);
}

TEST_F(SeqTest, AnmNumbersWithoutListing) {
  const pt::Loaded l = load(
      backbone("ALA", 'C', 4) + atom({.name = " P  ", .residue = "  G", .chain = 'A', .number = 9}),
      " P  \n CA \n====\n", pt::kAnmLoad);
  // These settings number the nodes but write no listing. Chain A becomes node 1 although chain C
  // stands first in the file.
  EXPECT_FALSE(dir.has("1abc_Sequence.dat"));
  EXPECT_EQ(rows(l.node_table), "   1   1   9  40\n   1   3   4   2\n");
  EXPECT_EQ(l.node_number(1, 1, 9, 40), 1);
  EXPECT_EQ(l.node_number(1, 3, 4, 2), 2);
}

TEST_F(SeqTest, EnsembleListingIsModelMajor) {
  ts::copy_file(ts::data("pdb2k39_truncated.pdb"), dir.file("2k39.pdb"));
  dir.write("PDB Nodes Atoms.inp", pt::kCaList);
  pt::Loaded l;
  l.load("2k39", pt::kPathwayLoad);
  ASSERT_EQ(l.node_count(), 30);
  // Three models of 10 residues give 30 nodes. For k = 11, (11 - 1) / 10 + 1 is model 2 and (11 -
  // 1) % 10 + 1 is residue 1, so the numbering passes to the next model after a full run of
  // residues.
  for (int32_t k = 1; k <= 30; ++k) {
    const pdb::NodeSite& n = l.node_table[static_cast<std::size_t>(k) - 1];
    EXPECT_EQ(n.model, (k - 1) / 10 + 1);
    EXPECT_EQ(n.residue, (k - 1) % 10 + 1);
    EXPECT_EQ(n.atom, 2);
    // Table and grid must be inverse to each other: the site in row k has number k in the grid.
    EXPECT_EQ(l.node_number(n.model, n.chain, n.residue, n.atom), k);
  }
  const std::string listing = dir.read("2k39_Sequence.dat");
  EXPECT_EQ(listing.substr(0, kHeader.size()), kHeader);
  // A row is 49 bytes long: 12 columns for the number, four fields of 9, and the line feed.
  EXPECT_EQ(listing.substr(listing.size() - 49),
            "          30        3        1       10        2\n");
}

// The node part reads no file: the names handed in number the nodes, and a
// count made with other names than the numbering's is an error.
TEST_F(SeqTest, NumbersWithTheNamesHandedIn) {
  dir.write("1abc.pdb", backbone("ALA", 'A', 1) + backbone("ALA", 'A', 2));
  const pdb::Source source = pt::file_source("1abc");
  const pdb::NodeList list{"names of the test", {{' ', 'N', ' ', ' '}, {' ', 'C', 'A', ' '}}};
  pt::Loaded l;
  // Only reads the atoms, so the two node steps can be called by hand: sitepdb counts, and its
  // count is handed to sequpdb, which checks it against its own.
  l.read("1abc", pt::kAnmLoad);
  pt::begin_capture();
  const int32_t count = pdb::sitepdb(source, list, pt::kAnmLoad, l);
  pdb::sequpdb(source, list, pt::kAnmLoad, count, l);
  pt::end_capture();
  EXPECT_FALSE(dir.has("PDB Nodes Atoms.inp"));
  EXPECT_EQ(rows(l.node_table), "   1   1   1   1\n   1   1   1   2\n   1   1   2   1\n   1   1   2   2\n");
  const pdb::NodeList other{"other names", {{' ', 'C', 'A', ' '}}};
  // CA alone gives 2 nodes for the two residues, against the 4 counted with N and CA.
  const pdb::Error e = pt::error_of([&] { pdb::sequpdb(source, other, pt::kAnmLoad, count, l); });
  EXPECT_EQ(e.kind, pdb::Error::Kind::node_count_changed);
  EXPECT_EQ(e.message(),
            "Error! [other names] gives 2 nodes of [1abc.pdb], but 4 were counted before.");
}

TEST_F(SeqTest, ListChangedSinceTheCountStops) {
  dir.write("1abc.pdb", backbone("ALA", 'A', 1));
  dir.write("PDB Nodes Atoms.inp", pt::kCaList);
  EXPECT_TRUE(ts::stops(
      [] {
        pt::as_run(pt::kPathwayLoad, [] {
          const pdb::Source source = pt::file_source("1abc");
          pt::Loaded l;
          l.read("1abc", pt::kPathwayLoad);
          const pdb::NodeList list = pdb::node_list_for(source.id(), {});
          const int32_t count = pdb::sitepdb(source, list, pt::kPathwayLoad, l);
          // Rewrites the list between count and numbering. The count was 1 with CA alone; the
          // second reading adds N and gives 2, which has to stop the run.
          ts::write_file("PDB Nodes Atoms.inp", " CA \n N  \n====\n");
          pdb::sequpdb(source, pdb::node_list_for(source.id(), {}), pt::kPathwayLoad, count, l);
        });
      },
      1, pt::lit("gives 2 nodes of [1abc.pdb], but 1 were counted")));
}

}  // namespace
