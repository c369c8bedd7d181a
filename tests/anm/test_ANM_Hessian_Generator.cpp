// The batch driver: the structure list, the network parameters, the choice
// of route per identifier, identifiers refused as file names, exit status.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "anm/ANM_Hessian_Generator.hpp"
#include "anm_fixture.hpp"

using anmtest::AnmDir;
using anmtest::right;

namespace {

const std::string kMissing = "Error: PDB and XYZ file does not exists! [PDBid] : ";
// What the message adds after the identifier: every name looked for.
std::string looked_for(const std::string& id) {
  std::string lower = id;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string names;
  for (const std::string& i : lower == id ? std::vector<std::string>{id} : std::vector<std::string>{id, lower})
    for (const char* suffix : {".pdb", ".cif", ".cif.gz", ".pdb.gz", ".ent.gz"}) names += i + suffix + ", ";
  return " (looked for " + names + id + ".xyz)";
}
const std::string kTwoNodes = "2\n0 0 0\n2 0 0\n";

int count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(AnmDriver, ListOf499IsProcessedAnd500StopsBeforeAnyStructure) {
  for (int size : {499, 500}) {
    SCOPED_TRACE(size);
    AnmDir d;
    std::string list = "twon\n";
    for (int i = 1; i < size; ++i) list += "miss\n";
    d.write("PDBList.inp", list + "====\n");
    d.params("5.0", "1.0");
    d.write("twon.xyz", kTwoNodes);
    const auto r = d.run();
    EXPECT_EQ(r.status, 1);
    if (size == 499) {
      EXPECT_EQ(count(r.out, kMissing + "miss" + looked_for("miss") + "\n"), 498);
      EXPECT_TRUE(d.has("twon_Hessian.dat"));
    } else {
      EXPECT_EQ(r.err, "Error! PDB list too big! \n");
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(d.has("twon_Hessian.dat"));
    }
  }
}

TEST(AnmDriver, ListEndsAtAnyRecordBeginningWithFourEquals) {
  AnmDir d;
  d.write("PDBList.inp", "\n1ab\n===== end\nlate\n");
  d.params("5.0", "1.0");
  d.write("1ab .xyz", kTwoNodes);
  const auto r = d.run();
  // The empty record is the identifier of four blanks; "1ab" keeps a blank.
  EXPECT_EQ(r.out.substr(0, kMissing.size() + 4), kMissing + "    ");
  EXPECT_TRUE(d.has("1ab _Hessian.dat"));
  EXPECT_TRUE(d.has("1ab _Hessian XYZ.log"));
  EXPECT_EQ(r.out.find("late"), std::string::npos);
  EXPECT_EQ(r.status, 1);  // the blank identifier produced no Hessian
}

TEST(AnmDriver, RouteFollowsTheFilesPresent) {
  AnmDir d;
  d.list({"both", "xyzo"});
  d.params("5.0", "1.0");
  d.node_atoms();
  const std::string pdb = ts::atom({}) +
                          ts::atom({.residue = "GLY", .number = 2, .x = 2});
  d.write("both.pdb", pdb);
  // Three nodes here against two in the structure file, so the size of the matrix shows which file
  // was used. These three, all within the cutoff, would give 3 diagonal and 6 off-diagonal
  // records, 9 instead of 4.
  d.write("both.xyz", "3\n0 0 0\n1 0 0\n2 0 0\n");
  d.write("xyzo.xyz", kTwoNodes);
  ASSERT_EQ(d.run().status, 0);
  EXPECT_TRUE(d.has("both_Hessian.log"));  // the structure file wins
  EXPECT_FALSE(d.has("both_Hessian XYZ.log"));
  EXPECT_EQ(anmtest::lines_of(d.read("both_Hessian.dat")).size(), 4u);
  EXPECT_TRUE(d.has("xyzo_Hessian XYZ.log"));

  // With "spherical_pertubation.inp" the structure takes the spherical route,
  // the node file still its own.
  d.write("spherical_pertubation.inp", "#\n#\n0\n#\n#\n1.0\n#\n#\n1.0\n");
  // The spherical route looks residues up in this list and stops the batch when one is not found,
  // so the file must be there before the second run.
  d.example("Amino Acids List.inp");
  ASSERT_EQ(d.run().status, 0);
  // This output is the mark of the spherical route. The directory still holds the files of the
  // first run, so the Hessian files alone would not show the change of route.
  EXPECT_TRUE(d.has("both_Coordinates check.dat"));
  EXPECT_FALSE(d.has("xyzo_Coordinates check.dat"));
}

TEST(AnmDriver, ForceConstantIsTheFirstValueOnTheLineAfterTheCutoff) {
  AnmDir d;
  d.list({"twon"});
  // The 1.0 after the cutoff is a decoy: if the force were read from the first line, the log would
  // show 1.0 and the matrix elements would be 1 instead of 0.5.
  d.write("runANM.inp", "8.0 1.0\n0.5\n");
  d.write("twon.xyz", kTwoNodes);
  ASSERT_EQ(d.run().status, 0);
  const std::string log = d.read("twon_Hessian XYZ.log");
  EXPECT_NE(log.find("The cutoff distance : " + right("8.0000000", 15) + "\n"), std::string::npos);
  EXPECT_NE(log.find("The force constant  : " + right("0.5000000", 15) + "\n"), std::string::npos);
  // The element is (2 * 0.5 * 2) / 4 = 0.5. Three blanks come from the record format and the
  // fourth from the 22-column field, where a negative value has its sign, so this finds a positive
  // element.
  EXPECT_NE(d.read("twon_Hessian.dat").find("    0.500000000000000E+00"), std::string::npos);
}

TEST(AnmDriver, IdentifiersThatCannotBeFileNamesAreSkipped) {
  struct Case {
    const char* id;
    const char* shown;
  };
  // The identifier is the first word of its line (a blank or a tab ends it).
  for (const Case& c : {Case{"../x", "../x"}, Case{"a/b", "a/b"}, Case{"1|ab", "1|ab"},
                        Case{" 1a:b", "1a:b"}, Case{"1'ab", "1'ab"},
                        // Shown by the one escape rule of the messages.
                        Case{"1a\x01" "b", "1a\\x01b"}, Case{"1\x1b[m", "1\\x1b[m"},
                        Case{"a\xc2\x9b", "a\\xc2\\x9b"}, Case{"\xc3\xa9t", "\xc3\xa9t"},
                        Case{"ab\xe2\x82\xac", "ab\xe2\x82\xac"}, Case{"ab\xe2\x82", "ab\\xe2\\x82"},
                        Case{"a\\b", "a\\\\b"}}) {
    SCOPED_TRACE(c.id);
    AnmDir d;
    d.list({c.id, "twon"});
    d.params("5.0", "1.0");
    d.write("twon.xyz", kTwoNodes);
    const auto r = d.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(anmtest::lines_of(r.out)[0],
              std::string("Error! Identifier [") + c.shown +
                  "] holds a character other than letters, digits, _ - and . : skipped");
    EXPECT_TRUE(d.has("twon_Hessian.dat"));
  }
}

// An identifier is the first word of its line, up to 64 characters.
TEST(AnmDriver, IdentifiersAreFirstWordsOfAtMost64Characters) {
  AnmDir d;
  const std::string longest(64, 'x'), longer(65, 'y');
  d.list({longer, longest + " a comment", "twon"});
  d.params("5.0", "1.0");
  d.write("twon.xyz", kTwoNodes);
  d.write(longest + ".xyz", kTwoNodes);
  const auto r = d.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(anmtest::lines_of(r.out)[0], "Error! Identifier [" + longer + "] is longer than 64 characters: skipped");
  EXPECT_TRUE(d.has(longest + "_Hessian.dat"));
  EXPECT_TRUE(d.has("twon_Hessian.dat"));
}

// The structure library's warnings quote the structure file's text by the
// one escape rule of the messages.
TEST(AnmDriver, StructureWarningsShowTheFilesTextEscaped) {
  AnmDir d;
  d.list({"esc1"});
  d.params("5.0", "1.0");
  d.node_atoms();
  // Residues outside the table named with ESC, with DEL and a raw C1 byte,
  // and with a C1 control as UTF-8; residue 2 twice, the second time with
  // a BEL as its insertion code.
  d.write("esc1.pdb", ts::atom({}) + ts::atom({.residue = "\x1b[m", .number = 3, .x = 4}) +
                          ts::atom({.residue = "\x7f\x85Z", .number = 5, .x = 8}) +
                          ts::atom({.residue = "A\xc2\x9b", .number = 4, .x = 6}) +
                          ts::atom({.number = 2, .x = 2}) +
                          ts::atom({.number = 2, .x = 3, .icode = '\a'}));
  const auto r = d.run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err,
            "Warning! [esc1.pdb]: 1 atoms replaced by an atom of the same name in a residue of the "
            "same number with another insertion code (column 27), first at model 1, chain A, "
            "residue 2\\x07, atom \" CA \"; such residues share one residue number in the "
            "structure.\n"
            "Warning! [esc1.pdb]: residues skipped with their node atoms, as HETATM records or names "
            "outside the residue table (name, residues): \"\\x1b[m\" 1, \"A\\xc2\\x9b\" 1, "
            "\"\\x7f\\x85Z\" 1.\n"
            "Normal end.\n");
}

TEST(AnmDriver, ExitStatusZeroOnlyWhenEveryIdentifierHasItsHessian) {
  AnmDir d;
  d.params("5.0", "1.0");
  d.write("twon.xyz", kTwoNodes);
  d.list({});
  auto r = d.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  d.list({"twon", "twon"});
  r = d.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Normal end.\n");
  d.list({"twon", "none"});
  r = d.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(kMissing + "none" + looked_for("none") + "\n"), std::string::npos);
  EXPECT_EQ(r.err, "Error! 1 of 2 structures of [PDBList.inp] produced no _Hessian.dat\n");
}

TEST(AnmDriver, MissingOrShortParameterFilesAreFatalAndNotCreated) {
  {
    AnmDir d;
    d.params("5.0", "1.0");
    const auto r = d.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("PDBList.inp"), std::string::npos) << r.err;
    // A failed open for reading must not leave an empty file behind, which a later run would take
    // for real input.
    EXPECT_FALSE(d.has("PDBList.inp"));
  }
  {
    AnmDir d;
    // Reaching the end of the file before a "====" record is fatal, even though the identifier
    // itself was read.
    d.write("PDBList.inp", "twon\n");  // no terminator
    d.params("5.0", "1.0");
    const auto r = d.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("PDBList.inp"), std::string::npos) << r.err;
  }
  // In turn: no file at all, a file that ends before the force constant, and a force constant that
  // is not a number.
  for (const char* params : {"", "15.0\n", "15.0\nabc\n"}) {
    SCOPED_TRACE(params);
    AnmDir d;
    d.list({"twon"});
    d.write("twon.xyz", kTwoNodes);
    if (*params) d.write("runANM.inp", params);
    const auto r = d.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("runANM.inp"), std::string::npos) << r.err;
    EXPECT_FALSE(d.has("twon_Hessian.dat"));
    // The file exists afterwards just when the test wrote it, so the driver did not create the
    // missing one.
    EXPECT_EQ(d.has("runANM.inp"), *params != 0);
  }
}

TEST(AnmDriver, AnEarlierRunsHessianNeverSurvivesAFailure) {
  // A node file that ends early, and a structure whose residue has no mass
  // (a stop that ends the batch): neither keeps a stale _Hessian.dat.
  AnmDir d;
  d.list({"shrt"});
  d.params("5.0", "1.0");
  d.write("shrt.xyz", "3\n0 0 0\n");
  // Planted so that the check below fails if the driver merely omits writing a new matrix and
  // leaves the old one in place.
  d.write("shrt_Hessian.dat", "old\n");
  EXPECT_EQ(d.run().status, 1);
  EXPECT_FALSE(d.has("shrt_Hessian.dat"));

  AnmDir s;
  s.list({"mass"});
  s.params("5.0", "1.0");
  s.node_atoms();
  s.write("mass.pdb", ts::atom({.residue = "GLY"}));
  // Selects the spherical route, which needs the residue masses. The list written next knows just
  // ALA, so the GLY atom cannot be found.
  s.write("spherical_pertubation.inp", "c\nc\n0\nc\nc\n1.0\nc\nc\n1.0\n");
  s.write("Amino Acids List.inp", "title\ntitle\nAlanine                 ALA\n");
  s.write("mass_Hessian.dat", "old\n");
  const auto r = s.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error! Can not find the reisude name from [Amino Acids List.inp]"),
            std::string::npos);
  EXPECT_FALSE(s.has("mass_Hessian.dat"));
}

// A structure whose load stops (a control character for a chain, a grid too large, a
// coordinate that is not a number) is reported, keeps its log and no
// Hessian, and the batch goes on; the exit status tells that one failed.
TEST(AnmDriver, AStructureWhoseLoadStopsIsReportedAndTheBatchGoesOn) {
  const std::string huge = "MODEL        1\n" + ts::atom({.number = -999}) + "ENDMDL\nMODEL       10\n" +
                           ts::atom({.chain = '9', .number = 9999}) + "ENDMDL\n";
  std::string bad_number = ts::atom({});
  bad_number.replace(30, 8, " bad.num");
  const struct {
    const char* what;
    std::string pdb;
    std::string console;  // the library's line, on the console and in the log
    std::string error;    // the stop's message, on the error stream and in the log
  } cases[] = {
      {"control character for a chain", ts::atom({.chain = '\x01'}),
       "Error: there is something wrong with the Chain Name [A1] : \\x01\n", ""},
      {"grid too large", huge, "",
       "Error! The structure arrays of [lost.pdb] would need 12397632840 bytes for models 1 to 10, "
       "chains 1 to 36, residues -999 to 9999 and atom slots 0 to 100: more than the 268435456 "
       "bytes allowed for 2 ATOM records; renumber the residues or split the models.\n"},
      {"coordinate not a number", bad_number, "",
       "Fatal: lost.pdb, record 1: reading the ATOM record: \" bad.num\" in columns 31-38 (x, "
       "F8.3) is not a number\n"},
  };
  for (const auto& c : cases) {
    for (const bool spherical : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (spherical ? ", spherical route" : ""));
      AnmDir d;
      d.list({"lost", "twon"});
      d.params("5.0", "1.0");
      d.node_atoms();
      d.write("lost.pdb", c.pdb);
      d.write("lost_Hessian.dat", "an earlier run's\n");
      d.write("twon.xyz", kTwoNodes);
      if (spherical) d.write("spherical_pertubation.inp", "c\nc\n0\nc\nc\n1.0\nc\nc\n1.0\n");
      const auto r = d.run();
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.error + "Error! 1 of 2 structures of [PDBList.inp] produced no _Hessian.dat\n");
      if (!c.console.empty()) {
        EXPECT_NE(r.out.find(c.console), std::string::npos) << r.out;
      }
      EXPECT_FALSE(d.has("lost_Hessian.dat"));
      EXPECT_FALSE(d.has("lost_Coordinates check.dat"));
      const std::string log = d.read("lost_Hessian.log");
      EXPECT_TRUE(log.ends_with(c.console + c.error)) << log;
      EXPECT_TRUE(d.has("twon_Hessian.dat"));
    }
  }
}

// A structure whose own file is at fault is that structure's failure even
// when the node list cannot be read either: its failure is reported and its
// log kept, and the batch ends at the next structure that reads the list,
// with the list's own message.
TEST(AnmDriver, AnUnreadableNodeListEndsTheBatchAfterAStructuresOwnFailure) {
  std::string bad_number = ts::atom({});
  bad_number.replace(30, 8, " bad.num");
  const std::string lost =
      "Fatal: lost.pdb, record 1: reading the ATOM record: \" bad.num\" in columns 31-38 (x, "
      "F8.3) is not a number\n";
  AnmDir d;
  d.list({"lost", "good", "twon"});
  d.params("5.0", "1.0");
  d.write("PDB Nodes Atoms.inp", " CA \n");  // no ==== line
  d.write("lost.pdb", bad_number);
  d.write("good.pdb", ts::atom({}));
  d.write("twon.xyz", kTwoNodes);
  const auto r = d.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, lost + "Fatal: PDB Nodes Atoms.inp, record 2: read with layout \"(A4)\": end of file\n");
  EXPECT_TRUE(d.read("lost_Hessian.log").ends_with(lost));
  EXPECT_FALSE(d.has("good_Hessian.dat"));
  EXPECT_FALSE(d.has("good_Hessian.log"));
  EXPECT_FALSE(d.has("twon_Hessian.dat"));  // the batch ended before it
}

// The parameter files of the batch are read before its first structure: a
// faulty one stops the run before any structure is handled, whichever route
// would use it, and an earlier run's outputs of the first structure stay.
TEST(AnmDriver, AFaultyParameterFileStopsTheRunBeforeAnyStructure) {
  const std::string palette = "title\nred              1.00    0.00    0.00\n";
  auto drawing = [](const char* color, const char* fill) {
    return std::string("#\n#\n0.8\n#\n#\n0.1\n#\n#\n") + color + "\n#\n#\nred\n#\n#\nred\n#\n#\n4\n#\n#\n" +
           fill + "\n";
  };
  const struct {
    const char* file;
    std::string text;
    std::string notice;
  } cases[] = {
      {"Normal_Modes.inp", "k\n0\nm\n1\na\n1.0\nf\n10\n",
       "Error! The number of non-trivial modes in [Normal_Modes.inp], record 2, is 0: use 1 to "
       "100000\n"},
      {"Normal_Modes.inp", "k\n5\nm\n1\n",
       "Fatal: Normal_Modes.inp, record 5: read with layout \"(A)\": end of file\n"},
      {"Network_illustration.inp", drawing("blue", "1"), "Error! Unkonwn color input [Color_node]\n"},
      {"Network_illustration.inp", drawing("red", "-1"),
       "Error! The fill ratio in [Network_illustration.inp] gives q + 1 = 0: no network drawing\n"},
      {"spherical_pertubation.inp", "c\nc\n3\nc\nc\n1.0\nc\nc\n1.0\n",
       "Error! Unknown weight_mode 3 in [spherical_pertubation.inp], record 3: use 0 (none), 1 "
       "(tent) or 2 (parabola)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    AnmDir d;
    d.list({"twon", "both"});
    d.params("5.0", "1.0");
    d.node_atoms();
    d.write("twon.xyz", kTwoNodes);
    d.write("both.pdb", ts::atom({}) + ts::atom({.residue = "GLY", .number = 2, .x = 2}));
    d.write("Color Palette.dat", palette);
    d.write(c.file, c.text);
    d.write("twon_Hessian.dat", "an earlier run's\n");
    const auto r = d.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.notice);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(d.read("twon_Hessian.dat"), "an earlier run's\n");
    EXPECT_FALSE(d.has("twon_Hessian XYZ.log"));
    EXPECT_FALSE(d.has("both_Hessian.log"));
  }
}
