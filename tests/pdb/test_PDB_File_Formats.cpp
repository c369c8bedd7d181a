// Structure files beyond plain PDB: the names a structure is looked for
// under, gzip-compressed text, mmCIF atom sites as atom records, the chain
// table (long and lower-case chains, segment and TER copies), hybrid-36
// residue numbers, and the alternate location each residue keeps.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "pdb/pdb.hpp"
#include "pdb_test_util.hpp"

namespace {

using pt::atom;
using pt::backbone;

class FormatTest : public testing::Test {
 protected:
  void SetUp() override { dir.write("PDB Nodes Atoms.inp", pt::kCaList); }
  // Reads the structure of `id` (scan, allocate, read).
  pt::Loaded read(std::string_view id, const pdb::LoadOptions& options = pt::kPathwayLoad) {
    pt::Loaded l;
    l.read(id, options);
    return l;
  }
  ts::TempDir dir;
  ts::ScopedCwd cwd{dir.path()};
};

std::string gzip(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size())) + 32;
  std::string out(size, '\0');
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);  // a gzip header
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A small mmCIF text: atom sites of chains "L50" and "b", an alternate
// location, an insertion code, author numbers other than the label ones,
// selenomethionine and a water as HETATM, a second model.
const char* const kCif = R"(data_TEST
#
loop_
_atom_site.group_PDB
_atom_site.id
_atom_site.type_symbol
_atom_site.label_atom_id
_atom_site.label_alt_id
_atom_site.label_comp_id
_atom_site.label_asym_id
_atom_site.label_seq_id
_atom_site.pdbx_PDB_ins_code
_atom_site.Cartn_x
_atom_site.Cartn_y
_atom_site.Cartn_z
_atom_site.B_iso_or_equiv
_atom_site.auth_seq_id
_atom_site.auth_asym_id
_atom_site.auth_atom_id
_atom_site.pdbx_PDB_model_num
ATOM   1 N  N     . ALA A 1 ? 1.000 2.000 3.000 10.00 101 L50 N     1
ATOM   2 C  CA    A ALA A 1 ? 1.500 2.000 3.000 11.00 101 L50 CA    1
ATOM   3 C  CA    B ALA A 1 ? 9.500 2.000 3.000 12.00 101 L50 CA    1
HETATM 4 SE SE    . MSE A 2 A 4.000 5.000 6.000 13.00 102 L50 SE    1
ATOM   5 P  P     . DA  B 1 ? 7.000 8.000 9.000 14.00 5   b   P     1
ATOM   6 C  "C1'" . DA  B 1 ? 7.250 8.000 9.000 15.00 5   b   "C1'" 1
HETATM 7 O  O     . HOH C . ? 0.000 0.000 0.000 20.00 900 L50 O     1
ATOM   8 N  N     . ALA A 1 ? 2.000 2.000 3.000 10.00 101 L50 N     2
)";

TEST_F(FormatTest, AStructureIsLookedForUnderEveryNameInOrder) {
  const std::string pdb = backbone("ALA", 'A', 1);
  const struct {
    const char* id;
    std::vector<std::pair<const char*, std::string>> files;
    const char* read;
  } cases[] = {
      {"abcd", {{"abcd.cif", kCif}}, "abcd.cif"},
      {"abcd", {{"abcd.cif.gz", gzip(kCif)}}, "abcd.cif.gz"},
      {"abcd", {{"abcd.pdb.gz", gzip(pdb)}}, "abcd.pdb.gz"},
      {"abcd", {{"abcd.ent.gz", gzip(pdb)}}, "abcd.ent.gz"},
      {"ABCD", {{"abcd.pdb", pdb}}, "abcd.pdb"},
      // The first name that exists wins, the identifier as given first.
      {"abcd", {{"abcd.pdb", pdb}, {"abcd.cif", kCif}}, "abcd.pdb"},
      {"abcd", {{"abcd.ent.gz", gzip(pdb)}, {"abcd.cif.gz", gzip(kCif)}}, "abcd.cif.gz"},
      {"ABCD", {{"ABCD.ent.gz", gzip(pdb)}, {"abcd.pdb", pdb}}, "ABCD.ent.gz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    for (const auto& [name, content] : c.files) dir.write(name, content);
    EXPECT_EQ(pt::file_source(c.id).name(), c.read);
    const pt::Loaded l = read(c.id);
    EXPECT_NE(l.console.find(std::string("Reading File : ") + c.read + "\n"), std::string::npos);
    EXPECT_EQ(l.atoms(), std::string(c.read).find(".cif") != std::string::npos ? 6 : 4);
    for (const auto& [name, content] : c.files) std::remove(name);
  }
}

TEST_F(FormatTest, GzipTextIsReadAsThePlainText) {
  const std::string pdb = backbone("ALA", 'A', 1) + backbone("GLY", 'B', 2, 5.0f);
  dir.write("plai.pdb", pdb);
  dir.write("comp.pdb", gzip(pdb));  // gzip bytes under a plain name
  const pt::Loaded plain = read("plai"), packed = read("comp");
  ASSERT_EQ(plain.coord_x.size(), packed.coord_x.size());
  for (std::size_t i = 0; i < plain.coord_x.size(); ++i) {
    EXPECT_EQ(plain.coord_x.data()[i], packed.coord_x.data()[i]);
    EXPECT_EQ(plain.residue_class.data()[i], packed.residue_class.data()[i]);
  }
  EXPECT_EQ(packed.atoms(), 8);
  // A damaged or cut stream is an error naming the file.
  std::string cut = gzip(pdb);
  cut.resize(cut.size() / 2);
  dir.write("cut1.pdb.gz", cut);
  const pdb::Error e = pt::error_of([] {
    pdb::Structure s;
    pdb::read_structure(pt::file_source("cut1"), pt::kAnmLoad, s);
  });
  EXPECT_EQ(e.kind, pdb::Error::Kind::unreadable);
  EXPECT_EQ(e.message(), "Fatal: cut1.pdb.gz: cannot decompress: the gzip stream ends before its end of data");
}

TEST_F(FormatTest, MmcifAtomSitesAreTheAtomRecordsOfThePdbReader) {
  dir.write("cif1.cif", kCif);
  testing::internal::CaptureStderr();
  const pt::Loaded l = read("cif1");
  const std::string errors = testing::internal::GetCapturedStderr();
  // Chains by the author's names: neither is one capital letter or digit,
  // so they take 37 and 38 in order of first appearance.
  EXPECT_EQ(l.range.chain_low, 37);
  EXPECT_EQ(l.range.chain_high, 38);
  EXPECT_EQ(l.chains.name(37), "L50");
  EXPECT_EQ(l.chains.name(38), "b");
  EXPECT_EQ(l.range.model_high, 2);
  // The author's residue numbers (101, 102, 5); names in PDB columns.
  EXPECT_EQ(l.range.residue_low, 5);
  EXPECT_EQ(l.range.residue_high, 102);
  EXPECT_EQ(std::string(l.atom_name(1, 37, 101, 2).data(), 4), " CA ");
  EXPECT_EQ(std::string(l.residue_name(1, 38, 5, 40).data(), 3), " DA");
  EXPECT_EQ(std::string(l.atom_name(1, 38, 5, 41).data(), 4), " C1'");
  EXPECT_EQ(l.coord_x(1, 38, 5, 41), 7.25f);
  EXPECT_EQ(l.b_factor(1, 38, 5, 41), 15.0f);
  // Selenomethionine from HETATM, its SE in the slot of unlisted names.
  EXPECT_EQ(std::string(l.atom_name(1, 37, 102, 99).data(), 4), "SE  ");
  // The first alternate location of residue 101.
  EXPECT_EQ(l.coord_x(1, 37, 101, 2), 1.5f);
  EXPECT_EQ(l.coord_x(2, 37, 101, 1), 2.0f);
  EXPECT_EQ(l.atoms(), 6);  // the water is not read, nor the CA of B
  EXPECT_EQ(errors,
            "Warning! [cif1.cif]: 1 residues have alternate locations; each keeps one (A in 1); 1 "
            "atoms of other alternate locations dropped, first at model 1, chain L50, residue "
            "101, atom \" CA \".\n");
}

TEST_F(FormatTest, MmcifFaultsNameTheFileTheRowAndTheValue) {
  std::string bad_x = kCif;
  bad_x.replace(bad_x.find("1.500"), 5, "1.5x0");
  const struct {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"no atom sites", "data_X\n_cell.length_a 1.0\n",
       "Fatal: bad1.cif: reading the mmCIF text: its first data block has no _atom_site loop with "
       "Cartn_x, Cartn_y and Cartn_z"},
      {"a coordinate that is no number", bad_x,
       "Fatal: bad1.cif: reading the _atom_site loop: row 2: \"1.5x0\" in _atom_site.Cartn_x is "
       "not a number"},
      {"a text the parser refuses", "data_X\nloop_\n_atom_site.Cartn_x\n'open\n",
       "Fatal: bad1.cif: reading the mmCIF text: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("bad1.cif", c.text);
    const pdb::Error e = pt::error_of([] {
      pdb::Structure s;
      pdb::read_structure(pt::file_source("bad1"), pt::kAnmLoad, s);
    });
    EXPECT_EQ(e.kind, pdb::Error::Kind::bad_record);
    EXPECT_TRUE(e.message().starts_with(c.message)) << e.message();
  }
}

TEST_F(FormatTest, SegmentAndTerCopiesOfAChainAreChainsOfTheirOwn) {
  // An MD file: chain blank, segments P1 and P2 with the same residue
  // numbers, P3 continuing the numbering, then P1 and P2 again after a TER
  // record.
  const std::string copy = pt::segment(backbone("ALA", ' ', 1), "P1") +
                           pt::segment(backbone("ALA", ' ', 1, 5.0f), "P2");
  dir.write("mdmd.pdb", copy + pt::segment(backbone("ALA", ' ', 2, 10.0f), "P3") + "TER\n" + copy +
                            "END\n");
  const pt::Loaded l = read("mdmd");
  EXPECT_EQ(l.range.chain_low, 1);
  EXPECT_EQ(l.range.chain_high, 39);
  EXPECT_EQ(l.atoms(), 20);
  EXPECT_EQ(l.coord_x(1, 1, 1, 2), 1.0f);
  EXPECT_EQ(l.coord_x(1, 1, 2, 2), 11.0f);  // P3 joins P1, whose numbers it continues
  EXPECT_EQ(l.coord_x(1, 37, 1, 2), 6.0f);  // P2
  EXPECT_EQ(l.coord_x(1, 38, 1, 2), 1.0f);  // P1 after the TER record
  EXPECT_EQ(l.coord_x(1, 39, 1, 2), 6.0f);  // P2 after it
  for (int32_t c : {1, 37, 38, 39}) EXPECT_EQ(l.chains.name(c), "A");
  EXPECT_EQ(l.chains.segid(37), "P2");
  // A multi-model file repeats its chains after TER records: no copies.
  dir.write("nmrm.pdb", "MODEL 1\n" + backbone("ALA", 'A', 1) + "TER\nENDMDL\nMODEL 2\n" +
                            backbone("ALA", 'A', 1) + "TER\nENDMDL\n");
  const pt::Loaded m = read("nmrm");
  EXPECT_EQ(m.range.chain_high, 1);
  EXPECT_EQ(m.atoms(), 8);
}

TEST_F(FormatTest, HybridThirtySixResidueNumbersAreRead) {
  const struct {
    const char* field;
    int32_t number;
  } cases[] = {{"9999", 9999}, {"A000", 10000}, {"A001", 10001}, {"ZZZZ", 10000 + 26 * 46656 - 1},
               {"a000", 10000 + 26 * 46656}, {" -12", -12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    std::string line = atom({});
    line.replace(22, 4, c.field);  // columns 23-26
    dir.write("h36a.pdb", line);
    const pt::Loaded l = read("h36a", pt::kAnmLoad);
    EXPECT_EQ(l.range.residue_low, c.number);
    EXPECT_EQ(l.atoms(), 1);
  }
  // Other text is no residue number, in either form.
  for (const char* field : {"A0a0", "A00 ", "1A00", "A!00"}) {
    SCOPED_TRACE(field);
    std::string line = atom({});
    line.replace(22, 4, field);
    dir.write("h36b.pdb", line);
    const pdb::Error e = pt::error_of([] {
      pdb::Structure s;
      pdb::read_structure(pt::file_source("h36b"), pt::kAnmLoad, s);
    });
    EXPECT_EQ(e.kind, pdb::Error::Kind::bad_record);
    EXPECT_NE(e.detail.find("columns 23-26 (residue sequence number, I4)"), std::string::npos) << e.detail;
  }
}

TEST_F(FormatTest, EachResidueKeepsOneAlternateLocation) {
  // Residue 1: A then B; residue 2: B first, then A; residue 3: C only, with
  // an atom without an alternate location.
  const std::string file =
      atom({.name = " CA ", .number = 1, .x = 1, .alt = 'A'}) +
      atom({.name = " CA ", .number = 1, .x = 2, .alt = 'B'}) +
      atom({.name = " CA ", .number = 2, .x = 3, .alt = 'B'}) +
      atom({.name = " CB ", .number = 2, .x = 4, .alt = 'A'}) +
      atom({.name = " CA ", .number = 2, .x = 5, .alt = 'A'}) +
      atom({.name = " N  ", .number = 3, .x = 6}) + atom({.name = " CA ", .number = 3, .x = 7, .alt = 'C'});
  dir.write("alts.pdb", file);
  const struct {
    const char* altloc;  // of the selection; "" for none
    float x1, x2, x3;
    bool cb2;
    std::string warning;
  } cases[] = {
      {"", 1, 3, 7, false,
       "3 residues have alternate locations (column 17); each keeps one (A in 1, B in 1, C in 1); 3 "
       "atoms of other alternate locations dropped, first at model 1, chain A, residue 1, atom "
       "\" CA \"."},
      // A residue without the one named keeps its first.
      {"A", 1, 5, 7, true,
       "3 residues have alternate locations (column 17); each keeps one (A in 2, C in 1); 2 atoms "
       "of other alternate locations dropped, first at model 1, chain A, residue 1, atom \" CA \"."},
      {"B", 2, 3, 7, false,
       "3 residues have alternate locations (column 17); each keeps one (B in 2, C in 1); 3 atoms "
       "of other alternate locations dropped, first at model 1, chain A, residue 1, atom \" CA \"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.altloc);
    pdb::Selection selection;
    selection.altloc = c.altloc;
    pdb::LoadOptions options = pt::kPathwayLoad;
    options.selection = &selection;
    testing::internal::CaptureStderr();
    const pt::Loaded l = read("alts", options);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning! [alts.pdb]: " + c.warning + "\n");
    EXPECT_EQ(l.coord_x(1, 1, 1, 2), c.x1);
    EXPECT_EQ(l.coord_x(1, 1, 2, 2), c.x2);
    EXPECT_EQ(l.coord_x(1, 1, 3, 2), c.x3);
    EXPECT_EQ(l.coord_x(1, 1, 3, 1), 6.0f);
    EXPECT_EQ(l.has(1, 1, 2, 5), c.cb2);
  }
}

TEST_F(FormatTest, ASelectionKeepsItsChainsModelAndResidues) {
  std::string file;
  for (int32_t m : {1, 2}) {
    file += "MODEL " + std::to_string(m) + "\n";
    for (char c : {'A', 'B'})
      for (int32_t r = 1; r <= 4; ++r) file += atom({.chain = c, .number = r});
    file += "ENDMDL\n";
  }
  dir.write("sel1.pdb", file);
  const auto selection = [](std::vector<std::string> chains, int32_t model,
                            std::vector<pdb::Selection::Span> residues) {
    pdb::Selection s;
    s.chains = std::move(chains);
    s.model = model;
    s.residues = std::move(residues);
    return s;
  };
  const struct {
    const char* what;
    pdb::Selection selection;
    int64_t atoms;
    int32_t model, chain, first, last;  // the block that holds every atom kept
  } cases[] = {
      {"nothing selected", selection({}, 0, {}), 16, 1, 1, 1, 4},
      {"chain B", selection({"B"}, 0, {}), 8, 1, 2, 1, 4},
      {"model 2", selection({}, 2, {}), 8, 2, 1, 1, 4},
      {"residues of B", selection({}, 0, {{"B", 2, 3}}), 4, 1, 2, 2, 3},
      {"chain A, model 1, residues 2-4", selection({"A"}, 1, {{"A", 2, 4}}), 3, 1, 1, 2, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pdb::LoadOptions options = pt::kAnmLoad;
    options.selection = &c.selection;
    pt::Loaded l = read("sel1", options);
    pdb::select_sites(pdb::Source::file(names::Identifier("sel1")), c.selection, l);
    EXPECT_EQ(l.atoms(), c.atoms);
    EXPECT_TRUE(l.has(c.model, c.chain, c.first, 2));
    EXPECT_TRUE(l.has(c.model, c.chain, c.last, 2));
  }
}

TEST_F(FormatTest, AChainSelectedIsTheChainCutOutByHand) {
  // 3MHT's CA and P records: chain A selected, and the file of chain A's
  // records alone, give the same nodes at the same places.
  const std::string whole = ts::read_file(ts::data("pdb3mht_ca_p.pdb"));
  std::string cut;
  for (const std::string& line : ts::lines_of(whole))
    if (line.size() < 22 || line[21] == 'A') cut += line + "\n";
  dir.write("whol.pdb", whole);
  dir.write("cuta.pdb", cut);
  pdb::Selection chain_a;
  chain_a.chains = {"A"};
  pdb::LoadOptions options = pt::kAnmLoad;
  options.selection = &chain_a;
  testing::internal::CaptureStderr();
  pt::Loaded selected, by_hand;
  selected.load("whol", options);
  by_hand.load("cuta", pt::kAnmLoad);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(selected.node_count(), 327);
  ASSERT_EQ(by_hand.node_count(), 327);
  for (std::size_t k = 0; k < selected.node_table.size(); ++k) {
    const pdb::NodeSite a = selected.node_table[k], b = by_hand.node_table[k];
    EXPECT_EQ(a.residue, b.residue);
    EXPECT_EQ(selected.coord_x(a.model, a.chain, a.residue, a.atom), by_hand.coord_x(b.model, b.chain, b.residue, b.atom));
    EXPECT_EQ(selected.coord_z(a.model, a.chain, a.residue, a.atom), by_hand.coord_z(b.model, b.chain, b.residue, b.atom));
  }
}

}  // namespace
