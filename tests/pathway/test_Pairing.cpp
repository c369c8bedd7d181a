// The pairing of the two ends: by site or by sequence, the pairing file, and
// the warning of a poor pairing.
#include <gtest/gtest.h>

#include <cmath>

#include "common/records.hpp"
#include "pathway/Pairing.hpp"
#include "pathway_test_util.hpp"

namespace {

// The CA records of ubiquitin 1-10 (2K39 model 1) as chain `chain`, moved by
// `dx` along x, renumbered by `offset`, without residue `dropped`.
std::string chain_of(char chain, double dx, int32_t offset, int32_t dropped = 0) {
  std::string s;
  for (const std::string& l : pw::lines_of(pw::conformer(1))) {
    if (l.rfind("ATOM", 0) != 0 || l.substr(12, 4) != " CA ") continue;
    int32_t r = 0;
    double x = 0.0, y = 0.0, z = 0.0;
    rec::to_int(rec::columns(l, 23, 4), r);
    rec::to_real(rec::columns(l, 31, 8), 3, x);
    rec::to_real(rec::columns(l, 39, 8), 3, y);
    rec::to_real(rec::columns(l, 47, 8), 3, z);
    if (r == dropped) continue;
    s += ts::atom({.name = " CA ", .residue = l.substr(17, 3), .chain = chain, .number = r + offset,
                   .x = x + dx, .y = y, .z = z});
  }
  return s;
}

class PairingTest : public testing::Test {
 protected:
  // The first end: two copies of one chain, 30 A apart.  The second: the
  // same two copies under each other's chain name, renumbered from 101, the
  // copy named B without its residue 5 (105).
  PairingTest() {
    dir.write("aaaa.pdb", chain_of('A', 0.0, 0) + chain_of('B', 30.0, 0) + "END\n");
    dir.write("bbbb.pdb", chain_of('A', 30.0, 100) + chain_of('B', 0.0, 100, 5) + "END\n");
    dir.write("PDB Nodes Atoms.inp", pw::kCaList);
    load();
  }
  // Both ends loaded from their files as they stand.
  void load() {
    pw::begin_capture();
    tp::load_structure(names::Identifier("aaaa"), tp::kPathwayLoad, a);
    tp::load_structure(names::Identifier("bbbb"), tp::kPathwayLoad, b);
    pw::end_capture();
  }
  tp::CommonSites pair(tp::PairingRule rule) {
    pw::begin_capture();
    testing::internal::CaptureStderr();
    tp::CommonSites sites = tp::pair_ends("aaaa", "bbbb", a, b, rule);
    errors = testing::internal::GetCapturedStderr();
    console = pw::end_capture();
    return sites;
  }
  ts::TempDir dir;
  ts::ScopedCwd cwd{dir.path()};
  tp::Structure a, b;
  std::string console, errors;
};

using Site = std::array<int32_t, 3>;  // chain, residue, atom slot
std::vector<Site> sites_of(const tp::CommonNodes& nodes) {
  std::vector<Site> out;
  for (const pdb::NodeSite& s : nodes) out.push_back({s.chain, s.residue, s.atom});
  return out;
}

TEST_F(PairingTest, BySequenceCopiesPairByPlaceAndResiduesByAlignment) {
  const tp::CommonSites sites = pair(tp::PairingRule::sequence);
  std::vector<Site> first, second;
  for (int32_t r = 1; r <= 10; ++r)
    if (r != 5) {
      first.push_back({1, r, 2});
      second.push_back({2, r + 100, 2});
    }
  for (int32_t r = 1; r <= 10; ++r) {
    first.push_back({2, r, 2});
    second.push_back({1, r + 100, 2});
  }
  EXPECT_EQ(sites_of(sites.first), first);
  EXPECT_EQ(sites_of(sites.second), second);
  EXPECT_LT(tp::superposed_rmsd(sites, a, b), 1e-5);
  EXPECT_EQ(errors, "");  // all of the smaller end's nodes, at RMSD 0
  EXPECT_EQ(console,
            " Chains of aaaa and bbbb paired by sequence (identity over the shorter chain):\n"
            "   A - B : 100.00 %,     9 residues aligned\n"
            "   B - A : 100.00 %,    10 residues aligned\n"
            "   written [aaaa-bbbb]_Pairing.dat\n"
            "   \n Total common site :             19\n   \n"
            " = - = - = - = - = - = - = - = - = - = - = - = - = - = - = - = - = - = - = - =\n");
  const std::vector<std::string> file = pw::lines_of(dir.read("[aaaa-bbbb]_Pairing.dat"));
  ASSERT_EQ(file.size(), 4u + 3u + 19u);
  EXPECT_EQ(file[0], "Chains of aaaa paired with chains of bbbb by sequence");
  EXPECT_EQ(file[1], "   chain    chain  identity   residues   residues    aligned");
  EXPECT_EQ(file[2], "    aaaa     bbbb         %       aaaa       bbbb      pairs");
  EXPECT_EQ(file[3], "       A        B    100.00         10          9          9");
  EXPECT_EQ(file[4], "       B        A    100.00         10         10         10");
  EXPECT_EQ(file[5], "Residues");
  EXPECT_EQ(file[6], "   chain  residue  name    chain  residue  name");
  EXPECT_EQ(file[7], "       A        1   MET        B      101   MET");
  EXPECT_EQ(file[11], "       A        6   LYS        B      106   LYS");
  EXPECT_EQ(file[25], "       B       10   GLY        A      110   GLY");
}

TEST_F(PairingTest, BySiteAPoorPairingIsToldWithBothFigures) {
  dir.write("[aaaa-bbbb]_Pairing.dat", "an earlier run's pairing\n");
  // Renumbered by 100, the ends share no site.
  EXPECT_TRUE(pair(tp::PairingRule::site).empty());
  EXPECT_EQ(errors, "");
  EXPECT_FALSE(dir.has("[aaaa-bbbb]_Pairing.dat"));
  // Numbered alike, the copies pair by their chain names: each with the other's place.
  dir.write("bbbb.pdb", chain_of('A', 30.0, 0) + chain_of('B', 0.0, 0, 5) + "END\n");
  load();
  const tp::CommonSites sites = pair(tp::PairingRule::site);
  EXPECT_EQ(sites.size(), 19u);
  EXPECT_EQ(sites_of(sites.first), sites_of(sites.second));
  const double rmsd = tp::superposed_rmsd(sites, a, b);
  EXPECT_GT(rmsd, 5.0);
  EXPECT_EQ(errors,
            "Warning! [aaaa.pdb] and [bbbb.pdb] pair poorly: 19 common nodes, 100.0 % of the 19 "
            "nodes of the smaller end, and an RMSD of " + rec::format(rec::layout("(F0.3)"), {rmsd}) +
            " after a least-squares superposition of the common nodes (under 90 % or over 5 "
            "Angstrom is a poor pairing, unless the two conformations differ that much); check that the chains and residue numbers of the two files "
            "correspond, or pair the ends by sequence with a line \"pairing sequence\" in "
            "[Selection.inp].\n");
  // By sequence the copies change partners and the pairing is whole.
  EXPECT_LT(tp::superposed_rmsd(pair(tp::PairingRule::sequence), a, b), 1e-5);
  EXPECT_EQ(errors, "");
}

TEST_F(PairingTest, ASmallShareOfTheNodesIsPoorAtAnyRmsd) {
  // One chain; the second end holds its residues 6-10 as another chain.
  const std::vector<std::string> b_records = pw::lines_of(chain_of('B', 0.0, 0));
  const std::vector<std::string> c_records = pw::lines_of(chain_of('C', 0.0, 0));
  std::string second;
  for (std::size_t k = 0; k < 10; ++k) second += (k < 5 ? b_records[k] : c_records[k]) + "\n";
  dir.write("aaaa.pdb", chain_of('B', 0.0, 0) + "END\n");
  dir.write("bbbb.pdb", second + "END\n");
  load();
  EXPECT_EQ(pair(tp::PairingRule::site).size(), 5u);
  EXPECT_NE(errors.find("pair poorly: 5 common nodes, 50.0 % of the 10 nodes of the smaller end, "
                        "and an RMSD of 0.000 after"),
            std::string::npos)
      << errors;
}

}  // namespace

namespace {

// Ends of one model each pair by site whatever their MODEL numbers (one
// model of an ensemble chosen by a selection); ends of several models pair
// model by model number.
TEST_F(PairingTest, OneModelOfEachEndPairsWhateverItsNumber) {
  const std::string chain = chain_of('A', 0.0, 0);
  const auto model = [&](int m) { return rec::join({"MODEL     ", rec::int_text(m), "\n", chain, "ENDMDL\n"}); };
  const struct {
    const char* what;
    std::string first, second;
    std::size_t common;
    const char* models_line;
    bool poor;
  } cases[] = {
      {"MODEL 3 and MODEL 5", model(3), model(5), 10,
       " Models paired : MODEL 3 of aaaa with MODEL 5 of bbbb\n", false},
      {"the same number", model(4), model(4), 10, "", false},
      // Only model 2 pairs: half of each end's nodes.
      {"models 1-2 and 2-3", model(1) + model(2), model(2) + model(3), 10, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("aaaa.pdb", c.first + "END\n");
    dir.write("bbbb.pdb", c.second + "END\n");
    load();
    const tp::CommonSites sites = pair(tp::PairingRule::site);
    EXPECT_EQ(sites.size(), c.common);
    if (*c.models_line) {
      EXPECT_NE(console.find(c.models_line), std::string::npos) << console;
    } else {
      EXPECT_EQ(console.find("Models paired"), std::string::npos) << console;
    }
    EXPECT_LT(tp::superposed_rmsd(sites, a, b), 1e-5);
    EXPECT_EQ(errors.find("pair poorly: 10 common nodes, 50.0 % of the 20 nodes") != std::string::npos, c.poor)
        << errors;
  }
}

}  // namespace

namespace {

// Aligned residues of different names (point mutations) pair their node
// atoms; chains pair from 90 % identity over the shorter chain.
TEST_F(PairingTest, MutatedResiduesPairWhileTheChainsReachTheIdentity) {
  const auto mutated = [](std::initializer_list<int32_t> numbers) {
    std::string s;
    for (std::string l : pw::lines_of(chain_of('A', 0.0, 1))) {
      int32_t r = 0;
      rec::to_int(rec::columns(l, 23, 4), r);
      for (int32_t n : numbers)
        if (r == n) l.replace(17, 3, "TRP");
      s += l + "\n";
    }
    return s + "END\n";
  };
  const struct {
    const char* what;
    std::string second;
    std::size_t common;
    const char* chain_line;
  } cases[] = {
      {"one mutation of ten: 90 %", mutated({5}), 10, "   A - A :  90.00 %,    10 residues aligned\n"},
      {"two mutations: 80 %", mutated({5, 8}), 0, "   chain A of aaaa : no chain of the other end at 90 % identity or more\n"},
  };
  dir.write("aaaa.pdb", chain_of('A', 0.0, 0) + "END\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("bbbb.pdb", c.second);
    load();
    const tp::CommonSites sites = pair(tp::PairingRule::sequence);
    EXPECT_EQ(sites.size(), c.common);
    EXPECT_NE(console.find(c.chain_line), std::string::npos) << console;
    if (sites.size() == 10) {
      EXPECT_EQ(sites.first[3].residue, 4);  // PHE 4 with TRP 5
      EXPECT_EQ(sites.second[3].residue, 5);
      EXPECT_LT(tp::superposed_rmsd(sites, a, b), 1e-5);
    }
  }
}

}  // namespace
