// Node-site selection: the node-atom list file and the node count.
#include <gtest/gtest.h>

#include "pdb/pdb.hpp"
#include "pdb_test_util.hpp"
#include "support/stop_check.hpp"

namespace {

using pt::atom;
using pt::backbone;

// Fixture for counting nodes. The console text of the last count stays in `console`, so a test can
// look at it after the loaded structure is gone.
class SiteTest : public testing::Test {
 protected:
  // Loads `file` as "1abc" with the node list `list` and returns the count.
  int32_t count(const std::string& file, const std::string& list) {
    dir.write("1abc.pdb", file);
    dir.write("PDB Nodes Atoms.inp", list);
    pt::Loaded l;
    l.load("1abc", pt::kPathwayLoad);
    console = l.console;
    return l.node_count();
  }
  ts::TempDir dir;
  ts::ScopedCwd cwd{dir.path()};
  std::string console;
};

// Three atoms of one nucleotide. The node lists of these tests name only P of them, so each call
// adds at most one node.
std::string nucleotide(std::string_view residue, char chain, int32_t number) {
  std::string s;
  for (const char* name : {" P  ", " C4*", " N1 "}) {
    s += atom({.name = name, .residue = residue, .chain = chain, .number = number});
  }
  return s;
}

TEST_F(SiteTest, CountsListedNamesOfStoredAtoms) {
  std::string mixed;
  for (int32_t r = 1; r <= 12; ++r) mixed += backbone(r % 2 ? "ALA" : "GLY", 'A', r);
  for (int32_t r = 1; r <= 5; ++r) mixed += nucleotide(r % 2 ? "  A" : " +U", 'B', r);
  mixed += atom({.name = " CA ", .residue = "HOH", .number = 50});  // not stored
  const std::string no_ca = backbone("ALA", 'A', 1) + atom({.name = " N  ", .number = 2});
  // The mixed file has 12 residues with CA and 5 with P: 12 + 5 = 17, and 2 x 12 + 5 = 29 with CA
  // listed twice. Names are compared with their blanks, so "CA  " matches nothing. Only the first
  // four columns of a list line count, and lines behind the terminator are not read, which leaves
  // out P and gives 12. In the last case residue 2 has only an N, so one CA remains.
  const struct {
    const char* what;
    std::string file;
    const char* list;
    int32_t nodes;
  } cases[] = {
      {"CA and P", mixed, " CA \n P  \n====\n", 17},
      {"left-aligned name", mixed, "CA  \n====\n", 0},
      {"name listed twice", mixed, " CA \n P  \n CA \n====\n", 29},
      {"empty list", mixed, "====\n", 0},
      {"text after the name and the terminator", mixed, " CA  alpha carbon\n==== end\n P  \n", 12},
      {"short name line", mixed, " N\n====\n", 12},  // " N" reads as " N  "
      {"missing CA", no_ca, " CA \n====\n", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(count(c.file, c.list), c.nodes) << c.what;
  }
}

TEST_F(SiteTest, ConsoleLinesAndLogCopy) {
  ts::copy_file(ts::data("pdb1ubi.pdb"), dir.file("1ubi.pdb"));
  dir.write("PDB Nodes Atoms.inp", pt::kCaList);
  const std::string lines = "    \nThe total nodes numbe is :           76\n";
  {
    pt::Loaded l;
    l.load("1ubi", pt::kPathwayLoad);
    EXPECT_EQ(l.node_count(), 76);
    // Only the end of the console text is compared, since the load prints other lines first. The
    // size check keeps the subtraction below from wrapping around.
    ASSERT_GE(l.console.size(), lines.size());
    EXPECT_EQ(l.console.substr(l.console.size() - lines.size()), lines);
  }
  {
    // The log must be open before the load, as the settings made by `logged` refer to it, and
    // closed before it is read back, so that all its text is in the file.
    rec::OutFile log("1ubi_Hessian.log");
    pt::Loaded l;
    l.load("1ubi", pdb::logged(pt::kAnmLoad, log));
    log.close();
    // The log holds every console line of the load but the array notice.
    const std::string notice = "Initializing the Array . . . . . .\n";
    std::string expected = l.console;
    // Removes the one line that goes to the console alone. If the notice were missing, `find`
    // would return npos and `erase` would throw, so the test also fails when the notice
    // disappears.
    expected.erase(expected.find(notice), notice.size());
    EXPECT_EQ(dir.read("1ubi_Hessian.log"), expected);
    EXPECT_NE(expected.find("\n        \n 1ubi  Successfully read in!\n    \nThe total"),
              std::string::npos);
  }
}

TEST_F(SiteTest, EveryModelOfAnEnsembleCounts) {
  ts::copy_file(ts::data("pdb2k39_truncated.pdb"), dir.file("2k39.pdb"));
  dir.write("PDB Nodes Atoms.inp", " CA \n N  \n====\n");
  pt::Loaded l;
  l.load("2k39", pt::kPathwayLoad);
  // Three models of 10 residues with two listed names each: 3 x 10 x 2 = 60.
  EXPECT_EQ(l.node_count(), 60);
}

TEST_F(SiteTest, HundredNamesAreAccepted) {
  std::string list;
  // The 99 fillers run from "XX 0" to "XX98", match no atom and put CA in place 100, the last one
  // allowed. A count of 1 therefore shows that the hundredth name is still used.
  for (int i = 0; i < 99; ++i)
    list += rec::format(rec::layout("(A,I2)"), {"XX", int32_t{i}}) + "\n";
  EXPECT_EQ(count(backbone("ALA", 'A', 1), list + " CA \n====\n"), 1);
}

TEST_F(SiteTest, MissingListStopsWithMessageAndLogCopy) {
  dir.write("1abc.pdb", backbone("ALA", 'A', 1));
  const std::string msg = " 1abc  Error! Can not find the [PDB Nodes Atoms.inp] file.\n";
  rec::OutFile log("1abc_Hessian.log");  // outside the stopped call: it is read after close
  const ts::StopResult r = ts::run_to_stop([&] {
    const pdb::LoadOptions options = pdb::logged(pt::kAnmLoad, log);
    pt::Loaded l;
    l.read("1abc", options);
    // Called directly after the atoms are read, with the echo of the settings, so that the message
    // reaches the log as well as the console.
    pdb::node_list_for(names::Identifier("1abc"), options.echo());
  });
  log.close();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.notice, "Stopped on error.");
  // The read has already printed its own lines, so the message is looked for at the end of the
  // console text and of the log.
  EXPECT_TRUE(r.console.ends_with(msg)) << r.console;
  const std::string copy = dir.read("1abc_Hessian.log");
  ASSERT_GE(copy.size(), msg.size());
  EXPECT_EQ(copy.substr(copy.size() - msg.size()), msg);
  // Looking for the list must not create it.
  EXPECT_FALSE(dir.has("PDB Nodes Atoms.inp"));
}

TEST_F(SiteTest, BadListsAreFatal) {
  dir.write("1abc.pdb", backbone("ALA", 'A', 1));
  std::string many;
  for (int i = 0; i < 101; ++i) many += " CA \n";
  // The record in the message is the one at which reading failed. Two names without a terminator
  // fail at record 3, an empty file at record 1, and a list of 101 names at record 101, before its
  // terminator is reached. The texts are patterns, with ".*" for the part in between.
  const struct {
    const char* what;
    std::string list;
    std::string error;
  } cases[] = {
      {"no terminator", " CA \n P  \n", "Fatal: PDB Nodes Atoms.inp, record 3: .*end of file"},
      {"empty file", "", "Fatal: PDB Nodes Atoms.inp, record 1: .*end of file"},
      {"101 names", many + "====\n",
       "Fatal: PDB Nodes Atoms.inp, record 101: .*more than 100 names"},
  };
  for (const auto& c : cases) {
    dir.write("PDB Nodes Atoms.inp", c.list);
    EXPECT_TRUE(ts::stops(
        [] {
          pt::Loaded l;
          l.load("1abc", pt::kPathwayLoad);
        },
        1, c.error))
        << c.what;
  }
}

}  // namespace

// Node atoms that the load loses without a node: in residues outside the
// residue table (ATOM or HETATM records), and names of the list written with
// another alignment than the file's.  One line each on the error stream.
TEST_F(SiteTest, WarnsOfNodeAtomsThatGiveNoNode) {
  // The common start of the warning about skipped residues; a case appends the residue names with
  // their counts, such as "ALA" 1.
  const std::string w = "Warning! [1abc.pdb]: residues skipped with their node atoms, as HETATM "
                        "records or names outside the residue table (name, residues): ";
  // Residues 1 to 4 each give one CA node. Residue 4 has its CA twice, and the copy with alternate
  // location B takes the place of the first, so the count stays 4 and one replacement is reported.
  std::string selenomethionine = backbone("ALA", 'A', 1);
  for (const char* name : {" N  ", " CA ", " C  ", " O  ", " SE "})
    selenomethionine += atom({.name = name, .residue = "MSE", .number = 2, .record = "HETATM"});
  selenomethionine += backbone("ALA", 'A', 3) +
                      atom({.name = " CA ", .residue = "MSE", .number = 4, .record = "HETATM"}) +
                      atom({.name = " CA ", .residue = "MSE", .number = 4, .alt = 'B',
                            .record = "HETATM"});
  std::string dna;
  for (int32_t r = 1; r <= 3; ++r) dna += nucleotide(r == 2 ? " DC" : " DA", 'B', r);
  // None of these HETATM records may cause a warning. The calcium atom is named "CA  ", which is
  // not the listed " CA ", and the O and S atoms are not in the list at all.
  const std::string ligands = backbone("ALA", 'A', 1) +
                              atom({.name = " O  ", .residue = "HOH", .number = 5, .record = "HETATM"}) +
                              atom({.name = "CA  ", .residue = " CA", .number = 6, .record = "HETATM"}) +
                              atom({.name = " S  ", .residue = "SO4", .number = 7, .record = "HETATM"});
  const std::string both = backbone("ALA", 'A', 1) + nucleotide("  A", 'B', 1);
  // A warning is expected only where a node is lost. A misaligned list name is reported when the
  // file has the same letters in other columns; P listed for a file with no P in any alignment
  // stays silent. In the case with "CA  " and " P  " the nucleotide still gives its one node.
  const struct {
    const char* what;
    std::string file;
    const char* list;
    int32_t nodes;
    std::string errors;
  } cases[] = {
      // Selenomethionine is read from HETATM records too (residue 4 has its
      // CA without and with an alternate location).
      {"selenomethionine", selenomethionine, " CA \n====\n", 4,
       "Warning! [1abc.pdb]: 1 atoms replaced by a later alternate location (column 17) of the "
       "same atom, first at model 1, chain A, residue 4, atom \" CA \"; only the alternate read "
       "last is kept.\n"},
      {"deoxynucleotides", dna, " CA \n P  \n====\n", 3, ""},
      {"an amino acid written as HETATM",
       backbone("ALA", 'A', 1) + atom({.name = " CA ", .number = 2, .record = "HETATM"}),
       " CA \n====\n", 1, w + "\"ALA\" 1.\n"},
      {"water, ions and ligands hold no node atom", ligands, " CA \n P  \n====\n", 1, ""},
      {"a name without its leading blank", both, "CA  \n P  \n====\n", 1,
       "Warning! [PDB Nodes Atoms.inp]: no atom of [1abc.pdb] is named \"CA  \" (the file has "
       "\" CA \"); a name stands in columns 1-4 as in columns 13-16 of an ATOM record.\n"},
      {"two names of another alignment", both, "CA\nP\n====\n", 0,
       "Warning! [PDB Nodes Atoms.inp]: no atom of [1abc.pdb] is named \"CA  \" (the file has "
       "\" CA \"), \"P   \" (the file has \" P  \"); a name stands in columns 1-4 as in columns "
       "13-16 of an ATOM record.\n"},
      {"a name that no residue holds", backbone("ALA", 'A', 1), " CA \n P  \n====\n", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Captured anew for every case and compared whole, so an empty `errors` means that nothing at
    // all was written there.
    testing::internal::CaptureStderr();
    EXPECT_EQ(count(c.file, c.list), c.nodes);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors);
    // Warnings belong to the error stream alone and must not mix with the console lines.
    EXPECT_EQ(console.find("Warning"), std::string::npos);
  }
}

TEST_F(SiteTest, DeoxynucleotidesOfARealEntryAreNodes) {
  // The CA and P records of 3MHT: 327 protein residues, two DNA strands of
  // 13 residues (the first of each without P) and a cofactor with a CA.
  // Every record but the cofactor's is a node: 327 + 2 x 12 = 351.
  ts::copy_file(ts::data("pdb3mht_ca_p.pdb"), dir.file("3mht.pdb"));
  dir.write("PDB Nodes Atoms.inp", " CA \n P  \n====\n");
  testing::internal::CaptureStderr();
  pt::Loaded l;
  l.load("3mht", pt::kAnmLoad);
  // Two warnings in a fixed order: first that the numbering follows the chain names instead of the
  // file, then that the cofactor was skipped.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning! [3mht.pdb]: the chains come in the file as C D A; nodes are numbered by "
            "chain (A C D), then residue number, not in file order.\n"
            "Warning! [3mht.pdb]: residues skipped with their node atoms, as HETATM records or "
            "names outside the residue table (name, residues): \"SAH\" 1.\n");
  EXPECT_EQ(l.node_count(), 351);
  // Ties the count to the data file: it has one record per line, and the cofactor's CA is the only
  // one without a node.
  EXPECT_EQ(l.node_count() + 1,
            static_cast<int32_t>(ts::lines_of(ts::read_file(ts::data("pdb3mht_ca_p.pdb"))).size()));
}
