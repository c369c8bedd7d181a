// Structure files as users have them: gzip-compressed and mmCIF files, long
// and upper-case identifiers, DNA, MD files with copies of their chains,
// alternate locations and a ribosome.  The real programs run in a fresh
// directory on real entries; what they write is compared whole with the run
// on the plain PDB file, or with what the peers (gemmi, ProDy, scipy) read.
#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

const std::string kProdyData = "/usr/lib/python3/dist-packages/prody/tests/datafiles";

// Every occurrence of `from` in `text` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A directory with the inputs of the bundled modes example for one structure
// file `file` listed as `id`.
struct ModesRun {
  ModesRun(const std::string& id, const std::string& file, const std::string& content) {
    const std::string example = std::string(EXAMPLES_DIR) + "/anm_modes/";
    for (const char* name : {"Normal_Modes.inp", "PDB Nodes Atoms.inp", "runANM.inp"})
      ts::copy_file(example + name, dir.file(name));
    dir.write("PDBList.inp", id + "\n====\n");
    dir.write(file, content);
    inputs = ts::names_in(dir.path());
    result = ts::run_in(dir.path(), ANM_HESSIAN_EXE);
  }
  // The files the run wrote, and its console as "console.out", each under
  // its name and with `id` written as "1ubi".
  std::map<std::string, std::string> outputs(const std::string& id) const {
    std::map<std::string, std::string> out;
    for (const std::string& name : ts::names_in(dir.path()))
      if (!inputs.count(name)) out[replaced(name, id, "1ubi")] = replaced(dir.read(name), id, "1ubi");
    out["console.out"] = replaced(result.out, id, "1ubi");
    return out;
  }
  ts::TempDir dir;
  std::set<std::string> inputs;
  ts::RunResult result;
};

std::string gzipped(const std::string& text) {
  ts::TempDir tmp;
  tmp.write("plain", text);
  const ts::RunResult r = ts::shell_in(tmp.path(), "gzip -n plain");
  EXPECT_EQ(r.status, 0) << r.err;
  return tmp.read("plain.gz");
}

TEST(StructureFiles, GzipAndOtherNamesGiveThePlainFilesBytes) {
  const std::string pdb = ts::read_file(ts::data("pdb1ubi.pdb"));
  const ModesRun plain("1ubi", "1ubi.pdb", pdb);
  ASSERT_EQ(plain.result.status, 0) << plain.result.err;
  const auto expected = plain.outputs("1ubi");
  ASSERT_GT(expected.size(), 10u);
  const struct {
    const char* id;
    const char* file;
    std::string content;
  } cases[] = {
      {"1ubi", "1ubi.pdb.gz", gzipped(pdb)},
      {"1ubi", "1ubi.ent.gz", gzipped(pdb)},
      // Gzip bytes under the plain name are decompressed too.
      {"1ubi", "1ubi.pdb", gzipped(pdb)},
      // A long identifier (the extended PDB identifiers), and an upper-case
      // identifier of a lower-case file.
      {"pdb_00001ubi", "pdb_00001ubi.pdb", pdb},
      {"1UBI", "1ubi.pdb", pdb},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ModesRun run(c.id, c.file, c.content);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    auto got = run.outputs(c.id);
    // The console and the logs name the file read.
    for (const char* name : {"console.out", "1ubi_Hessian.log"}) {
      const std::string read = "Reading File : " + replaced(c.file, c.id, "1ubi") + "\n";
      ASSERT_NE(got[name].find(read), std::string::npos) << name;
      got[name] = replaced(got[name], read, "Reading File : 1ubi.pdb\n");
    }
    for (const auto& [name, content] : expected) {
      ASSERT_TRUE(got.count(name)) << name;
      EXPECT_EQ(got[name], content) << name;
    }
    EXPECT_EQ(got.size(), expected.size());
  }
}

TEST(StructureFiles, AnMmcifFileGivesTheNetworkAndModesOfItsPdbFile) {
  // 1ubi_gemmi.cif: gemmi's mmCIF of pdb1ubi.pdb.
  const ModesRun plain("1ubi", "1ubi.pdb", ts::read_file(ts::data("pdb1ubi.pdb")));
  const std::string cif = ts::read_file(ts::data("1ubi_gemmi.cif"));
  for (const char* file : {"1ubi.cif", "1ubi.cif.gz"}) {
    SCOPED_TRACE(file);
    const ModesRun run("1ubi", file, std::string(file).ends_with(".gz") ? gzipped(cif) : cif);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_NE(run.result.out.find(std::string("Reading File : ") + file + "\n"), std::string::npos);
    for (const char* name : {"1ubi_Hessian.dat", "1ubi_Modes.dat", "1ubi_Nodes.dat",
                             "1ubi_Fluctuations.dat", "1ubi_Mode7.pdb", "1ubi_Modes.nmd"})
      EXPECT_EQ(run.dir.read(name), plain.dir.read(name)) << name;
  }
}

TEST(StructureFiles, AMissingStructureListsTheNamesLookedFor) {
  ts::TempDir dir;
  dir.write("PDBList.inp", "Abc1\n====\n");
  dir.write("runANM.inp", "15.0\n1.0\n");
  const ts::RunResult r = ts::run_in(dir.path(), ANM_HESSIAN_EXE);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Error: PDB and XYZ file does not exists! [PDBid] : Abc1 (looked for "
                       "Abc1.pdb, Abc1.cif, Abc1.cif.gz, Abc1.pdb.gz, Abc1.ent.gz, abc1.pdb, "
                       "abc1.cif, abc1.cif.gz, abc1.pdb.gz, abc1.ent.gz, Abc1.xyz)\n"),
            std::string::npos)
      << r.out;
}

// The nodes of one anm_hessian run on a real entry, from its log.
struct NodeRun {
  NodeRun(const std::string& id, const std::string& file, const std::string& source,
          const std::string& names) {
    ts::copy_file(source, dir.file(file));
    dir.write("PDBList.inp", id + "\n====\n");
    dir.write("runANM.inp", "15.0\n1.0\n");
    dir.write("PDB Nodes Atoms.inp", names + "====\n");
    result = ts::run_in(dir.path(), ANM_HESSIAN_EXE, "", 300);
    log = dir.read(id + "_Hessian.log");
  }
  // The number after `label` on the console.
  double figure(const std::string& label) const {
    const std::size_t at = result.out.find(label);
    EXPECT_NE(at, std::string::npos) << label << result.out;
    return at == std::string::npos ? -1 : std::stod(result.out.substr(at + label.size()));
  }
  ts::TempDir dir;
  ts::RunResult result;
  std::string log;
};

TEST(StructureFiles, DnaAndMdCopiesKeepEveryNode) {
  const struct {
    const char* what;
    const char* source;
    const char* names;
    int nodes;
    bool copies_coincide;
  } cases[] = {
      // 3MHT: 327 CA of chain A and the P of the DNA strands C and D.
      {"DNA and protein", "pdb3mht.pdb", " CA \n P  \n", 351, false},
      // A CHARMM file of 1TW7: chains PROA and PROB told apart by their
      // segment identifiers only.
      {"an MD file", "pdb1tw7_step3_charmm2namd.pdb", " CA \n", 198, false},
      // The same written twice, with its TER records, hybrid-36 residue and
      // serial numbers in the solvent: the second copy lies on the first, so
      // the network is refused after its nodes are counted.
      {"a doubled MD file", "pdb1tw7_step3_charmm2namd_doubled_h36.pdb", " CA \n", 396, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = kProdyData + "/" + c.source;
    if (!fs::exists(source)) GTEST_SKIP() << source << " is not installed (python3-prody-tests)";
    const NodeRun run("case", "case.pdb", source, c.names);
    EXPECT_EQ(run.result.status, c.copies_coincide ? 1 : 0) << run.result.err;
    EXPECT_EQ(run.figure("The total nodes numbe is :"), c.nodes);
    if (c.copies_coincide) {
      EXPECT_NE(run.result.out.find("Error! The nodes 1 and 199 of [case] lie at the same position"),
                std::string::npos) << run.result.out;
    }
  }
}

TEST(StructureFiles, ARibosomeOfMmcifHasTheNodesAndContactsOfThePeers) {
  // 6ZU5: 165,175 atoms in 74 chains named like L50, mmCIF only.
  const std::string source = kProdyData + "/mmcif_6zu5.cif";
  if (!fs::exists(source)) GTEST_SKIP() << source << " is not installed (python3-prody-tests)";
  const NodeRun run("6ZU5", "6zu5.cif", source, " CA \n P  \n");
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_NE(run.log.find("Reading File : 6zu5.cif\n"), std::string::npos);
  EXPECT_NE(run.log.find("Chain   Range  :    37 to   110\n"), std::string::npos) << run.log;
  const double nodes = run.figure("The total nodes numbe is :");
  const double pairs = run.figure("The average bond number per node is :") * nodes;
  const std::string python = ts::python_with("scipy.spatial");
  if (python.empty() || ts::python_with("gemmi").empty())
    GTEST_SKIP() << "gemmi or scipy is not installed";
  // The CA and P atoms of the polymer residues gemmi reads, with the first
  // conformer, and their pairs within the cutoff counted by a k-d tree.
  run.dir.write("peer.py", R"(
import gemmi, numpy as np
from scipy.spatial import cKDTree
st = gemmi.read_structure('6zu5.cif')
st.remove_alternative_conformations()
xyz = [a.pos.tolist() for ch in st[0] for r in ch if r.het_flag == 'A' or r.name == 'MSE'
       for a in r if a.name in ('CA', 'P')]
print(len(xyz), len(cKDTree(np.array(xyz)).query_pairs(15.0)))
)");
  const ts::RunResult peer = ts::shell_in(run.dir.path(), python + " peer.py", 300);
  ASSERT_EQ(peer.status, 0) << peer.err;
  EXPECT_EQ(peer.out, std::to_string(static_cast<long>(nodes)) + " " +
                          std::to_string(std::lround(pairs)) + "\n");
}

TEST(StructureFiles, ARibosomesModesAreThoseOfASparseReference) {
  // 6ZU5's 14,218 CA and P nodes at cutoff 15: seven zero modes (one part
  // nearly free) and the 20 lowest non-trivial eigenvalues of scipy's
  // shift-invert solution (tests/data/README.md); the modes without the
  // Hessian file.  The reference holds gemmi's coordinates as 4-byte reals,
  // as the structure library does.
  const std::string source = kProdyData + "/mmcif_6zu5.cif";
  if (!fs::exists(source)) GTEST_SKIP() << source << " is not installed (python3-prody-tests)";
  ts::TempDir dir;
  ts::copy_file(source, dir.file("6zu5.cif"));
  dir.write("PDBList.inp", "6zu5\n====\n");
  dir.write("runANM.inp", "15.0\n1.0\n");
  dir.write("PDB Nodes Atoms.inp", " CA \n P  \n====\n");
  dir.write("Normal_Modes.inp",
            "Modes\n20\nMovies\n0\nAmplitude\n2.0\nFrames\n20\nHessian file\n0\n");
  const ts::RunResult r = ts::run_in(dir.path(), ANM_HESSIAN_EXE, "", 300);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(dir.has("6zu5_Hessian.dat"));
  const std::string log = dir.read("6zu5_Modes.log");
  EXPECT_NE(log.find("The dimension of the null space (zero modes) : 7\n"), std::string::npos) << log;
  EXPECT_NE(log.find("The spectrum check : passed, 27 eigenvalues below"), std::string::npos) << log;
  std::istringstream modes(dir.read("6zu5_Modes.dat"));
  std::string line;
  while (std::getline(modes, line) && line.starts_with("#")) {
  }
  std::istringstream first_row(line);
  std::vector<double> values(27);
  for (double& v : values) first_row >> v;
  std::istringstream ref(ts::read_file(ts::data("anm6zu5_ca_p_evalues.dat")));
  for (int k = 0; k < 27; ++k) {
    int index = 0;
    double expected = 0.0;
    ref >> index >> expected;
    SCOPED_TRACE(index);
    EXPECT_NEAR(values[static_cast<std::size_t>(k)], expected, 1e-7 * std::fabs(expected) + 1e-12);
  }
}

TEST(StructureFiles, AlternateLocationsGiveTheModesOfProdysDefault) {
  const std::string python = ts::python_with("prody");
  if (python.empty()) GTEST_SKIP() << "ProDy is not installed";
  // 1EJG: alternate locations A and B (residue 22 is PRO in A, SER in B).
  ts::TempDir dir;
  ts::copy_file(ts::data("pdb1ejg.pdb"), dir.file("1ejg.pdb"));
  dir.write("PDBList.inp", "1ejg\n====\n");
  dir.write("runANM.inp", "15.0\n1.0\n");
  dir.write("PDB Nodes Atoms.inp", " CA \n====\n");
  ts::copy_file(std::string(EXAMPLES_DIR) + "/anm_modes/Normal_Modes.inp", dir.file("Normal_Modes.inp"));
  const ts::RunResult r = ts::run_in(dir.path(), ANM_HESSIAN_EXE);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Warning! [1ejg.pdb]: 17 residues have alternate locations (column 17); "
                       "each keeps one (A in 17); 194 atoms of other alternate locations dropped"),
            std::string::npos)
      << r.err;
  dir.write("peer.py", R"(
import numpy as np, prody
prody.confProDy(verbosity='none')
ca = prody.parsePDB('1ejg.pdb').select('calpha')
anm = prody.ANM()
anm.buildHessian(ca, cutoff=15.0, gamma=1.0)
anm.calcModes(20)
m = np.loadtxt('1ejg_Modes.dat')
assert m.shape == (1 + 3 * ca.numAtoms(), 26), m.shape
assert np.allclose(m[0, 6:], anm.getEigvals(), rtol=1e-5, atol=0), (m[0, 6:], anm.getEigvals())
overlap = np.abs(np.sum(m[1:, 6:] * anm.getArray(), axis=0))
assert overlap.min() > 1 - 1e-5, overlap
print('same modes')
)");
  const ts::RunResult peer = ts::shell_in(dir.path(), python + " peer.py", 300);
  EXPECT_EQ(peer.status, 0) << peer.out << peer.err;
  EXPECT_NE(peer.out.find("same modes"), std::string::npos) << peer.out << peer.err;
}

}  // namespace
