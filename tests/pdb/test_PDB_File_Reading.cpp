// Coordinate reading into the structure grids: index values, the overwrite
// rule, atom slots, what is not stored, the model-range check, and a
// comparison with an independent PDB reader (gemmi) on real entries.
#include <gtest/gtest.h>

#include "pdb/pdb.hpp"
#include "pdb_test_util.hpp"
#include "support/stop_check.hpp"

namespace {

using pt::atom;
using pt::backbone;

class ReadTest : public testing::Test {
 protected:
  void SetUp() override {
    dir.write("PDB Nodes Atoms.inp", pt::kCaList);
  }
  // Loads `file` as structure "1abc" (scan, allocate, read).
  pt::Loaded load(const std::string& file, const pdb::LoadOptions& options = pt::kPathwayLoad) {
    // Each call rewrites the same file and fills a new structure, so one test can load several
    // texts in turn, and messages name 1abc.pdb whatever the text came from.
    dir.write("1abc.pdb", file);
    pt::Loaded l;
    l.read("1abc", options);
    return l;
  }
  // The directory has to be declared ahead of cwd, whose initializer asks for its path. Both exist
  // by the time SetUp writes the node list.
  ts::TempDir dir;
  ts::ScopedCwd cwd{dir.path()};
};

// The name arrays hold no terminating zero, so the length is passed explicitly. Blanks are kept,
// which lets the tests check the alignment too.
std::string name4(const pdb::AtomName& n) { return std::string(n.data(), 4); }
std::string name3(const pdb::ResidueName& n) { return std::string(n.data(), 3); }

TEST_F(ReadTest, StoresFieldsAtTheirIndices) {
  // x, y, z and the temperature factor written without a decimal point take
  // 3 and 2 implied decimals.
  std::string file = atom({.name = " CA ",
                           .residue = "GLY",
                           .chain = 'B',
                           .number = -2,
                           .x = 1.5f,
                           .y = -2.25f,
                           .z = 100.125f,
                           .b = 7.5f});
  //      1-26                            27-30   x 31-38     y 39-46     z 47-54
  file += std::string("ATOM      2  N   GLY B  -2") + "    " + "   12345" + "-1234567" +
          "    -999" + "  0.50" + "  1234\n";  // occupancy 55-60, temperature factor 61-66
  const pt::Loaded l = load(file);
  // Grid indices are model, chain, residue number and atom slot. Chain B is 2, the residue number
  // -2 is used as it stands, and CA has slot 2; the N of the second record has slot 1.
  ASSERT_TRUE(l.has(1, 2, -2, 2));
  EXPECT_EQ(name4(l.atom_name(1, 2, -2, 2)), " CA ");
  EXPECT_EQ(name3(l.residue_name(1, 2, -2, 2)), "GLY");
  EXPECT_EQ(l.coord_x(1, 2, -2, 2), 1.5f);
  EXPECT_EQ(l.coord_y(1, 2, -2, 2), -2.25f);
  EXPECT_EQ(l.coord_z(1, 2, -2, 2), 100.125f);
  EXPECT_EQ(l.b_factor(1, 2, -2, 2), 7.5f);
  EXPECT_EQ(l.residue_class(1, 2, -2, 2), 1);
  ASSERT_TRUE(l.has(1, 2, -2, 1));
  // Without a point, the last three digits of a coordinate are decimals: 12345 reads as 12.345,
  // -1234567 as -1234.567 and -999 as -0.999. The temperature factor has two, so 1234 reads as
  // 12.34.
  EXPECT_EQ(l.coord_x(1, 2, -2, 1), 12.345f);
  EXPECT_EQ(l.coord_y(1, 2, -2, 1), -1234.567f);
  EXPECT_EQ(l.coord_z(1, 2, -2, 1), -0.999f);
  EXPECT_EQ(l.b_factor(1, 2, -2, 1), 12.34f);
  EXPECT_EQ(l.atoms(), 2);
  // The comparison starts at "Initializing", which leaves out the console lines printed earlier in
  // the load.
  EXPECT_EQ(l.console.substr(l.console.find("Initializing")),
            "Initializing the Array . . . . . .\n        \n 1abc  Successfully read in!\n");
}

TEST_F(ReadTest, ModelsAndAtomsAheadOfTheFirstModel) {
  const std::string file = atom({.number = 1, .x = 1}) + "MODEL        1\n" +
                           atom({.number = 2, .x = 2}) + "ENDMDL\nMODEL        2\n" +
                           atom({.number = 1, .x = 3}) + atom({.number = 2, .x = 4}) +
                           "ENDMDL\nEND\n" + atom({.number = 2, .x = 5});  // read after END too
  const pt::Loaded l = load(file);
  EXPECT_EQ(l.range.model_low, 1);
  EXPECT_EQ(l.range.model_high, 2);
  EXPECT_EQ(l.coord_x(1, 1, 1, 2), 1.0f);
  EXPECT_EQ(l.coord_x(1, 1, 2, 2), 2.0f);
  EXPECT_EQ(l.coord_x(2, 1, 1, 2), 3.0f);
  // ENDMDL and END leave the current model at 2, so the last record replaces the 4.0 of the same
  // atom there. Five records therefore leave four atoms.
  EXPECT_EQ(l.coord_x(2, 1, 2, 2), 5.0f);
  EXPECT_EQ(l.atoms(), 4);
}

// A residue keeps its first alternate location; a residue of the same
// number with another insertion code replaces the atoms it shares.
TEST_F(ReadTest, FirstAlternateAndLastInsertionAreKept) {
  std::string file = atom({.name = " CA ", .number = 7, .x = 1, .alt = 'A'}) +
                     atom({.name = " CA ", .number = 7, .x = 2, .alt = 'B'});
  // Residues 52 and 52A share residue index 52.
  file += atom({.name = " N  ", .number = 52, .x = 10}) +
          atom({.name = " CA ", .number = 52, .x = 11}) +
          atom({.name = " CA ", .number = 52, .x = 21, .icode = 'A'}) +
          atom({.name = " CB ", .number = 52, .x = 22, .icode = 'A'});
  const pt::Loaded l = load(file);
  EXPECT_EQ(l.coord_x(1, 1, 7, 2), 1.0f);
  // The N of residue 52 survives because 52A has no N to replace it. Index 52 thus mixes both
  // residues: N from 52, CA and CB from 52A. With the one CA of residue 7 that makes four atoms.
  EXPECT_EQ(l.coord_x(1, 1, 52, 1), 10.0f);
  EXPECT_EQ(l.coord_x(1, 1, 52, 2), 21.0f);
  EXPECT_EQ(l.coord_x(1, 1, 52, 5), 22.0f);
  EXPECT_EQ(l.atoms(), 4);
}

TEST_F(ReadTest, SharedSlotsOfUnlistedNamesAndHydrogens) {
  const std::string file = atom({.name = " P  ", .residue = " +A", .number = 1, .x = 1}) +
                           atom({.name = " OP1", .residue = " +A", .number = 1, .x = 2}) +
                           atom({.name = " OP2", .residue = " +A", .number = 1, .x = 3}) +
                           atom({.name = "2H6 ", .residue = " +A", .number = 1, .x = 4}) +
                           atom({.name = "1H2*", .residue = " +A", .number = 1, .x = 5}) +
                           atom({.name = " H5 ", .residue = " +A", .number = 1, .x = 6}) +
                           atom({.name = " CA ", .residue = "LEU", .number = 2, .x = 7}) +
                           atom({.name = "HB2 ", .residue = "LEU", .number = 2, .x = 8}) +
                           atom({.name = "HB3 ", .residue = "LEU", .number = 2, .x = 9}) +
                           atom({.name = " OT1", .residue = "LEU", .number = 2, .x = 10}) +
                           atom({.name = " P  ", .residue = "  U", .number = 3, .x = 11});
  {
    // With a hydrogen slot, HB2 and HB3 meet in slot 94 and the later one stays, while OT1 has
    // slot 99 to itself. Eleven records give ten atoms.
    const pt::Loaded l = load(file);
    EXPECT_EQ(l.residue_class(1, 1, 1, 40), 2);
    // OP1 and OP2 take the slots of O1P and O2P, under their own names.
    EXPECT_EQ(name4(l.atom_name(1, 1, 1, 59)), " OP1");
    EXPECT_EQ(l.coord_x(1, 1, 1, 59), 2.0f);
    EXPECT_EQ(name4(l.atom_name(1, 1, 1, 62)), " OP2");
    EXPECT_EQ(l.coord_x(1, 1, 1, 62), 3.0f);
    // OP1 and OP2 are in the atom-name table, so nothing of this nucleotide falls into the slot of
    // unlisted names.
    EXPECT_FALSE(l.has(1, 1, 1, 99));
    EXPECT_EQ(l.coord_x(1, 1, 1, 80), 4.0f);
    EXPECT_EQ(l.coord_x(1, 1, 1, 70), 5.0f);
    EXPECT_EQ(l.coord_x(1, 1, 1, 90), 6.0f);
    EXPECT_EQ(name4(l.atom_name(1, 1, 2, 94)), "HB3 ");
    EXPECT_EQ(l.coord_x(1, 1, 2, 94), 9.0f);
    EXPECT_EQ(name4(l.atom_name(1, 1, 2, 99)), " OT1");
    EXPECT_EQ(l.residue_class(1, 1, 2, 2), 1);
    EXPECT_EQ(l.residue_class(1, 1, 3, 40), 2);
    EXPECT_EQ(l.atoms(), 10);
  }
  // Without a hydrogen slot, HB2, HB3 and OT1 all go to slot 99, where OT1 is read last and stays.
  // Two of the eleven atoms are replaced, which leaves nine.
  const pt::Loaded l = load(file, pt::kAnmLoad);
  EXPECT_EQ(l.range.atom_low, 0);
  EXPECT_FALSE(l.has(1, 1, 2, 94));
  EXPECT_EQ(name4(l.atom_name(1, 1, 2, 99)), " OT1");
  // Slot 0 is inside the grid under these settings, but no atom is stored there.
  EXPECT_FALSE(l.has(1, 1, 1, 0));
  EXPECT_EQ(l.atoms(), 9);
}

// HETATM records are read for selenomethionine only; DNA residues are read
// as nucleotides.
TEST_F(ReadTest, OtherResiduesAndHetatmAreNotStored) {
  // Residues 1 and 3 bring eight backbone atoms and put residue 2 inside the residue range
  // whatever is refused there. The MSE atom from HETATM and the P of " DA" make ten; the water,
  // the ALA given as HETATM and the misaligned "DA " are left out.
  const std::string file =
      backbone("ALA", 'A', 1) + backbone("ALA", 'A', 3) +
      atom({.name = " O  ", .residue = "HOH", .number = 2}) +
      atom({.name = " CA ", .residue = "MSE", .number = 2, .record = "HETATM"}) +
      atom({.name = " CA ", .residue = "ALA", .number = 2, .record = "HETATM"}) +
      atom({.name = " P  ", .residue = " DA", .number = 2}) +
      atom({.name = " P  ", .residue = "DA ", .number = 2});
  const pt::Loaded l = load(file);
  EXPECT_EQ(l.atoms(), 10);
  EXPECT_EQ(name3(l.residue_name(1, 1, 2, 2)), "MSE");
  EXPECT_EQ(l.residue_class(1, 1, 2, 2), 1);
  EXPECT_EQ(name3(l.residue_name(1, 1, 2, 40)), " DA");
  EXPECT_EQ(l.residue_class(1, 1, 2, 40), 2);
  // Slots 2 and 40 hold the two accepted atoms of residue 2. An atom in another slot would mean
  // that a refused record got in.
  for (int32_t a = 1; a <= 100; ++a) {
    if (a == 2 || a == 40) continue;
    EXPECT_FALSE(l.has(1, 1, 2, a)) << "slot " << a;
  }
}

TEST_F(ReadTest, DroppedFieldsAreNotConverted) {
  std::string line = atom({.number = 3, .x = 1.25f});
  // String offsets count from 0, so offset 6 is column 7. The replacements keep the field widths,
  // because a shift would move the coordinates out of their columns.
  line.replace(6, 5, "A0B1C");                     // hybrid-36 serial, columns 7-11
  line.replace(54, 6, "  ?.??");                   // occupancy, columns 55-60
  // The first 66 characters end with the temperature factor; six blanks then bring the identifier
  // to column 73.
  line = line.substr(0, 66) + "      1HPV 158\n";  // identifier, columns 73-80
  const pt::Loaded l = load(line);
  EXPECT_EQ(l.coord_x(1, 1, 3, 2), 1.25f);
}

TEST_F(ReadTest, ModelOutsideScannedRangeIsFatal) {
  // Atoms ahead of the first MODEL record belong to model 1, which the MODEL
  // numbers 2 and 3 do not cover.
  dir.write("1abc.pdb", atom({.number = 1}) + "MODEL        2\n" + atom({.number = 1}) +
                            "ENDMDL\nMODEL        3\n" + atom({.number = 1}) + "ENDMDL\n");
  // The load turns a library error into a program stop, so the test looks for a stop and its
  // message instead of catching an exception.
  EXPECT_TRUE(ts::stops(
      [] {
        pt::Loaded l;
        l.read("1abc", pt::kPathwayLoad);
      },
      1, "^Fatal: " + pt::lit("1abc.pdb, record 1: ") + ".*model 1 lies outside the scanned model range 2 to 3"));
}

// The scan sets the grid's ranges and the read fills them, so both must see the same text. Here
// the scan saw chain A, residue 1; the four records of that residue pass, and record 5, the first
// of chain B, falls outside.
TEST_F(ReadTest, TextOtherThanTheScannedOneIsFatal) {
  const std::string scanned = backbone("ALA", 'A', 1);
  const std::string other = backbone("ALA", 'A', 1) + backbone("ALA", 'B', 2);
  EXPECT_TRUE(ts::stops(
      [&] {
        // The scan and the read are called directly here, without Loaded::read, so as_run is
        // needed to turn their error into the stop that the check expects.
        pt::as_run(pt::kPathwayLoad, [&] {
          const names::Identifier id("1abc");
          pt::Loaded l;
          pdb::scanpdb(pdb::StructureText(pdb::Source::memory(id, scanned)), pt::kPathwayLoad, l);
          pdb::readpdb(pdb::StructureText(pdb::Source::memory(id, other)), pt::kPathwayLoad, l);
        });
      },
      1, "^Fatal: " + pt::lit("1abc.pdb, record 5: ") + ".*outside the scanned range"));
}

// gemmi's view of the heavy atoms of the ATOM records of vocabulary residues:
// model, chain, residue number, atom name (4 columns), x, y, z, B.
struct PeerAtom {
  int32_t model = 0, residue = 0;
  std::string chain, name;
  float x = 0, y = 0, z = 0, b = 0;
};

// Has gemmi print one line per atom and reads the lines back. The script pads names shorter than
// four characters to PDB columns, CA to " CA ", so they can be looked up in the atom-name table.
// The quotes keep those blanks when the line is read as a list, and repr prints enough digits for
// an exact comparison.
std::vector<PeerAtom> gemmi_atoms(const std::string& python, const std::string& dir,
                                  const std::string& file) {
  const std::string script =
      "import gemmi, sys\n"
      "aa = set('ALA ARG ASN ASP ASX CYS GLN GLU GLX GLY HIS ILE LEU LYS MET PHE PRO SER THR "
      "TRP TYR VAL'.split())\n"
      "st = gemmi.read_structure(sys.argv[1])\n"
      "for m in st:\n"
      "  for c in m:\n"
      "    for r in c:\n"
      "      if r.het_flag != 'A' or r.name not in aa: continue\n"
      "      for a in r:\n"
      "        if a.element.name == 'H': continue\n"
      "        n = a.name if len(a.name) == 4 else ' ' + a.name.ljust(3)\n"
      "        print(m.name, \"'%s'\" % c.name, r.seqid.num, \"'%s'\" % n, repr(a.pos.x), "
      "repr(a.pos.y), repr(a.pos.z), repr(a.b_iso))\n";
  ts::write_file(dir + "/peer.py", script);
  const ts::RunResult run = ts::shell_in(dir, python + " peer.py " + file + " > peer.txt");
  // A failed run is reported but does not end the function; the caller then compares whatever
  // atoms were read.
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<PeerAtom> atoms;
  rec::InFile in(dir + "/peer.txt");
  for (;;) {
    PeerAtom a;
    // Any status but ok ends the loop, a malformed line as well as the end of the file. A list cut
    // short this way shows up in the caller's count of compared atoms.
    if (in.try_list({a.model, rec::Target(a.chain, 1), a.residue, rec::Target(a.name, 4), a.x, a.y,
                     a.z, a.b}) != rec::Status::ok) {
      break;
    }
    atoms.push_back(a);
  }
  return atoms;
}

TEST_F(ReadTest, AgreesWithGemmiOnRealEntries) {
  const std::string python = ts::python_with("gemmi");
  // The comparison needs a Python that can import gemmi; without one the test is skipped, not
  // failed.
  if (python.empty()) GTEST_SKIP() << "gemmi is not installed for any python3";
  const struct {
    const char* data;
    const char* id;
    int32_t models;
    std::size_t heavy;
  } entries[] = {{"pdb1ubi.pdb", "1ubi", 1, 602}, {"pdb2k39_truncated.pdb", "2k39", 3, 234}};
  for (const auto& e : entries) {
    SCOPED_TRACE(e.id);
    // The entry is stored under its identifier, since that is the name the load looks for.
    ts::copy_file(ts::data(e.data), dir.file(std::string(e.id) + ".pdb"));
    pt::Loaded l;
    l.read(e.id, pt::kPathwayLoad);
    EXPECT_EQ(l.range.model_high - l.range.model_low + 1, e.models);
    const std::vector<PeerAtom> peer = gemmi_atoms(python, dir.path(), std::string(e.id) + ".pdb");
    std::size_t compared = 0;
    for (const PeerAtom& a : peer) {
      pdb::AtomName n;
      std::copy_n(a.name.begin(), 4, n.begin());
      const int32_t slot = pdb::aaa(n, pt::kPathwayLoad.hydrogens);
      // The listed heavy atoms end at slot 68, " O6 ", and the hydrogens begin at 69. The shared
      // slots 94 and 99 lie above too; an atom there may have been replaced by another, so it
      // cannot be compared one to one.
      if (slot >= 69) continue;  // hydrogen and shared slots
      const int32_t chain = pdb::chainindex(a.chain[0]);
      // This assertion ends the test before the grids are indexed with an element that may lie
      // outside them.
      ASSERT_TRUE(l.has(a.model, chain, a.residue, slot)) << a.name << " " << a.residue;
      EXPECT_EQ(name4(l.atom_name(a.model, chain, a.residue, slot)), a.name);
      EXPECT_EQ(l.coord_x(a.model, chain, a.residue, slot), a.x);
      EXPECT_EQ(l.coord_y(a.model, chain, a.residue, slot), a.y);
      EXPECT_EQ(l.coord_z(a.model, chain, a.residue, slot), a.z);
      EXPECT_EQ(l.b_factor(a.model, chain, a.residue, slot), a.b);
      ++compared;
    }
    // The fixed number keeps an empty or shortened peer list from passing as agreement.
    EXPECT_EQ(compared, e.heavy);
    // Every stored element with a listed name is one of gemmi's atoms.
    int64_t listed = 0;
    // The loop above shows that gemmi's atoms are in the structure; this count covers the other
    // direction, since an extra stored atom would make it larger. The grids run in parallel, so i
    // is the same element in both, and elements with residue class 0 hold no atom.
    for (std::size_t i = 0; i < l.residue_class.size(); ++i) {
      const int32_t slot = pdb::aaa(l.atom_name.data()[i], pt::kPathwayLoad.hydrogens);
      if (l.residue_class.data()[i] > 0 && slot < 69) ++listed;
    }
    EXPECT_EQ(static_cast<std::size_t>(listed), compared);
  }
}

}  // namespace

// The atoms that a later record replaces and a chain order other than the
// node order are told on the error stream, one line per kind; the console
// stays as it was.
TEST_F(ReadTest, WarnsOfReplacedAtomsAndChainOrderOnTheErrorStream) {
  const std::string w = "Warning! [1abc.pdb]: ";
  // Residue 52A repeats the four backbone names of residue 52, so four atoms are replaced, the
  // first being N. Residues 51 and 53 share no number with it and add nothing to the count.
  std::string inserted = backbone("ALA", 'A', 51) + backbone("GLY", 'A', 52);
  for (const char* name : {" N  ", " CA ", " C  ", " O  "})
    inserted += atom({.name = name, .residue = "SER", .number = 52, .icode = 'A'});
  inserted += backbone("ALA", 'A', 53);
  const std::string alternates = atom({.name = " CA ", .number = 7, .alt = 'A'}) +
                                 atom({.name = " CB ", .number = 7, .alt = 'A'}) +
                                 atom({.name = " CA ", .number = 7, .alt = 'B'}) +
                                 atom({.name = " CB ", .number = 7, .alt = 'B'});
  // The CA of 7B replaces the CA kept from location A, which counts as one replacement. The two
  // atoms of location B are counted as dropped, not as replaced, so each kind gets its own line.
  const std::string both = alternates + atom({.name = " CA ", .number = 7, .icode = 'B'});
  // OP1 and OP2 have slots of their own and cause no warning. HB2 and HB3 collide under both
  // settings, in slot 94 or in slot 99, so the same text is expected for each.
  const std::string shared_slots = atom({.name = " OP1", .residue = "  A"}) +
                                   atom({.name = " OP2", .residue = "  A"}) +
                                   atom({.name = "HB2 ", .number = 2}) +
                                   atom({.name = "HB3 ", .number = 2});
  const struct {
    const char* what;
    std::string file;
    std::string errors;
  } cases[] = {
      {"insertion code", inserted,
       w + "4 atoms replaced by an atom of the same name in a residue of the same number with "
           "another insertion code (column 27), first at model 1, chain A, residue 52A, atom "
           "\" N  \"; such residues share one residue number in the structure.\n"},
      {"alternate locations", alternates,
       w + "1 residues have alternate locations (column 17); each keeps one (A in 1); 2 atoms "
           "of other alternate locations dropped, first at model 1, chain A, residue 7, atom "
           "\" CA \".\n"},
      {"both kinds, one line each", both,
       w + "1 atoms replaced by an atom of the same name in a residue of the same number with "
           "another insertion code (column 27), first at model 1, chain A, residue 7B, atom "
           "\" CA \"; such residues share one residue number in the structure.\n" +
           w + "1 residues have alternate locations (column 17); each keeps one (A in 1); 2 atoms "
           "of other alternate locations dropped, first at model 1, chain A, residue 7, atom "
           "\" CA \".\n"},
      {"repeated record", atom({.number = 3}) + atom({.number = 4}) + atom({.number = 3}),
       w + "1 atoms replaced by a later record of the same model, chain, residue number and "
           "atom name, first at model 1, chain A, residue 3, atom \" CA \"; only the record "
           "read last is kept.\n"},
      {"the same atom in two models", "MODEL        1\n" + atom({}) + "ENDMDL\nMODEL        2\n" +
                                          atom({}) + "ENDMDL\n",
       ""},
      {"names sharing the slots of unlisted names", shared_slots,
       w + "1 atoms replaced by an atom of another name outside the atom-name table in the same "
           "residue (such names share one slot), first at model 1, chain A, residue 2, atom "
           "\"HB3 \"; only the atom read last is kept.\n"},
      {"chains out of order", backbone("ALA", 'C', 1) + backbone("ALA", 'A', 2) +
                                  backbone("ALA", 'B', 3) + backbone("ALA", 'A', 4),
       w + "the chains come in the file as C A B; nodes are numbered by chain (A B C), then "
           "residue number, not in file order.\n"},
      {"a blank chain counts as A", backbone("ALA", ' ', 1) + backbone("ALA", 'B', 2), ""},
      {"a lower-case chain after the capitals", backbone("ALA", 'b', 1) + backbone("ALA", 'A', 2),
       w + "the chains come in the file as b A; nodes are numbered by chain (A b), then residue "
           "number, not in file order.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The warnings must not depend on the load settings: pathway's and anm_hessian's give the same
    // text, although their slot ranges and hydrogen slots differ.
    for (const pdb::LoadOptions& options : {pt::kPathwayLoad, pt::kAnmLoad}) {
      testing::internal::CaptureStderr();
      const pt::Loaded l = load(c.file, options);
      // The whole error stream is compared, so an empty expected text means that no warning at all
      // may appear, and the order of the lines counts too.
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors);
      EXPECT_TRUE(l.console.ends_with(" 1abc  Successfully read in!\n")) << l.console;
      EXPECT_EQ(l.console.find("Warning"), std::string::npos);
    }
  }
}

TEST_F(ReadTest, WarnsOfAlternatesAndChainOrderOfRealEntries) {
  // 1EJG: alternate locations A and B in 17 residues; A is kept, and the 194
  // atoms of B dropped, as ProDy keeps 637 of its 831 atoms by default (its
  // hydrogens outside the atom-name table share one slot); 1TII: chains in
  // the file as D E F G H A C, numbered as A C D E F G H.
  const struct {
    const char* data;
    std::string errors;
  } entries[] = {
      {"pdb1ejg.pdb",
       "Warning! [1abc.pdb]: 261 atoms replaced by an atom of another name outside the atom-name "
       "table in the same residue (such names share one slot), first at model 1, chain A, residue "
       "1, atom \" HB \"; only the atom read last is kept.\n"
       "Warning! [1abc.pdb]: 17 residues have alternate locations (column 17); each keeps one (A "
       "in 17); 194 atoms of other alternate locations dropped, first at model 1, chain A, residue "
       "1, atom \" N  \".\n"},
      {"pdb1tii_ca.pdb",
       "Warning! [1abc.pdb]: the chains come in the file as D E F G H A C; nodes are numbered by "
       "chain (A C D E F G H), then residue number, not in file order.\n"},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.data);
    testing::internal::CaptureStderr();
    // The entry's text is loaded as 1abc, which is why the expected warnings name 1abc.pdb. These
    // settings have no hydrogen slot, so unlisted hydrogens share slot 99 with the other unlisted
    // names.
    const pt::Loaded l = load(ts::read_file(ts::data(e.data)), pt::kAnmLoad);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), e.errors);
  }
}
