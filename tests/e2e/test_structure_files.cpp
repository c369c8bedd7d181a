// Structure files as users have them: gzip-compressed and mmCIF files, long
// and upper-case identifiers, DNA, MD files with copies of their chains,
// alternate locations and a ribosome.  The real programs run in a fresh
// directory on real entries; what they write is compared whole with the run
// on the plain PDB file, or with what the peers (gemmi, ProDy, scipy) read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/structure_records.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

const std::string kProdyData = "/usr/lib/python3/dist-packages/prody/tests/datafiles";

// The files of a run of 6ZU5 (`source`, its mmCIF file) in `dir`: its CA and P atoms as
// nodes, cutoff 15, the modes stage as `normal_modes` asks.
void ribosome_dir(ts::TempDir& dir, const std::string& source, const std::string& normal_modes) {
  ts::copy_file(source, dir.file("6zu5.cif"));
  dir.write("PDBList.inp", "6zu5\n====\n");
  dir.write("runANM.inp", "15.0\n1.0\n");
  dir.write("PDB Nodes Atoms.inp", " CA \n P  \n====\n");
  dir.write("Normal_Modes.inp", normal_modes);
}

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
  ribosome_dir(dir, source,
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

// The text of columns first..last (1-based) of a record, without its blanks.
std::string field(const std::string& record, std::size_t first, std::size_t last) {
  std::string f = record.substr(first - 1, last - first + 1);
  f.erase(0, f.find_first_not_of(' '));
  f.erase(f.find_last_not_of(' ') + 1);
  return f;
}

// The mmCIF movie that holds the atoms of a PDB movie, every one in the
// chain `chain_of` its residue number gives.
std::string cif_of_pdb_movie(const std::string& id, const std::string& pdb,
                             std::string (*chain_of)(int)) {
  std::string out = "data_" + id + "\n_entry.id " + id + "\n\nloop_\n";
  for (const char* tag : {"group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id",
                          "label_comp_id", "label_asym_id", "label_entity_id", "label_seq_id",
                          "pdbx_PDB_ins_code", "Cartn_x", "Cartn_y", "Cartn_z", "occupancy",
                          "B_iso_or_equiv", "auth_seq_id", "auth_comp_id", "auth_asym_id",
                          "auth_atom_id", "pdbx_PDB_model_num"})
    out += std::string("_atom_site.") + tag + "\n";
  int model = 1, serial = 0;
  for (const std::string& r : ts::lines_of(pdb)) {
    if (r.starts_with("MODEL")) model = std::stoi(r.substr(6));
    if (!r.starts_with("ATOM")) continue;
    const std::string name = field(r, 13, 16), residue = field(r, 18, 20), number = field(r, 23, 26);
    const std::string chain = chain_of(std::stoi(number));
    const std::string row[] = {"ATOM", std::to_string(++serial), field(r, 77, 78), name, ".",
                               residue, chain, "?", ".", "?", field(r, 31, 38), field(r, 39, 46),
                               field(r, 47, 54), field(r, 55, 60), field(r, 61, 66), number,
                               residue, chain, name, std::to_string(model)};
    for (const std::string& value : row) out.append(value).append(&value == &row[19] ? "\n" : " ");
  }
  return out + "#\n";
}

std::string ubq_chain(int residue) { return residue <= 38 ? "L50" : "S10"; }

TEST(StructureFiles, ChainNamesBeyondThePdbColumnsGiveMmcifMoviesThePeersRead) {
  // The CA atoms of 1UBI, as one chain A in a PDB file and as chains L50 and
  // S10 in an mmCIF file: the same network and modes, the movies of the
  // second as mmCIF files holding every chain name whole.
  const ModesRun plain("1ubi", "1ubi.pdb", ts::read_file(ts::data("pdb1ubi_ca.pdb")));
  ASSERT_EQ(plain.result.status, 0) << plain.result.err;
  const ModesRun run("ubq2", "ubq2.cif", ts::read_file(ts::data("ubq_chains.cif")));
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const auto got = run.outputs("ubq2");
  const auto expected = plain.outputs("1ubi");
  for (const char* mode : {"7", "8"}) {
    SCOPED_TRACE(mode);
    const std::string base = std::string("1ubi_Mode") + mode;
    EXPECT_FALSE(got.count(base + ".pdb"));
    ASSERT_TRUE(got.count(base + ".cif"));
    EXPECT_EQ(got.at(base + ".cif"), cif_of_pdb_movie("1ubi", expected.at(base + ".pdb"), ubq_chain));
    EXPECT_EQ(got.at(base + ".pml"), replaced(expected.at(base + ".pml"), ".pdb\"", ".cif\""));
  }
  for (const char* name : {"1ubi_Hessian.dat", "1ubi_Modes.dat", "1ubi_Fluctuations.dat"})
    EXPECT_EQ(got.at(name), expected.at(name)) << name;
  // The NMD file carries the chain names whole.
  std::string chains = "chainids";
  for (int r = 1; r <= 76; ++r) chains.append(" ").append(ubq_chain(r));
  EXPECT_NE(got.at("1ubi_Modes.nmd").find("\n" + chains + "\n"), std::string::npos);

  const std::string python = ts::python_with("pymol");
  if (python.empty() || ts::python_with("gemmi").empty() || ts::python_with("prody").empty())
    GTEST_SKIP() << "PyMOL, gemmi or ProDy is not installed";
  // gemmi and ProDy read the movie; PyMOL plays it with its script (stopped
  // once loaded: mplay keeps playing).
  run.dir.write("peer.py", R"(
import gemmi, prody
from pymol import cmd
prody.confProDy(verbosity='none')
st = gemmi.read_structure('ubq2_Mode7.cif')
print('gemmi', len(st), ' '.join(ch.name for ch in st[0]), st[0].count_atom_sites())
ag = prody.parseMMCIF('ubq2_Mode7.cif')
print('prody', ag.numCoordsets(), ' '.join(sorted(set(ag.getChids()))), ag.numAtoms())
nmd = prody.parseNMD('ubq2_Modes.nmd')[1]
print('nmd', ' '.join(sorted(set(nmd.getChids()))))
cmd.do('@ubq2_Mode7.pml')
cmd.mstop()
print('pymol', cmd.count_states('ubq2_mode7'), ' '.join(cmd.get_chains('ubq2_mode7')),
      cmd.count_atoms('ubq2_mode7'))
cmd.quit()
)");
  const ts::RunResult peer = ts::shell_in(run.dir.path(), python + " peer.py", 120);
  ASSERT_EQ(peer.status, 0) << peer.out << peer.err;
  EXPECT_NE(peer.out.find("gemmi 20 L50 S10 76\n"), std::string::npos) << peer.out << peer.err;
  EXPECT_NE(peer.out.find("prody 20 L50 S10 76\n"), std::string::npos) << peer.out << peer.err;
  EXPECT_NE(peer.out.find("nmd L50 S10\n"), std::string::npos) << peer.out << peer.err;
  EXPECT_NE(peer.out.find("pymol 20 L50 S10 76\n"), std::string::npos) << peer.out << peer.err;
  EXPECT_EQ(peer.out.find("Error"), std::string::npos) << peer.out;
}

TEST(StructureFiles, TheMoviesOfARibosomeAreMmcifThatPymolPlays) {
  // 6ZU5's 74 chains are named like L50: its movies cannot be PDB files.
  const std::string source = kProdyData + "/mmcif_6zu5.cif";
  if (!fs::exists(source)) GTEST_SKIP() << source << " is not installed (python3-prody-tests)";
  ts::TempDir dir;
  ribosome_dir(dir, source, "modes\n20\nmovies\n1\namplitude\n2.0\nframes\n2\nhessian\n0\n");
  const ts::RunResult r = ts::run_in(dir.path(), ANM_HESSIAN_EXE, "", 600);
  ASSERT_EQ(r.status, 0) << r.err;
  // The movie of the lowest non-trivial mode, after the zero modes.
  const std::string zero = "The dimension of the null space (zero modes) : ";
  const std::string log = dir.read("6zu5_Modes.log");
  ASSERT_NE(log.find(zero), std::string::npos) << log;
  const std::string mode = std::to_string(std::stoi(log.substr(log.find(zero) + zero.size())) + 1);
  EXPECT_FALSE(dir.has("6zu5_Mode" + mode + ".pdb"));
  ASSERT_TRUE(dir.has("6zu5_Mode" + mode + ".cif"));
  const std::string python = ts::python_with("pymol");
  if (python.empty()) GTEST_SKIP() << "PyMOL is not installed";
  dir.write("peer.py", replaced(replaced(R"(
from pymol import cmd
cmd.do('@6zu5_ModeM.pml')
cmd.mstop()
print('pymol', cmd.count_states('6zu5_modeM'), len(cmd.get_chains('6zu5_modeM')),
      cmd.count_atoms('6zu5_modeM'))
cmd.quit()
)", "ModeM", "Mode" + mode), "modeM", "mode" + mode));
  const ts::RunResult peer = ts::shell_in(dir.path(), python + " peer.py", 300);
  ASSERT_EQ(peer.status, 0) << peer.out << peer.err;
  // The nodes are the lines of the node table after its header.
  const std::size_t nodes = ts::lines_of(dir.read("6zu5_Nodes.dat")).size() - 1;
  EXPECT_NE(peer.out.find("pymol 2 74 " + std::to_string(nodes) + "\n"), std::string::npos)
      << peer.out << peer.err;
  EXPECT_EQ(peer.out.find("Error"), std::string::npos) << peer.out;
}

// The CA records of a PDB text as a minimal mmCIF file, residues 1-38 in
// chain L50 and 39-76 in chain S10, the chain `first` first in the file.
std::string ca_mmcif(const std::string& pdb, const std::string& first) {
  std::string out = "data_x\nloop_\n";
  for (const char* tag : {"group_PDB", "id", "label_atom_id", "label_comp_id", "auth_asym_id",
                          "auth_seq_id", "Cartn_x", "Cartn_y", "Cartn_z", "B_iso_or_equiv"})
    out += std::string("_atom_site.") + tag + "\n";
  int serial = 0;
  for (const bool first_chain : {true, false})
    for (const std::string& r : ts::lines_of(pdb)) {
      if (!r.starts_with("ATOM") || field(r, 13, 16) != "CA") continue;
      const std::string chain = ubq_chain(std::stoi(field(r, 23, 26)));
      if ((chain == first) != first_chain) continue;
      const std::string row[] = {"ATOM", std::to_string(++serial), "CA", field(r, 18, 20), chain,
                                 field(r, 23, 26), field(r, 31, 38), field(r, 39, 46),
                                 field(r, 47, 54), field(r, 61, 66)};
      for (const std::string& value : row) out.append(value).append(&value == &row[9] ? "\n" : " ");
    }
  return out;
}

// A straight-line pathway of two ubiquitin conformations (1UBI and the first
// model of 2K39, CA atoms) in a fresh directory, the ends written by `end`.
struct PathwayRun {
  template <class End>
  explicit PathwayRun(End end) {
    const std::string fixtures = std::string(FIXTURES_DIR) + "/pathway_ubq/";
    ts::copy_file(fixtures + "Energy_Function.inp", dir.file("Energy_Function.inp"));
    dir.write("PDB Nodes Atoms.inp", " CA \n====\n");
    dir.write("Transition_Pathway.inp",
              "pathway\nfirst\nubqa\nsecond\nidentifier\nubqb\niterations\n(count)\n0\nRMSD "
              "interval\n(A)\n0.5\nfirst MODEL\nnumber\n1\n");
    const std::string model1 = ts::read_file(ts::data("pdb2k39_ca.pdb"));
    end(dir, "ubqa", ts::read_file(ts::data("pdb1ubi_ca.pdb")));
    end(dir, "ubqb", model1.substr(0, model1.find("ENDMDL")));
    inputs = ts::names_in(dir.path());
    result = ts::run_with_args(dir.path(), PATHWAY_EXE, {"--yes"});
  }
  ts::TempDir dir;
  std::set<std::string> inputs;
  ts::RunResult result;
};

TEST(StructureFiles, PathwaysOfChainsBeyondThePdbColumnsAreMmcifAndPairByChainName) {
  // The ends as PDB files of one chain A.
  const PathwayRun plain([](const ts::TempDir& d, const std::string& id, const std::string& pdb) {
    d.write(id + ".pdb", pdb);
  });
  ASSERT_EQ(plain.result.status, 0) << plain.result.out << plain.result.err;
  const std::string pair = "[ubqa-ubqb]";
  auto read = [&](const std::string& name) { return plain.dir.read(pair + name); };
  // What the mmCIF ends give: the same pathway, its structures as mmCIF.
  auto remarks_of = [](const std::string& pdb) {
    std::string out;
    for (const std::string& r : ts::lines_of(pdb))
      if (r.starts_with("REMARK")) out += "# " + r + "\n";
    return out;
  };
  const std::map<std::string, std::string> expected = {
      {"_Transition Trajectory.cif",
       cif_of_pdb_movie("ubqa", read("_Transition Trajectory.pdb"), ubq_chain)},
      {"_Transition Trajectory.pml",
       replaced(read("_Transition Trajectory.pml"), ".pdb ,", ".cif ,")},
      {"_TopEngStruc.cif", remarks_of(read("_TopEngStruc.pdb")) +
                               cif_of_pdb_movie("ubqa", read("_TopEngStruc.pdb"), ubq_chain)},
      {"_Transition_State.cif",
       remarks_of(read("_Transition_State.pdb")) +
           cif_of_pdb_movie("ubqa", read("_Transition_State.pdb"), ubq_chain)},
      {"_Energy Evaluation[01].dat", read("_Energy Evaluation[01].dat")},
      {"_Energy Evaluation[01].log", read("_Energy Evaluation[01].log")},
      {"_Energy Evaluation[01].svg", read("_Energy Evaluation[01].svg")}};
  // The second end with its chains in the order of the first, and the other
  // way round: the chain table numbers them differently, their names pair.
  for (const char* second_first : {"L50", "S10"}) {
    SCOPED_TRACE(second_first);
    const PathwayRun run([&](const ts::TempDir& d, const std::string& id, const std::string& pdb) {
      d.write(id + ".cif", ca_mmcif(pdb, id == "ubqa" ? "L50" : second_first));
    });
    ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
    EXPECT_NE(run.result.out.find("Total common site :             76\n"), std::string::npos)
        << run.result.out;
    std::set<std::string> written;
    for (const std::string& name : ts::names_in(run.dir.path()))
      if (!run.inputs.count(name) && name.starts_with(pair)) written.insert(name.substr(pair.size()));
    std::set<std::string> names;
    for (const auto& [name, content] : expected) {
      names.insert(name);
      ASSERT_TRUE(run.dir.has(pair + name)) << name;
      EXPECT_EQ(run.dir.read(pair + name), content) << name;
    }
    EXPECT_EQ(written, names);
    if (std::string(second_first) != "L50") continue;
    // gemmi and ProDy read the structures, PyMOL plays the trajectory with
    // its script (stopped once loaded: mplay keeps playing).
    const std::string python = ts::python_with("pymol");
    if (python.empty() || ts::python_with("gemmi").empty() || ts::python_with("prody").empty())
      continue;
    run.dir.write("peer.py", R"(
import gemmi, prody
from pymol import cmd
prody.confProDy(verbosity='none')
for name in ('[ubqa-ubqb]_Transition Trajectory.cif', '[ubqa-ubqb]_TopEngStruc.cif',
             '[ubqa-ubqb]_Transition_State.cif'):
    st = gemmi.read_structure(name)
    ag = prody.parseMMCIF(name)
    print(len(st), ' '.join(ch.name for ch in st[0]), st[0].count_atom_sites(),
          ag.numCoordsets(), ' '.join(sorted(set(ag.getChids()))), ag.numAtoms())
cmd.do('@[ubqa-ubqb]_Transition Trajectory.pml')
cmd.mstop()
print('pymol', cmd.count_states('ubqa-ubqb'), ' '.join(cmd.get_chains('ubqa-ubqb')))
cmd.quit()
)");
    const ts::RunResult peer = ts::shell_in(run.dir.path(), python + " peer.py", 120);
    ASSERT_EQ(peer.status, 0) << peer.out << peer.err;
    std::size_t rows = 0;
    for (const std::string& l : ts::lines_of(expected.at("_Transition Trajectory.cif")))
      rows += l.starts_with("ATOM ");
    const std::string m = std::to_string(rows / 76);
    for (const std::string& line : {m + " L50 S10 76 " + m + " L50 S10 76\n",
                                    std::string("1 L50 S10 76 1 L50 S10 76\n"),
                                    "pymol " + m + " L50 S10\n"})
      EXPECT_NE(peer.out.find(line), std::string::npos) << line << peer.out << peer.err;
    EXPECT_EQ(peer.out.find("Error"), std::string::npos) << peer.out;
    EXPECT_GT(rows / 76, 2u);
  }
}

TEST(StructureFiles, TheSuperposedCopyOfAnMmcifStructureIsMmcif) {
  // deformation_vectors on the ends of PathwayRun, the second to superpose:
  // as PDB files of chain A, and as mmCIF files of chains L50 and S10.
  auto run_in = [](const ts::TempDir& dir, const std::string& extension,
                   std::string (*content)(const std::string&, bool)) {
    const std::string model1 = ts::read_file(ts::data("pdb2k39_ca.pdb"));
    dir.write("ubqa" + extension, content(ts::read_file(ts::data("pdb1ubi_ca.pdb")), true));
    dir.write("ubqs" + extension, content(model1.substr(0, model1.find("ENDMDL")), false));
    // An earlier copy in the other format must not stand in for this one.
    dir.write("ubqb.pdb", ts::read_file(ts::data("pdb1ubi_ca.pdb")));
    dir.write("PDB Nodes Atoms.inp", " CA \n====\n");
    dir.write("Transition_Pathway.inp",
              "pathway\nfirst\nubqa\nsecond\nidentifier\nubqb\niterations\n(count)\n1\nRMSD "
              "interval\n(A)\n0.5\nfirst MODEL\nnumber\n1\n");
    dir.write("Deformation_Vectors.inp",
              "steps\ncutoff\n15.0\n-\ngamma\n1.0\n-\nmodes\n10\n-\nfraction\n0.5\n-\nlargest\n1.0\n"
              "-\nsuperpose\n1\n-\nstructure\nubqs\n");
    return ts::run_in(dir.path(), DEFORMATION_VECTORS_EXE);
  };
  ts::TempDir plain, cif;
  const ts::RunResult p = run_in(plain, ".pdb", [](const std::string& t, bool) { return t; });
  ASSERT_EQ(p.status, 0) << p.out << p.err;
  const ts::RunResult c =
      run_in(cif, ".cif", [](const std::string& t, bool first_end) {
        // The chains of the two ends in opposite orders.
        return ca_mmcif(t, first_end ? "L50" : "S10");
      });
  ASSERT_EQ(c.status, 0) << c.out << c.err;
  EXPECT_NE(c.out.find("   written as ubqb.cif\n"), std::string::npos) << c.out;
  EXPECT_FALSE(cif.has("ubqb.pdb"));
  ASSERT_TRUE(cif.has("ubqb.cif"));
  // The copy holds the moved coordinates of the PDB copy, atom by atom (the
  // program has read it back as the structure to pair).
  std::vector<std::string> moved, copied;
  for (const std::string& r : ts::lines_of(plain.read("ubqb.pdb")))
    if (r.starts_with("ATOM"))
      moved.push_back(field(r, 23, 26) + " " + field(r, 31, 38) + " " + field(r, 39, 46) + " " +
                      field(r, 47, 54));
  for (const std::string& r : ts::lines_of(cif.read("ubqb.cif")))
    if (r.starts_with("ATOM")) {
      std::vector<std::string> v;
      for (std::size_t at = 0, end = 0; at < r.size(); at = end + 1) {
        end = std::min(r.find(' ', at), r.size());
        v.push_back(r.substr(at, end - at));
      }
      ASSERT_EQ(v.size(), 10u) << r;
      copied.push_back(v[5] + " " + v[6] + " " + v[7] + " " + v[8]);
    }
  std::sort(moved.begin(), moved.end());
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, moved);
  // The deformation files are those of the PDB run, but for the chain.
  for (const char* name : {"[ubqa]_DfmVector_Iteration01.xyz", "[ubqb]_DfmVector_Iteration01.xyz"}) {
    SCOPED_TRACE(name);
    std::string a, b;
    for (const std::string& r : ts::lines_of(plain.read(name))) a += r.substr(0, 48) + "\n";
    for (const std::string& r : ts::lines_of(cif.read(name))) b += r.substr(0, 48) + "\n";
    EXPECT_EQ(b, a);
  }
}

}  // namespace
