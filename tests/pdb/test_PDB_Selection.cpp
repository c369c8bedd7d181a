// Selections: the list file "Selection.inp" and the part of a structure a
// selection keeps for its nodes.
#include <gtest/gtest.h>

#include "pdb/pdb.hpp"
#include "pdb/selection_list.hpp"
#include "pdb_test_util.hpp"
#include "support/stop_check.hpp"

namespace {

using pt::backbone;

// Covers two stages: list text turned into entries, and an entry's choice applied to a loaded
// structure. Both fixtures make a temporary directory the working directory, so that input files
// are found there by bare name. The list tests write the text, read it back and compare entries,
// or expect the run to stop with a given notice. The site tests build their selections in code, so
// they don't depend on the list parser. A choice the structure can't meet is expected as a
// pdb::Error rather than as a stop.
class SelectionListTest : public testing::Test {
 protected:
  pdb::SelectionList read(const std::string& text) {
    dir.write("Selection.inp", text);
    return pdb::read_selection_list();
  }
  // Must be declared before cwd, whose initializer uses dir.path(); destruction runs in reverse,
  // so cwd goes first.
  ts::TempDir dir;
  ts::ScopedCwd cwd{dir.path()};
};

TEST_F(SelectionListTest, ReadsEveryWordOfAnEntry) {
  const pdb::SelectionList list =
      read("Selections\n"
           "3o21 chains=A,B residues=A:-3-10,B:5-90,A:17 model=2 altloc=B\n"
           "\n"
           "  pdb_00001ubi\taltloc=A  \n"
           "pairing sequence\n"
           "1ab\n"
           "==== end\n"
           "9xyz chains=Q\n");
  // Three, because "pairing sequence" sets a flag instead of adding an entry and the line after
  // "====" is not read as one. ASSERT, since the indexing below would otherwise run past the end.
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_TRUE(list.pairing_sequence);
  const pdb::SelectionEntry& e = list.entries[0];
  EXPECT_EQ(e.id, "3o21");
  EXPECT_EQ(e.line, 2);
  EXPECT_EQ(e.selection.chains, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(e.selection.model, 2);
  EXPECT_EQ(e.selection.altloc, "B");
  ASSERT_EQ(e.selection.residues.size(), 3u);
  // In "A:-3-10" the first hyphen is a sign and the second separates the ends, giving -3 to 10. A
  // lone number, "A:17", is a span whose first and last are both 17.
  const int32_t spans[3][2] = {{-3, 10}, {5, 90}, {17, 17}};
  const char* chains[3] = {"A", "B", "A"};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(e.selection.residues[k].chain, chains[k]);
    EXPECT_EQ(e.selection.residues[k].first, spans[k][0]);
    EXPECT_EQ(e.selection.residues[k].last, spans[k][1]);
  }
  // The console names it by the same words.
  EXPECT_EQ(pdb::selection_text(e.selection),
            "chains=A,B model=2 residues=A:-3-10,B:5-90,A:17 altloc=B");
  EXPECT_EQ(pdb::selection_text(pdb::Selection{}), "all");
  EXPECT_EQ(list.entries[1].id, "pdb_00001ubi");
  EXPECT_EQ(list.entries[1].selection.altloc, "A");
  // An identifier is found without its trailing blanks; one past "====" is not listed.
  const pdb::Selection* short_id = list.find(names::Identifier("1ab"));
  ASSERT_NE(short_id, nullptr);
  // No words after the identifier leave the chains empty and the model 0, which both mean no
  // restriction.
  EXPECT_TRUE(short_id->chains.empty());
  EXPECT_EQ(short_id->model, 0);
  EXPECT_EQ(list.find(names::Identifier("9xyz")), nullptr);
  // "3o2" is only the beginning of the listed "3o21"; a lookup needs the whole identifier.
  EXPECT_EQ(list.find(names::Identifier("3o2")), nullptr);
}

TEST_F(SelectionListTest, AnEntryOfNoStructureOfTheRunIsToldOf) {
  // "3O21" differs from the run's "3o21" in case alone, so it is the one entry warned of. The
  // other two match and must add nothing, as the whole captured text is compared.
  const pdb::SelectionList list = read("label\n3O21 chains=A\n1ab model=2\n3p3w\n====\n");
  testing::internal::CaptureStderr();
  pdb::warn_unused_selections(list, {names::Identifier("3o21"), names::Identifier("1ab"),
                                     names::Identifier("3p3w")});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning! [Selection.inp] line 2 selects part of \"3O21\", which is no structure of "
            "this run (identifiers match as written, case included); it chooses nothing.\n");
}

// A missing file is allowed and gives an empty list, whereas a file that exists but is empty stops
// the run for want of its label line.
TEST_F(SelectionListTest, NoFileIsAnEmptyList) {
  const pdb::SelectionList list = pdb::read_selection_list();
  EXPECT_TRUE(list.entries.empty());
  EXPECT_FALSE(list.pairing_sequence);
}

TEST_F(SelectionListTest, RefusesALineItCannotHoldNamingLineAndValue) {
  const struct {
    const char* line;
    const char* notice;  // after "Fatal: Selection.inp, record 2: reading the selections: "
  } cases[] = {
      {"1abc chain=A", "the selection of \"1abc\": expected chains=, model=, residues= or altloc=, found \"chain=A\""},
      {"1abc A", "found \"A\""},
      {"1abc chains=", "a chain name must be printable .*: \"chains=\""},
      {"1abc chains=A,,B", "\"chains=A,,B\""},
      {"1abc model=0", "a model is a MODEL number from 1 .*: \"model=0\""},
      {"1abc model=-2", "\"model=-2\""},
      {"1abc model=1x", "\"model=1x\""},
      {"1abc model=99999999999", "\"model=99999999999\""},
      {"1abc residues=A:9-3", "must not end before it begins: \"residues=A:9-3\""},
      {"1abc residues=A", "CHAIN:FIRST-LAST .*: \"residues=A\""},
      {"1abc residues=:1-5", "\"residues=:1-5\""},
      {"1abc residues=A:1-", "a residue number must be an integer .*: \"residues=A:1-\""},
      {"1abc residues=A:x-5", "\"residues=A:x-5\""},
      {"1abc altloc=AB", "one printable character: \"altloc=AB\""},
      {"1abc altloc=", "\"altloc=\""},
      {"1abc model=1 model=2", "\"model\" is given twice"},
      {"1abc chains=A residues=B:1-5", "the residues of chain \"B\" lie outside the chains chosen"},
      {"1a/c", "a structure identifier is up to 64 .*: \"1a/c\""},
      {"pairing site", "the one pairing this file can choose is \"pairing sequence\": \"pairing site\""},
  };
  // Each line is placed between a label and "====", which makes it record 2. The notices are
  // regular expressions searched for after a ".*", so a row may give just the tail of the message,
  // and ".*" inside a row skips wording that is not checked.
  for (const auto& c : cases) {
    EXPECT_TRUE(ts::stops([&] { read(std::string("label\n") + c.line + "\n====\n"); }, 1,
                          std::string("^Fatal: Selection\\.inp, record 2: reading the selections: .*") + c.notice))
        << c.line;
  }
  EXPECT_TRUE(ts::stops([&] { read("label\n1abc\n2abc\n1abc model=1\n====\n"); }, 1,
                        "record 4: .*the structure \"1abc\" is listed on line 2 already"));
  EXPECT_TRUE(ts::stops([&] { read("label\n1abc\n"); }, 1, "record 2: .*ends before its \"====\" line"));
  EXPECT_TRUE(ts::stops([&] { read(""); }, 1, "ends before its label line"));
}

// Two models of chains A and B (residues 1-3) and a chain C (residue 1) in
// model 1 only.
std::string two_models() {
  std::string s;
  for (int m = 1; m <= 2; ++m) {
    s += "MODEL " + std::string(8, ' ') + std::to_string(m) + "\n";
    for (char chain : {'A', 'B'})
      for (int r = 1; r <= 3; ++r) s += backbone("GLY", chain, r);
    // Chain C follows A and B, so it is chain number 3 in the expected sites. Model 1 has 3 + 3 +
    // 1 = 7 residues and model 2 has 6, hence 13 sites when nothing is chosen.
    if (m == 1) s += backbone("ALA", 'C', 1);
    s += "ENDMDL\n";
  }
  return s + "END\n";
}

class SelectSitesTest : public testing::Test {
 protected:
  SelectSitesTest() {
    dir.write("1abc.pdb", two_models());
    // Naming the single atom " CA " gives one node per residue, so the sites can be compared as
    // residues.
    dir.write("PDB Nodes Atoms.inp", " CA \n====\n");
  }
  // The node sites (model, chain, residue) of the load with `selection`.
  std::vector<std::array<int32_t, 3>> sites(const pdb::Selection& selection) {
    pdb::LoadOptions options = pt::kAnmLoad;
    // Set on a local copy of the shared options. The options hold a pointer, so the selection must
    // outlive the load, which the caller's reference ensures.
    options.selection = &selection;
    pt::Loaded l;
    l.load("1abc", options);
    std::vector<std::array<int32_t, 3>> out;
    for (const pdb::NodeSite& s : l.node_table) out.push_back({s.model, s.chain, s.residue});
    return out;
  }
  ts::TempDir dir;
  ts::ScopedCwd cwd{dir.path()};
};

TEST_F(SelectSitesTest, KeepsTheChainsModelAndResiduesChosen) {
  using Sites = std::vector<std::array<int32_t, 3>>;
  // Selections are initialized in the order chains, model, residues, altloc. Sites keep their file
  // order and chain numbers: choosing only B still gives chain 2, and "C", "A" gives A first.
  // Spans alone also limit the chains, so A:2-3 with B:1-1 in model 1 leaves out C.
  const struct {
    const char* what;
    pdb::Selection selection;
    Sites nodes;
  } cases[] = {
      {"nothing chosen", {}, {{1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {1, 2, 1}, {1, 2, 2}, {1, 2, 3}, {1, 3, 1},
                             {2, 1, 1}, {2, 1, 2}, {2, 1, 3}, {2, 2, 1}, {2, 2, 2}, {2, 2, 3}}},
      {"chain B", {{"B"}, 0, {}, ""}, {{1, 2, 1}, {1, 2, 2}, {1, 2, 3}, {2, 2, 1}, {2, 2, 2}, {2, 2, 3}}},
      {"chains C and A in any order", {{"C", "A"}, 0, {}, ""},
       {{1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {1, 3, 1}, {2, 1, 1}, {2, 1, 2}, {2, 1, 3}}},
      {"model 2", {{}, 2, {}, ""}, {{2, 1, 1}, {2, 1, 2}, {2, 1, 3}, {2, 2, 1}, {2, 2, 2}, {2, 2, 3}}},
      {"spans of two chains in model 1", {{}, 1, {{"A", 2, 3}, {"B", 1, 1}}, ""},
       {{1, 1, 2}, {1, 1, 3}, {1, 2, 1}}},
      {"a span reaching past the chain", {{"A"}, 2, {{"A", -5, 2}}, ""}, {{2, 1, 1}, {2, 1, 2}}},
      {"an alternate location alone keeps every site", {{}, 0, {}, "B"},
       {{1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {1, 2, 1}, {1, 2, 2}, {1, 2, 3}, {1, 3, 1},
        {2, 1, 1}, {2, 1, 2}, {2, 1, 3}, {2, 2, 1}, {2, 2, 2}, {2, 2, 3}}},
  };
  for (const auto& c : cases) EXPECT_EQ(sites(c.selection), c.nodes) << c.what;
}

TEST_F(SelectSitesTest, ASelectionTheStructureCannotMeetIsAnError) {
  // Chains are looked up within the chosen model: C exists, but not in model 2. A span fails only
  // when it holds no residue at all, so B:4-9 is an error on residues 1 to 3, while A:-5-2 above
  // is accepted and keeps 1 and 2.
  const struct {
    const char* what;
    pdb::Selection selection;
    const char* detail;
  } cases[] = {
      {"absent chain", {{"A", "Q"}, 0, {}, ""},
       "The selection of [1abc] in [Selection.inp] names chain \"Q\", which [1abc.pdb] does not "
       "hold (its chains: A B C)."},
      {"chain absent from the model", {{"C"}, 2, {}, ""},
       "names chain \"C\", which [1abc.pdb] model 2 does not hold (its chains: A B)."},
      {"lower-case chain", {{"a"}, 0, {}, ""}, "names chain \"a\""},
      {"absent model", {{}, 3, {}, ""},
       "chooses model 3, which [1abc.pdb] does not hold (its residues lie in models 1 to 2)."},
      {"span without residues", {{}, 0, {{"B", 4, 9}}, ""},
       "chooses residues 4 to 9 of chain \"B\", of which [1abc.pdb] holds none."},
      {"span of an absent chain", {{}, 0, {{"D", 1, 9}}, ""}, "names chain \"D\""},
  };
  for (const auto& c : cases) {
    // Reading and selecting are called directly, in that order, because the selection works on the
    // structure already read; the source supplies the file name quoted in the message.
    const pdb::Error e = pt::error_of([&] {
      pdb::Structure s;
      const pdb::Source source = pt::file_source("1abc");
      pdb::read_structure(source, pt::kAnmLoad, s);
      pdb::select_sites(source, c.selection, s);
    });
    EXPECT_EQ(e.kind, pdb::Error::Kind::bad_selection) << c.what;
    EXPECT_NE(e.message().find(c.detail), std::string::npos) << c.what << ": " << e.message();
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(e.message().rfind("Error! ", 0), 0u) << c.what;
  }
}

}  // namespace
