// Structure records written: ATOM, HETATM, TER, MODEL and ENDMDL records
// against exact lines, an atom record with new coordinates, and the written
// records read back by the structure library's reader and by gemmi.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdb/PDB_File_Writing.hpp"
#include "pdb_test_util.hpp"

namespace {

// The record as a string of its own, line feed included.
std::string atom_line(const pdb::AtomLine& a) {
  std::string out;
  pdb::append_atom(out, a);
  return out;
}

// The plain atom the cases start from. A case changes only the fields it is about; those not set
// here keep their defaults, which give an ATOM record with occupancy 1.00 and blank alternate
// location and insertion code.
pdb::AtomLine ca(double x, double y, double z) {
  pdb::AtomLine a;
  a.serial = 1;
  a.name = " CA ";
  a.residue_name = "ALA";
  a.chain = 'A';
  a.residue = 1;
  a.x = x;
  a.y = y;
  a.z = z;
  a.b_factor = 13.5;
  a.element = " C";
  return a;
}

TEST(AtomRecords, EveryFieldInItsColumns) {
  struct Case {
    const char* what;
    pdb::AtomLine atom;
    const char* line;
  };
  std::vector<Case> cases;
  cases.push_back({"a normal atom", ca(11.104, -6.134, 2.0),
                   "ATOM      1  CA  ALA A   1      11.104  -6.134   2.000  1.00 13.50           C\n"});
  {
    // -999.999 takes all 8 columns of its field, and 123.4567 is rounded to 123.457. The
    // four-character name begins one column further left than " CA " does, and the alternate
    // location follows it directly.
    pdb::AtomLine a = ca(-999.999, 123.4567, 5.0);
    a.serial = 42;
    a.name = "HD21";
    a.alternate = 'B';
    a.residue_name = "ASN";
    a.chain = 'B';
    a.residue = -12;
    a.insertion = 'A';
    a.occupancy = 0.5;
    a.b_factor = 99.99;
    a.segment = "0002";
    a.element = " H";
    cases.push_back({"a 4-character name, alternate location, insertion code, segment", a,
                     "ATOM     42 HD21BASN B -12A   -999.999 123.457   5.000  0.50 99.99      0002 H\n"});
  }
  {
    // The two-letter element shifts the name: "FE  " begins in the first name column, while
    // one-letter elements leave that column blank.
    pdb::AtomLine a = ca(0.5, 1.25, -3.0);
    a.kind = pdb::AtomLine::Kind::hetatm;
    a.serial = 9999;
    a.name = "FE  ";
    a.residue_name = "HEM";
    a.chain = 'C';
    a.residue = 154;
    a.b_factor = 0.0;
    a.element = "FE";
    cases.push_back({"HETATM with a 2-letter element", a,
                     "HETATM 9999 FE   HEM C 154       0.500   1.250  -3.000  1.00  0.00          FE\n"});
  }
  {
    // Wrapping is up to the caller, before the record is laid out: 123456 becomes 23456 and 10012
    // becomes 12, the digits their columns can hold.
    pdb::AtomLine a = ca(1.0, 2.0, 3.0);
    a.serial = pdb::wrapped_serial(123456);
    a.residue = pdb::wrapped_residue(10012);
    cases.push_back({"serial and residue number wrapped to their columns", a,
                     "ATOM  23456  CA  ALA A  12       1.000   2.000   3.000  1.00 13.50           C\n"});
  }
  {
    // Without wrapping, a number too wide turns its whole field into asterisks, so the columns
    // behind it stay in place. 10000.000 and -1000.000 both need 9 characters where 8 are
    // available.
    pdb::AtomLine a = ca(10000.0, 2.0, -1000.0);
    a.serial = 100000;
    a.residue = 10000;
    cases.push_back({"numbers beyond their columns", a,
                     "ATOM  *****  CA  ALA A****    ********   2.000********  1.00 13.50           C\n"});
  }
  {
    // A text shorter than its field is moved to the right: "CA" is laid out as "  CA", not as " CA
    // ". Callers who want the usual alignment must pass all four characters.
    pdb::AtomLine a = ca(1.0, 2.0, 3.0);
    a.name = "CA";
    a.residue_name = "U";
    a.element = "";
    cases.push_back({"short texts right-aligned, no element", a,
                     "ATOM      1   CA   U A   1       1.000   2.000   3.000  1.00 13.50            \n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(atom_line(c.atom), c.line);
    // Laid out in place: the same text, and its end returned.
    char buf[pdb::kAtomRoom];
    // The returned end is what bounds the text; the string is built from both pointers and does
    // not rely on a terminating zero. The cast gives both arguments the same type, as the
    // constructor from a range needs.
    const char* end = pdb::put_atom(buf, c.atom);
    EXPECT_EQ(std::string(static_cast<const char*>(buf), end), c.line);
  }
}

TEST(AtomRecords, TerModelAndEndmdl) {
  pdb::AtomLine last;
  last.serial = 27;
  last.residue_name = "  U";
  last.chain = 'D';
  last.residue = 2;
  // A TER record holds no atom name, alternate location, insertion code,
  // coordinates or factors.
  last.name = "NOTW";
  last.alternate = 'B';
  last.insertion = 'C';
  last.x = 1.0;
  std::string text;
  // The TER record takes the serial number as it is given, 27, without adding one; a caller who
  // wants the next number has to set it.
  pdb::append_ter(text, last);
  // The model number is right-aligned in 4 columns, so 101 gets a leading blank and 10000 becomes
  // asterisks.
  pdb::append_model(text, 101);
  pdb::append_model(text, 10000);
  pdb::append_endmdl(text);
  EXPECT_EQ(text,
            "TER      27        U D   2\n"
            "MODEL      101\n"
            "MODEL     ****\n"
            "ENDMDL\n");
}

// Replaces columns 31 to 54 and leaves the rest as it was. A record that ends earlier is filled
// with blanks up to column 30: the 15 characters of the third case get 15 blanks. The input has no
// line feed and the output gets one.
TEST(AtomRecords, ARecordWithNewCoordinatesKeepsEveryOtherColumn) {
  const struct {
    const char* what;
    const char* record;
    double x, y, z;
    // The expected return value: false when a coordinate does not fit its 8 columns. The record is
    // appended even then, with asterisks in that field, so a caller must check the result.
    // 999.9996 still fits, as 1000.000.
    bool fits;
    std::string line;
  } cases[] = {
      {"a whole record, charge and trailing blanks kept",
       "ATOM      1  N   MET A   1      27.340  24.430   2.614  1.00  9.67      SEG1 N1+  ",
       1.0, -2.5, 999.9996, true,
       "ATOM      1  N   MET A   1       1.000  -2.5001000.000  1.00  9.67      SEG1 N1+  \n"},
      {"a record ending in the coordinates", "HETATM    2 ZN   ZN  B   7      26.266  25.413",
       -0.25, 0.0, 12.0, true,
       "HETATM    2 ZN   ZN  B   7      -0.250   0.000  12.000\n"},
      {"a record ending before them", "ATOM      3  CA", 1.5, 2.5, 3.5, true,
       "ATOM      3  CA" + std::string(15, ' ') + "   1.500   2.500   3.500\n"},
      {"a coordinate beyond its columns",
       "ATOM      4  CA  GLY A   2       1.000   2.000   3.000  1.00  0.00", 1.0, -1000.0, 3.0,
       false, "ATOM      4  CA  GLY A   2       1.000********   3.000  1.00  0.00\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Text already in the string shows that the function appends and does not overwrite.
    std::string out = "before\n";
    EXPECT_EQ(pdb::append_with_coordinates(out, c.record, c.x, c.y, c.z), c.fits);
    EXPECT_EQ(out, std::string("before\n") + c.line);
  }
  EXPECT_TRUE(pdb::is_atom_record("ATOM      1"));
  EXPECT_TRUE(pdb::is_atom_record("HETATM    1"));
  // ANISOU records also belong to atoms but have no coordinates in these columns, so they must not
  // be taken for atom records. "HETAT" is shorter than the six-column record name.
  EXPECT_FALSE(pdb::is_atom_record("ANISOU    1"));
  EXPECT_FALSE(pdb::is_atom_record("HETAT"));
}

// A small structure written record by record: two models, each with a
// protein chain, a nucleotide with 4-character hydrogen names, a HETATM
// record and a TER record.
struct Written {
  std::vector<pdb::AtomLine> atoms;  // the ATOM records, then the HETATM records
  std::vector<int32_t> models;       // the model of each
  // Splits `atoms` and `models`: entries below this index are ATOM records, those from it on are
  // HETATM records.
  std::size_t atom_records = 0;
  std::string text;
};

// Builds the text together with the values it was made from, so that a reader's result can be
// checked field by field. The sites cover a negative residue number, the largest one that fits its
// 4 columns, and atoms with an alternate location and an insertion code.
Written written_structure() {
  Written w;
  const struct {
    const char* name;
    const char* residue_name;
    char chain;
    int32_t residue;
    const char* element;
    char alternate = ' ', insertion = ' ';
  } sites[] = {{" N  ", "MET", 'A', -3, " N"},
               {" CA ", "MET", 'A', -3, " C"},
               {" CA ", "GLY", 'A', 9999, " C", 'B', 'C'},
               {" P  ", "  A", 'C', 12, " P"},
               {"1H2*", "  A", 'C', 12, " H"},
               {"2HO*", "  A", 'C', 12, " H"},
               {" O3P", " +U", 'Z', 7, " O"}};
  std::vector<pdb::AtomLine> hetatms;
  // Runs on through both models: ATOM records 1 to 7 and HETATM 8 in the first, 9 to 15 and 16 in
  // the second. No serial number is used twice, except that TER repeats that of the last ATOM
  // record.
  int64_t serial = 0;
  for (int32_t model = 1; model <= 2; ++model) {
    pdb::append_model(w.text, model);
    int32_t k = 0;
    for (const auto& s : sites) {
      ++k;
      pdb::AtomLine a;
      a.serial = ++serial;
      a.name = s.name;
      a.residue_name = s.residue_name;
      a.chain = s.chain;
      a.residue = s.residue;
      a.alternate = s.alternate;
      a.insertion = s.insertion;
      // Values of 3 decimals that are binary fractions: each reads back as
      // the 4-byte real of its value.
      a.x = -123.5 + 10.125 * k;
      // The factor `model` makes y differ between the models, so an atom stored under the wrong
      // model is noticed. With k = 1, y is 0.125 in model 1 and 0.25 in model 2.
      a.y = 0.125 * k * model;
      a.z = 9999.875 - k;
      a.occupancy = 0.25 * k;
      // Runs from -3.75 for k = 1 through 0 for k = 4 to 3.75 for k = 7, so negative values are
      // covered too.
      a.b_factor = 1.25 * k - 5.0;
      a.segment = model == 1 ? "0001" : "0002";
      a.element = s.element;
      pdb::append_atom(w.text, a);
      w.atoms.push_back(a);
      w.models.push_back(model);
    }
    // Copies the last ATOM record, with its chain, residue number and position, and changes what
    // makes it water. It is kept apart in `hetatms`, so `w.atoms.back()` is still the ATOM record
    // when TER is written.
    pdb::AtomLine het = w.atoms.back();
    het.kind = pdb::AtomLine::Kind::hetatm;
    het.serial = ++serial;
    het.name = " O  ";
    het.residue_name = "HOH";
    pdb::append_atom(w.text, het);
    hetatms.push_back(het);
    pdb::append_ter(w.text, w.atoms.back());
    pdb::append_endmdl(w.text);
  }
  // Must be taken before the HETATM records are joined on: 14 at this point, 16 entries
  // afterwards.
  w.atom_records = w.atoms.size();
  w.atoms.insert(w.atoms.end(), hetatms.begin(), hetatms.end());
  // One HETATM record was written in each model, in this order.
  w.models.insert(w.models.end(), {1, 2});
  return w;
}

// Slots from 1 with a hydrogen slot of their own, as pathway loads.
constexpr pdb::LoadOptions kLoad{1, pdb::HydrogenSlot::own, pdb::SequenceFile::none,
                                 pdb::Headers::skip, nullptr};

class WrittenStructure : public testing::Test {
 protected:
  void SetUp() override { dir.write("PDB Nodes Atoms.inp", pt::kCaList); }
  ts::TempDir dir;
  ts::ScopedCwd cwd{dir.path()};
};

TEST_F(WrittenStructure, ReadsBackAsWritten) {
  Written w = written_structure();
  // Drops the HETATM entries from the expected atoms, because the read leaves those water records
  // out.
  w.atoms.resize(w.atom_records);
  w.models.resize(w.atom_records);
  // One more atom: a record of another file, moved.
  const std::string moved_from =
      "ATOM     99  CB  GLY A9999       1.000   2.000   3.000  1.00 42.00      0001 C";
  // The values expected for the moved atom. It joins residue 9999 of chain A, which already has a
  // CA, and takes a slot of its own there.
  pdb::AtomLine cb;
  cb.name = " CB ";
  cb.residue_name = "GLY";
  cb.chain = 'A';
  cb.residue = 9999;
  cb.x = 4.5;
  cb.y = -5.25;
  cb.z = 6.125;
  cb.b_factor = 42.0;
  ASSERT_TRUE(pdb::append_with_coordinates(w.text, moved_from, cb.x, cb.y, cb.z));
  w.atoms.push_back(cb);
  // The record stands after the last ENDMDL, and the reader still counts it to model 2.
  w.models.push_back(2);
  dir.write("wrtn.pdb", w.text);
  pt::Loaded l;
  l.read("wrtn", kLoad);
  ASSERT_EQ(l.range.model_low, 1);
  ASSERT_EQ(l.range.model_high, 2);
  for (std::size_t k = 0; k < w.atoms.size(); ++k) {
    const pdb::AtomLine& a = w.atoms[k];
    SCOPED_TRACE(testing::Message() << "atom " << k + 1 << " [" << a.name << "]");
    pdb::AtomName name;
    // Copies exactly 4 and, below, 3 characters, so the names in the expected atoms must be given
    // at full width.
    std::copy_n(a.name.begin(), 4, name.begin());
    pdb::ResidueName residue;
    std::copy_n(a.residue_name.begin(), 3, residue.begin());
    // The grids are addressed by numbers: chainindex turns the chain letter into one, and aaa
    // turns the atom name into a slot. The hydrogen setting must be the one used for the read, or
    // the slots of hydrogens would not agree.
    const int32_t m = w.models[k], c = pdb::chainindex(a.chain);
    const int32_t s = pdb::aaa(name, kLoad.hydrogens);
    const auto r = static_cast<int32_t>(a.residue);
    // Stops before the grids are read at a site that holds no atom.
    ASSERT_TRUE(l.has(m, c, r, s));
    EXPECT_EQ(l.atom_name(m, c, r, s), name);
    EXPECT_EQ(l.residue_name(m, c, r, s), residue);
    EXPECT_EQ(l.coord_x(m, c, r, s), static_cast<float>(a.x));
    EXPECT_EQ(l.coord_y(m, c, r, s), static_cast<float>(a.y));
    EXPECT_EQ(l.coord_z(m, c, r, s), static_cast<float>(a.z));
    EXPECT_EQ(l.b_factor(m, c, r, s), static_cast<float>(a.b_factor));
  }
  // 14 written ATOM records and the moved one make 15. An equal count shows that no atom was added
  // and that no two fell into the same cell.
  EXPECT_EQ(l.atoms(), static_cast<int64_t>(w.atoms.size()));
  // The HETATM records are told from ATOM records and left out.
  ASSERT_EQ(l.skipped.size(), 1u);
  // The size was asserted first, so the index is valid. Both waters are gathered in one entry
  // under their residue name.
  EXPECT_EQ(std::string(l.skipped[0].residue.data(), 3), "HOH");
  EXPECT_EQ(l.skipped[0].residues, 2);  // one in each model
}

// gemmi reads the columns the structure library does not: serial, alternate
// location, insertion code, occupancy, segment, element and record kind.
TEST_F(WrittenStructure, GemmiReadsEveryField) {
  const std::string python = ts::python_with("gemmi");
  // The comparison needs a Python with gemmi; without one the test is skipped instead of failing.
  if (python.empty()) GTEST_SKIP() << "gemmi is not installed for any python3";
  const Written w = written_structure();
  dir.write("wrtn.pdb", w.text);
  // Prints one line per atom, with blanks made visible by `repr`. gemmi gives a zero character for
  // no alternate location, which is turned into a blank to match the field in `AtomLine`.
  dir.write("peer.py",
            "import gemmi, sys\n"
            "st = gemmi.read_structure(sys.argv[1])\n"
            "for m in st:\n"
            "  for c in m:\n"
            "    for r in c:\n"
            "      for a in r:\n"
            "        print(m.name, a.serial, repr(a.altloc if a.altloc != '\\0' else ' '),\n"
            "              repr(r.seqid.icode), '%.2f' % a.occ, repr(r.segment),\n"
            "              repr(a.element.name), r.het_flag)\n");
  const ts::RunResult run = ts::shell_in(dir.path(), python + " peer.py wrtn.pdb");
  ASSERT_EQ(run.status, 0) << run.err;
  std::string expected;
  for (std::size_t k = 0; k < w.atoms.size(); ++k) {
    const pdb::AtomLine& a = w.atoms[k];
    // gemmi prints element names without padding and with a small second letter: " C" becomes "C",
    // and a two-letter name such as "FE" would become "Fe".
    std::string element(rec::trim(a.element.substr(a.element[0] == ' ' ? 1 : 0)));
    if (element.size() == 2) element[1] = static_cast<char>(element[1] - 'A' + 'a');
    expected += rec::join({rec::int_text(w.models[k]), " ", rec::int_text(a.serial), " '",
                           std::string_view(&a.alternate, 1), "' '",
                           std::string_view(&a.insertion, 1), "' ",
                           rec::format(rec::layout("(F4.2)"), {a.occupancy}), " '",
                           a.segment, "' '", element, "' ", k < w.atom_records ? "A" : "H",
                           "\n"});
  }
  // gemmi lists the atoms by chain and residue, not in file order.
  EXPECT_EQ(run.out.size(), expected.size());
  for (const std::string& line : ts::lines_of(expected))
    EXPECT_NE(run.out.find(line + "\n"), std::string::npos) << line << "\n" << run.out;
}

// --- mmCIF ----------------------------------------------------------------

TEST(CifAtoms, TheColumnsOfAPdbRecordAndWhatPassesThem) {
  // One column holds the chain, so the empty name and a single character fit, and two characters
  // do not.
  EXPECT_TRUE(pdb::pdb_chain_fits(""));
  EXPECT_TRUE(pdb::pdb_chain_fits("A"));
  EXPECT_FALSE(pdb::pdb_chain_fits("L5"));
  // The limits follow from the column widths: -999 to 9999 in the 4 columns of a residue number, 0
  // to 99999 in the 5 of a serial number. Negative numbers pass as residue numbers only, so -999
  // and -1 fit one field and not the other.
  const struct {
    int64_t number;
    bool residue, serial;
  } cases[] = {{-1000, false, false}, {-999, true, false}, {-1, true, false}, {0, true, true},
               {9999, true, true},    {10000, false, true}, {99999, false, true},
               {100000, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(pdb::pdb_residue_fits(c.number), c.residue);
    EXPECT_EQ(pdb::pdb_serial_fits(c.number), c.serial);
  }
}

// An empty text becomes the placeholder ".", so a real "." or "?" has to be quoted. An apostrophe
// inside calls for double quotes. Leading characters with a meaning of their own and the reserved
// words are quoted, in whatever case: "Data_1" is, while "dat" is only a plain value.
TEST(CifAtoms, TextsAreQuotedWhereAPlainValueWouldReadOtherwise) {
  const struct {
    const char* text;
    const char* value;
  } cases[] = {{"CA", "CA"},           {"L50", "L50"},        {"a", "a"},
               {"", "."},              {".", "'.'"},           {"?", "'?'"},
               {"O5'", "\"O5'\""},     {"a b", "'a b'"},       {"_x", "'_x'"},
               {"#1", "'#1'"},         {";1", "';1'"},         {"[1", "'[1"
                                                                        "'"},
               {"$1", "'$1'"},         {"Data_1", "'Data_1'"}, {"loop_", "'loop_'"},
               {"stop_x", "'stop_x'"}, {"x.y", "x.y"},         {"dat", "dat"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pdb::cif_text(c.text), c.value);
  }
}

// Two models of two atoms, in two calls: the document of the first model
// and the rows of the second continue one loop.
std::vector<pdb::CifAtom> cif_model(int64_t model) {
  std::vector<pdb::CifAtom> atoms(2);
  // 100002 in model 1 and 100004 in model 2, both beyond the 5 serial columns of a PDB record. The
  // chain name, residue number and y of this atom are too wide for their PDB columns as well.
  atoms[0].serial = 100000 + 2 * model;
  atoms[0].name = " O5'";
  atoms[0].residue_name = " DA";
  atoms[0].chain = "L50";
  atoms[0].residue = 10000;
  // Rounds to zero at three decimals and must be written as 0.000, without a minus sign.
  atoms[0].x = -0.0004;
  atoms[0].y = 12345.625;
  atoms[0].z = -1.5;
  atoms[0].element = " O";
  atoms[0].model = model;
  // The second atom leaves chain and element at their defaults, which come out as A and as "?" for
  // an element that is not known.
  atoms[1].kind = pdb::AtomLine::Kind::hetatm;
  atoms[1].serial = 7;
  atoms[1].name = "SE  ";
  atoms[1].alternate = 'B';
  atoms[1].residue_name = "MSE";
  atoms[1].residue = -1000;
  atoms[1].insertion = 'A';
  atoms[1].x = 1.0;
  atoms[1].occupancy = 0.5;
  // Lies exactly between two values of two decimals and is written as 99.12, the even one.
  atoms[1].b_factor = 99.125;
  atoms[1].model = model;
  return atoms;
}

TEST(CifAtoms, OneBlockOneLoopEveryFieldWhole) {
  std::string text;
  pdb::append_cif_atoms(text, "pdb_00001abc", cif_model(1));
  // The empty block name means rows only. The first call must have a name, as it writes the data
  // block, the entry and the loop heading; repeating these would start a second loop.
  // append_cif_end closes the loop once, after the last model.
  pdb::append_cif_atoms(text, "", cif_model(2));
  pdb::append_cif_end(text);
  EXPECT_EQ(text,
            "data_pdb_00001abc\n"
            "_entry.id pdb_00001abc\n"
            "\n"
            "loop_\n"
            "_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n"
            "_atom_site.label_atom_id\n_atom_site.label_alt_id\n_atom_site.label_comp_id\n"
            "_atom_site.label_asym_id\n_atom_site.label_entity_id\n_atom_site.label_seq_id\n"
            "_atom_site.pdbx_PDB_ins_code\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
            "_atom_site.Cartn_z\n_atom_site.occupancy\n_atom_site.B_iso_or_equiv\n"
            "_atom_site.auth_seq_id\n_atom_site.auth_comp_id\n_atom_site.auth_asym_id\n"
            "_atom_site.auth_atom_id\n_atom_site.pdbx_PDB_model_num\n"
            "ATOM 100002 O \"O5'\" . DA L50 ? . ? 0.000 12345.625 -1.500 1.00 0.00 10000 DA L50 \"O5'\" 1\n"
            "HETATM 7 ? SE B MSE A ? . A 1.000 0.000 0.000 0.50 99.12 -1000 MSE A SE 1\n"
            "ATOM 100004 O \"O5'\" . DA L50 ? . ? 0.000 12345.625 -1.500 1.00 0.00 10000 DA L50 \"O5'\" 2\n"
            "HETATM 7 ? SE B MSE A ? . A 1.000 0.000 0.000 0.50 99.12 -1000 MSE A SE 2\n"
            "#\n");
}

// The structure library's own mmCIF reader takes the written document back:
// chain names of several characters, numbers beyond the PDB columns.
TEST_F(WrittenStructure, AnMmcifDocumentReadsBack) {
  std::string text;
  pdb::append_cif_atoms(text, "wrtn", cif_model(1));
  pdb::append_cif_end(text);
  // No wrtn.pdb is written, so the read has to find the structure under its .cif name.
  dir.write("wrtn.cif", text);
  pt::Loaded l;
  l.read("wrtn", kLoad);
  // A name of several characters has no fixed index like a single letter, so its number is looked
  // up in the chain table of the loaded structure. A result above 0 means that the name was found.
  const int32_t c = l.chains.find("L50", "");
  ASSERT_GT(c, 0) << l.console;
  const int32_t s = pdb::aaa(pdb::AtomName{' ', 'O', '5', '\''}, kLoad.hydrogens);
  ASSERT_TRUE(l.has(1, c, 10000, s)) << l.console;
  // The written 0.000 is read back, not the -0.0004 it came from. The other two coordinates are
  // exact in 4-byte reals, so they can be compared for equality.
  EXPECT_EQ(l.coord_x(1, c, 10000, s), 0.0f);
  EXPECT_EQ(l.coord_y(1, c, 10000, s), 12345.625f);
  EXPECT_EQ(l.coord_z(1, c, 10000, s), -1.5f);
  // Written without its blank as DA, the residue name comes back right-aligned in three
  // characters, as a PDB record has it.
  EXPECT_EQ(std::string(l.residue_name(1, c, 10000, s).data(), 3), " DA");
}

}  // namespace
