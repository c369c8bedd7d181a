// The structure-file route: a peer's published Hessian of 1UBI, nodes of
// several models, and the network drawing after the Hessian.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "anm_fixture.hpp"
#include "common/records.hpp"

using anmtest::AnmDir;
using anmtest::right;

namespace {

using Elements = std::map<std::pair<int32_t, int32_t>, double>;

// Every record of a "_Hessian.dat": 1-8 row, 9-16 column, 20-41 value.
Elements read_hessian(const std::string& text, bool& symmetric) {
  Elements all;
  // Starts true so that one element without an exactly equal mirror clears it. A diagonal element
  // is its own mirror, and an empty file counts as symmetric.
  symmetric = true;
  for (const std::string& l : anmtest::lines_of(text)) {
    int32_t row = 0, column = 0;
    double v = 0;
    // The third argument of columns is a width, so the value runs from 20 to 20 + 22 - 1 = 41.
    // EXPECT is used throughout because ASSERT needs a function that returns void.
    EXPECT_TRUE(rec::to_int(rec::columns(l, 1, 8), row) && rec::to_int(rec::columns(l, 9, 8), column) &&
                rec::to_real(rec::columns(l, 20, 22), 15, v))
        << l;
    EXPECT_EQ(l.size(), 41u) << l;
    // emplace keeps the first value and returns false for a position already held, so a record
    // written twice fails here instead of being merged unseen.
    EXPECT_TRUE(all.emplace(std::make_pair(row, column), v).second) << "twice: " << l;
  }
  for (const auto& [rc, v] : all) {
    // The comparison is exact: both halves must have been written with the same digits, not merely
    // close values.
    const auto m = all.find({rc.second, rc.first});
    if (m == all.end() || m->second != v) symmetric = false;
  }
  return all;
}

}  // namespace

// Compares positions and values with the peer's upper triangle; the lower one follows from the
// symmetry check. The peer values are read as free-form lists, not by column.
TEST(HessianStructure, ReproducesTheProDyHessianOf1ubi) {
  AnmDir d;
  d.list({"1ubi"});
  d.params("15", "1");
  d.write("PDB Nodes Atoms.inp", " CA \n====\n");
  ts::copy_file(ts::data("pdb1ubi_ca.pdb"), d.file("1ubi.pdb"));
  const auto r = d.run();
  ASSERT_EQ(r.status, 0) << r.err;

  bool symmetric = false;
  const Elements ours = read_hessian(d.read("1ubi_Hessian.dat"), symmetric);
  EXPECT_TRUE(symmetric);
  Elements peer;
  for (const std::string& l : anmtest::lines_of(ts::read_file(ts::data("anm1ubi_hessian.coo")))) {
    int32_t row = 0, column = 0;
    double v = 0;
    ASSERT_EQ(rec::list_record(l, {row, column, v}), rec::Status::ok) << l;
    peer[{row, column}] = v;
  }
  // Guards the reference itself: a data file cut short, or one with repeated positions that the
  // map would merge, fails before anything is compared.
  ASSERT_EQ(peer.size(), 13308u);
  int64_t upper = 0;
  for (const auto& [rc, v] : ours)
    if (rc.first <= rc.second) {
      ++upper;
      const auto p = peer.find(rc);
      ASSERT_NE(p, peer.end()) << rc.first << " " << rc.second << " not in the peer's Hessian";
      EXPECT_NEAR(v, p->second, 1e-5) << rc.first << " " << rc.second;
    }
  // Every upper element of ours was found in the peer's map, so equal counts mean the two sets of
  // positions are the same and the peer holds no element that we lack.
  EXPECT_EQ(upper, static_cast<int64_t>(peer.size()));
  // The printed total counts both triangles and the diagonal, hence ours.size() and not upper.
  EXPECT_NE(r.out.find("The total non-zero matrix elements is : " +
                       right(std::to_string(ours.size()), 24)),
            std::string::npos);
}

TEST(HessianStructure, NodesOfEveryModelJoinTheNetwork) {
  AnmDir d;
  d.list({"twom"});
  d.params("5.0", "1.0");
  d.node_atoms();
  std::string pdb;
  for (int m = 1; m <= 2; ++m) {
    // Shifts model 2 by 1 along y. Without it the nodes of the two models would coincide, and
    // coincident nodes in contact get no Hessian.
    const double y = m;
    pdb += "MODEL        " + std::to_string(m) + "\n";
    pdb += ts::atom({.y = y}) + ts::atom({.name = " CB ", .x = 1, .y = y}) +
           ts::atom({.residue = "GLY", .number = 2, .x = 3, .y = y});
    pdb += "ENDMDL\n";
  }
  d.write("twom.pdb", pdb);
  ASSERT_EQ(d.run().status, 0);
  const std::string log = d.read("twom_Hessian.log");
  // Two nodes from each model: the CB atoms are not node atoms, or the count would be 6. The
  // farthest pair is sqrt(3*3 + 1*1), about 3.16, apart, so 6 bonds / 4 nodes = 1.5.
  EXPECT_NE(log.find("The total nodes numbe is : " + right("4", 12)), std::string::npos);
  // All 6 pairs within 5: both models' nodes, and across the models.
  EXPECT_NE(log.find("The average bond number per node is : " + right("1.5000000000000000", 25)),
            std::string::npos)
      << log;
}

TEST(HessianStructure, DrawsTheNetworkOnlyWithItsParameterFile) {
  AnmDir d;
  d.list({"twop", "twox"});
  d.params("5.0", "1.0");
  d.node_atoms();
  d.write("twop.pdb", ts::atom({}) +
                          ts::atom({.residue = "GLY", .number = 2, .x = 2}));
  d.write("twox.xyz", "2\n0 0 0\n2 0 0\n");
  ASSERT_EQ(d.run().status, 0);
  EXPECT_FALSE(d.has("twop_network.py"));
  // Kept from the run without a drawing, as the reference for the files left by the failing run
  // below.
  const std::string hessian = d.read("twop_Hessian.dat"), log = d.read("twop_Hessian.log");

  d.example("Network_illustration.inp");
  d.example("Color Palette.dat");
  ASSERT_EQ(d.run().status, 0);
  EXPECT_TRUE(d.has("twop_network.py"));
  EXPECT_FALSE(d.has("twox_network.py"));  // the node-file route never draws

  // A failing drawing stops the run, after the Hessian and its log are whole.
  std::string params = d.read("Network_illustration.inp");
  // The 5 is the length of "\nred\n". Should the example no longer hold that line, find gives npos
  // and replace throws, so the test cannot go on with unchanged parameters.
  params.replace(params.find("\nred\n"), 5, "\nnosuchcolour\n");
  d.write("Network_illustration.inp", params);
  // Removes the script of the successful run; otherwise the last check would find that old file.
  std::remove(d.file("twop_network.py").c_str());
  const auto r = d.run();
  EXPECT_EQ(r.status, 1);
  // The whole stream is compared, so no "Normal end." may follow the error.
  EXPECT_EQ(r.err, "Error! Unkonwn color input [Color_node]\n");
  EXPECT_EQ(d.read("twop_Hessian.dat"), hessian);
  EXPECT_EQ(d.read("twop_Hessian.log"), log);
  EXPECT_FALSE(d.has("twop_network.py"));
}

// Nodes of several models pooled into one network are told once per
// structure on the error stream; the console, the log and the Hessian are
// those of the pooled network.
TEST(HessianStructure, PoolingSeveralModelsIsToldOnTheErrorStream) {
  const std::string one_model = "MODEL        1\n" + ts::atom({}) +
                                ts::atom({.residue = "GLY", .number = 2, .x = 3}) + "ENDMDL\n";
  // Model 2 holds no node atom: only model 1 is in the network.
  const std::string one_with_nodes = one_model + "MODEL        2\n" +
                                     ts::atom({.name = " CB "}) + "ENDMDL\n";
  // The errors field is all that is expected ahead of "Normal end.". The last case has two MODEL
  // records but nodes in only one, so counting records instead of models with nodes would fail it.
  const struct {
    const char* what;
    std::string pdb;
    std::string errors;
  } cases[] = {
      {"2K39, three NMR models", ts::read_file(ts::data("pdb2k39_truncated.pdb")),
       "Warning! [ensm.pdb]: 228 atoms replaced by an atom of another name outside the atom-name "
       "table in the same residue (such names share one slot), first at model 1, chain A, residue "
       "1, atom \" HB2\"; only the atom read last is kept.\n"
       "Warning! [ensm.pdb]: the nodes of 3 models (MODEL 1 to 3) are pooled into one network of "
       "30 nodes; give each model a file of its own for a network per model.\n"},
      {"one model", one_model, ""},
      {"one model with nodes", one_with_nodes, ""},
  };
  for (const auto& c : cases) {
    // Both routes must give the same error stream; the spherical one is chosen here just by adding
    // its input files.
    for (const bool spherical : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (spherical ? ", spherical route" : ""));
      AnmDir d;
      d.list({"ensm"});
      d.params("15.0", "1.0");
      d.write("PDB Nodes Atoms.inp", " CA \n====\n");
      d.write("ensm.pdb", c.pdb);
      if (spherical) {
        d.write("spherical_pertubation.inp", "c\nc\n0\nc\nc\n1.0\nc\nc\n1.0\n");
        d.example("Amino Acids List.inp");
      }
      const auto r = d.run();
      ASSERT_EQ(r.status, 0) << r.err;
      // Equality rather than a search, so a warning told twice, or in another order, fails as
      // well.
      EXPECT_EQ(r.err, c.errors + "Normal end.\n");
      EXPECT_EQ(r.out.find("Warning"), std::string::npos);
      EXPECT_EQ(d.read("ensm_Hessian.log").find("Warning"), std::string::npos);
    }
  }
}
