// Sources of a load: a structure from its file and the same text from memory
// give the same structure; every kind of fault is an error naming the file,
// the record and the detail.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "pdb/pdb.hpp"
#include "pdb_test_util.hpp"

namespace {

using pt::atom;
using pt::backbone;

class SourceTest : public testing::Test {
 protected:
  ts::TempDir dir;
  ts::ScopedCwd cwd{dir.path()};
};

// Names as they stand in the four name columns, blanks included. They are handed in directly, so
// these tests need no node list file in the directory.
const pdb::NodeList kCaP{"node names", {{' ', 'C', 'A', ' '}, {' ', 'P', ' ', ' '}}};

// One load and what it showed: the console lines and the error stream.
struct Shown : pt::Loaded {
  std::string errors;
  std::string listing;  // the sequence listing, when the settings write one

  // Loads into this object and collects all that the load showed. The listing is read and then
  // deleted, so that a later load cannot be credited with the listing of an earlier one and the
  // directory can be checked for leftovers.
  void load_from(const pdb::Source& source, const pdb::LoadOptions& options) {
    testing::internal::CaptureStderr();
    pt::begin_capture();
    pdb::load_structure(source, kCaP, options, *this);
    console = pt::end_capture();
    errors = testing::internal::GetCapturedStderr();
    const std::string name = source.id().file("_Sequence.dat");
    // Settings that write no listing leave `listing` empty, and two such loads then compare as
    // equal.
    if (ts::file_exists(name)) {
      listing = ts::read_file(name);
      std::remove(name.c_str());
    }
  }
};

// Compares size, range and elements byte by byte, which is stricter than == for reals: 0.0 and
// -0.0 differ. The sizes come first so that memcmp stays inside both grids, and empty grids are
// accepted without passing their data pointers to memcmp.
template <class T>
bool same_grid(const pdb::Grid<T>& a, const pdb::Grid<T>& b) {
  return a.size() == b.size() && std::memcmp(&a.range(), &b.range(), sizeof(pdb::Range)) == 0 &&
         (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Compares everything a load leaves behind, here `f` from the file and `m` from memory: ranges,
// counts, grids, nodes, header data and all text shown.
void expect_same(const Shown& f, const Shown& m) {
  EXPECT_EQ(std::memcmp(&f.range, &m.range, sizeof(pdb::Range)), 0);
  EXPECT_EQ(f.helix_count, m.helix_count);
  EXPECT_EQ(f.sheet_count, m.sheet_count);
  EXPECT_EQ(f.strand_count, m.strand_count);
  EXPECT_EQ(f.turn_count, m.turn_count);
  EXPECT_TRUE(same_grid(f.atom_name, m.atom_name));
  EXPECT_TRUE(same_grid(f.residue_name, m.residue_name));
  EXPECT_TRUE(same_grid(f.coord_x, m.coord_x));
  EXPECT_TRUE(same_grid(f.coord_y, m.coord_y));
  EXPECT_TRUE(same_grid(f.coord_z, m.coord_z));
  EXPECT_TRUE(same_grid(f.b_factor, m.b_factor));
  EXPECT_TRUE(same_grid(f.residue_class, m.residue_class));
  EXPECT_TRUE(same_grid(f.node_number, m.node_number));
  // Has to stop the comparison here, because the memcmp below reads as many bytes from `m` as `f`
  // has; a shorter table would be read past its end.
  ASSERT_EQ(f.node_table.size(), m.node_table.size());
  EXPECT_EQ(std::memcmp(f.node_table.data(), m.node_table.data(),
                        f.node_table.size() * sizeof(pdb::NodeSite)),
            0);
  EXPECT_EQ(f.header_counts, m.header_counts);
  EXPECT_EQ(f.header_lines, m.header_lines);
  EXPECT_EQ(f.console, m.console);
  EXPECT_EQ(f.errors, m.errors);
  EXPECT_EQ(f.listing, m.listing);
}

// Real entries (an X-ray protein, an NMR ensemble, alternate locations,
// chains out of order, DNA with a cofactor) and a hand-made text with a
// byte-order mark, line ends with carriage returns and no last line feed,
// through the programs' settings: from the file, and from memory once the
// file is gone.
TEST_F(SourceTest, MemoryAndFileGiveTheSameStructure) {
  // The residue ahead of the MODEL record belongs to model 1, so it shares the model with the
  // atoms after it. The final END has no line end on purpose.
  const std::string crlf = "\xEF\xBB\xBFHEADER    HAND MADE\r\nHELIX    1  H1 ALA A    1  ALA A    2  1\r\n" +
                           backbone("ALA", 'A', 1) + "MODEL        1\r\n" +
                           atom({.name = " CA ", .residue = "GLY", .number = 2}) +
                           atom({.name = " P  ", .residue = "  U", .chain = 'B', .number = 3}) +
                           "ENDMDL\r\nEND";
  const struct {
    const char* what;
    std::string text;
  } entries[] = {
      {"1UBI", ts::read_file(ts::data("pdb1ubi.pdb"))},
      {"2K39, three models", ts::read_file(ts::data("pdb2k39_truncated.pdb"))},
      {"1EJG, alternate locations", ts::read_file(ts::data("pdb1ejg.pdb"))},
      {"1TII, chains out of order", ts::read_file(ts::data("pdb1tii_ca.pdb"))},
      {"3MHT, DNA and a cofactor", ts::read_file(ts::data("pdb3mht_ca_p.pdb"))},
      {"byte-order mark and carriage returns", crlf},
  };
  // Both sources carry the same identifier, so that file names in console lines, warnings and
  // listings agree.
  const names::Identifier id("src1");
  for (const auto& e : entries) {
    for (const pdb::LoadOptions& options : {pt::kPathwayLoad, pt::kAnmLoad}) {
      SCOPED_TRACE(std::string(e.what) + (options.first_atom_slot == 0 ? ", anm" : ", pathway"));
      dir.write("src1.pdb", e.text);
      Shown from_file, from_memory;
      from_file.load_from(pdb::Source::file(id), options);
      // With the file gone, the second load can only get its text from memory.
      std::remove("src1.pdb");
      from_memory.load_from(pdb::Source::memory(id, e.text), options);
      // Without this, two loads that both found nothing would count as a match.
      EXPECT_GT(from_file.node_count(), 0);
      expect_same(from_file, from_memory);
      // A load from memory still reports the file name made from its identifier, although no such
      // file exists.
      EXPECT_TRUE(from_memory.console.find("Reading File : src1.pdb\n") != std::string::npos);
      // The structure file and the listings are deleted by now, so whatever is left would have
      // been written by a load.
      EXPECT_TRUE(ts::names_in(dir.path()).empty());
    }
  }
}

// The stop of a load as a program shows it, and the error itself: its kind,
// file, record and detail, its message and where the message goes.  The
// library prints nothing of an error.
TEST_F(SourceTest, EachFaultGivesItsFileRecordAndDetail) {
  using Kind = pdb::Error::Kind;
  // A directory that has the name of a structure file: it is found, but cannot be read as one.
  std::filesystem::create_directory(dir.file("dir1.pdb"));
  const names::Identifier id("1abc");
  // A load of `text` as the structure file of 1abc, from memory.
  const auto load = [&](std::string text) {
    return [&id, text] {
      pdb::Structure s;
      pdb::load_structure(pdb::Source::memory(id, text), kCaP, pt::kAnmLoad, s);
    };
  };
  std::string bad_x = atom({.number = 2});
  // Offset 30 is column 31, so this overwrites exactly the 8 columns of x.
  bad_x.replace(30, 8, " bad.num");
  // Adding 1000 and dropping the first digit pads to three places: i = 7 gives "1007" and then
  // "007". All 1000 identifiers differ, and the last one, in record 1000, is the one too many.
  std::string sheets;
  for (int i = 0; i < 1000; ++i)
    sheets += "SHEET    1 " + std::to_string(1000 + i).substr(1) + " 2\n";  // identifiers 000-999
  // Two atoms at opposite corners of the grid: chain A with residue -999, and chain 9 with residue
  // 9999. That spans 3 models x 36 chains x 10999 residues x 101 slots = 119977092 cells, below
  // the element limit of 134217728, so it is the byte budget that stops the load: 3719289852 bytes
  // are 31 for each cell.
  const std::string budget =
      "MODEL 1\nATOM      1  CA  ALA A-999\nMODEL 3\nATOM      2  CA  ALA 99999\n";
  const std::string bare_model = atom({}) + "MODEL\n";
  const struct {
    const char* what;
    std::function<void()> fault;
    Kind kind;
    const char* file;
    // Counted from 1; 0 stands for a fault of the file as a whole or of a call, with no single
    // record to name.
    int64_t record;
    std::string detail;
    std::string message;
    // Whether the message is one for the console; in these cases that holds for the missing file
    // and the bad chain names only.
    bool console_line;
  } cases[] = {
      {"no structure file",
       [] {
         pdb::Structure s;
         pdb::read_structure(pdb::Source::file(names::Identifier("1ab")), pt::kAnmLoad, s);
       },
       Kind::missing_file, "1ab .pdb", 0,
       "1ab  (looked for 1ab .pdb, 1ab .cif, 1ab .cif.gz, 1ab .pdb.gz, 1ab .ent.gz)",
       "Error: PDB file does not exists! [PDBid] : 1ab  (looked for 1ab .pdb, 1ab .cif, "
       "1ab .cif.gz, 1ab .pdb.gz, 1ab .ent.gz)",
       true},
      {"a directory of the file's name",
       [] {
         pdb::Structure s;
         pdb::read_structure(pdb::Source::file(names::Identifier("dir1")), pt::kAnmLoad, s);
       },
       Kind::unreadable, "dir1.pdb", 0, "cannot open for reading: is a directory, not a regular file",
       "Fatal: dir1.pdb: cannot open for reading: is a directory, not a regular file", false},
      {"DEL as chain", load(backbone("ALA", 'A', 1) + atom({.chain = '\x7f', .number = 2})),
       Kind::bad_chain, "1abc.pdb", 5, "\\x7f",
       "Error: there is something wrong with the Chain Name [A1] : \\x7f", true},
      {"control byte as chain", load(atom({.chain = '\x1b'})), Kind::bad_chain, "1abc.pdb", 1,
       "\\x1b", "Error: there is something wrong with the Chain Name [A1] : \\x1b", true},
      {"coordinate not a number", load(atom({}) + bad_x), Kind::bad_record, "1abc.pdb", 2,
       "reading the ATOM record: \" bad.num\" in columns 31-38 (x, F8.3) is not a number",
       "Fatal: 1abc.pdb, record 2: reading the ATOM record: \" bad.num\" in columns 31-38 (x, "
       "F8.3) is not a number",
       false},
      {"MODEL record without its number", load(bare_model), Kind::bad_record, "1abc.pdb", 2,
       "reading the MODEL record free-form: the record ends before the model number",
       "Fatal: 1abc.pdb, record 2: reading the MODEL record free-form: the record ends before "
       "the model number",
       false},
      {"HELIX serial number", load("HEADER\nHELIX   x1\n" + atom({})), Kind::bad_record, "1abc.pdb",
       2, "reading the HELIX record: \"  x1\" in columns 7-10 (serial number, I4) is not an integer",
       "Fatal: 1abc.pdb, record 2: reading the HELIX record: \"  x1\" in columns 7-10 (serial "
       "number, I4) is not an integer",
       false},
      {"atoms ahead of MODEL 2",
       load(atom({}) + "MODEL        2\n" + atom({}) + "ENDMDL\nMODEL        3\n"),
       Kind::bad_record, "1abc.pdb", 1,
       "reading the ATOM record: model 1 lies outside the scanned model range 2 to 3 (atoms "
       "ahead of the first MODEL record belong to model 1)",
       "Fatal: 1abc.pdb, record 1: reading the ATOM record: model 1 lies outside the scanned "
       "model range 2 to 3 (atoms ahead of the first MODEL record belong to model 1)",
       false},
      {"1000 sheet identifiers", load(sheets + atom({})), Kind::too_many_sheets, "1abc.pdb", 1000,
       "",
       "Error! MaxSheet too small! In the scanning part you need set up a higher Possiable Max "
       "Sheet value!",
       false},
      {"grids over the budget", load(budget), Kind::grid_budget, "1abc.pdb", 0,
       "would need 3719289852 bytes for models 1 to 3, chains 1 to 36, residues -999 to 9999 and "
       "atom slots 0 to 100: more than the 268435456 bytes allowed for 2 ATOM records; renumber "
       "the residues or split the models.",
       "Error! The structure arrays of [1abc.pdb] would need 3719289852 bytes for models 1 to 3, "
       "chains 1 to 36, residues -999 to 9999 and atom slots 0 to 100: more than the 268435456 "
       "bytes allowed for 2 ATOM records; renumber the residues or split the models.",
       false},
      {"grid beyond the element limit",
       [] {
         // The range is given directly: 100000 x 36 x 10999 x 101 = 3999236400000 elements, a
         // product that does not fit 32 bits and must still be reported exactly.
         pdb::Grid<float> g;
         g.create("2xyz.pdb", pdb::Range{1, 100000, 1, 36, -999, 9999, 0, 100});
       },
       Kind::grid_too_large, "2xyz.pdb", 0,
       "are too large: 3999236400000 elements, more than 134217728 (models x chains x residues x "
       "atom slots).",
       "Error! The structure arrays of [2xyz.pdb] are too large: 3999236400000 elements, more "
       "than 134217728 (models x chains x residues x atom slots).",
       false},
      {"another count than the numbering's",
       [&id] {
         // One alanine has one CA, so the count is 1; numbering with N and CA then finds 2. The
         // message names the list that was handed to the numbering, not the one used for the
         // count.
         const std::string text = backbone("ALA", 'A', 1);
         const pdb::Source source = pdb::Source::memory(id, text);
         pdb::Structure s;
         pdb::read_structure(source, pt::kAnmLoad, s);
         const int32_t count = pdb::sitepdb(source, kCaP, pt::kAnmLoad, s);
         pdb::sequpdb(source, {"other names", {{' ', 'N', ' ', ' '}, {' ', 'C', 'A', ' '}}},
                      pt::kAnmLoad, count, s);
       },
       Kind::node_count_changed, "1abc.pdb", 0,
       "[other names] gives 2 nodes of [1abc.pdb], but 1 were counted before.",
       "Error! [other names] gives 2 nodes of [1abc.pdb], but 1 were counted before.", false},
      {"read after a failed scan",
       [&id] {
         pdb::Structure s;
         // Sets by hand the state that a scan stopped by a bad chain name leaves. readpdb has to
         // refuse it and give the status in its detail.
         s.load_status = pdb::kStatusBadChain;
         const std::string text = atom({});
         pdb::readpdb(pdb::StructureText(pdb::Source::memory(id, text)), pt::kAnmLoad, s);
       },
       Kind::not_scanned, "1abc.pdb", 0, "readpdb: structure load status 103",
       "Error! readpdb: structure load status 103", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pt::begin_capture();
    const pdb::Error e = pt::error_of(c.fault);
    const std::string console = pt::end_capture();
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.file, c.file);
    EXPECT_EQ(e.record, c.record);
    EXPECT_EQ(e.detail, c.detail);
    EXPECT_EQ(e.message(), c.message);
    EXPECT_EQ(e.console_line(), c.console_line);
    // The message is carried by the error object only; showing it is left to the caller.
    EXPECT_EQ(console.find("Error"), std::string::npos) << console;
  }
}

}  // namespace
