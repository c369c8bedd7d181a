// ensemble_modes as users run it: on the 116 models of 2K39 against ProDy's
// iterative superposition, PCA and overlaps; members from several files as
// from one multi-model file; the plot in a browser; and the refusals, each
// leaving no output.
#include <gtest/gtest.h>

#ifdef ENSEMBLE_MODES_EXE

#include <set>
#include <string>
#include <vector>

#include "support/structure_records.hpp"
#include "support/svg_check.hpp"
#include "support/test_support.hpp"

namespace {

// Suffixes that follow the first identifier listed in Ensemble.inp: a list starting with m001
// gives m001_PCA.dat. The refusal test plants a file under each of them and checks afterwards what
// became of it.
const char* const kOutputs[] = {"_PCA.dat", "_PCA_Nodes.dat", "_PCA_Projection.dat", "_PCA_Projection.svg",
                                "_PCA_ANM_Overlap.dat", "_PCA.log"};

// The bundled example's inputs in a fresh directory.
void copy_example(const ts::TempDir& tmp) {
  const std::string source = std::string(EXAMPLES_DIR) + "/ensemble";
  // A test that needs its own Ensemble.inp writes it after this copy, since the bundled one would
  // otherwise replace it.
  for (const std::string& name : ts::names_in(source)) ts::copy_file(source + "/" + name, tmp.file(name));
}

std::string ensemble_input(const std::vector<std::string>& ids, int components) {
  std::string text = "Members\n";
  for (const std::string& id : ids) text += id + "\n";
  return text + "====\nNumber of principal components\n" + std::to_string(components) + "\n";
}

// The text of a file from its line `first` (1-based) on.
std::string from_line(const std::string& text, std::size_t first) {
  // Each pass steps over one newline, so `first` = 2 drops one line and `first` = 1 returns the
  // whole text. A text with too few lines gives an empty string.
  std::size_t pos = 0;
  for (std::size_t k = 1; k < first && pos != std::string::npos; ++k) {
    pos = text.find('\n', pos);
    if (pos != std::string::npos) ++pos;
  }
  return pos == std::string::npos ? "" : text.substr(pos);
}

TEST(EnsembleModes, AgreesWithProDyOnThe116ModelsOf2K39) {
  const std::string python = ts::python_with("prody");
  if (python.empty()) GTEST_SKIP() << "no Python with ProDy (apt-get install python3-prody)";
  ts::TempDir tmp;
  copy_example(tmp);
  const ts::RunResult r = ts::run_in(tmp.path(), ENSEMBLE_MODES_EXE);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The first row of the PCA file holds the variances, the other 228 the x, y and z of 76 nodes,
  // one column per component. The sign of an eigenvector is arbitrary, so overlaps and projections
  // are compared by absolute value. All ten variances must agree, but only the first five
  // components must reach an overlap of 0.999; the minimum over all ten is just printed. The
  // reference ANM is built on the first coordinate set after superposition.
  tmp.write("peer.py", R"(import sys, numpy as np, prody
prody.confProDy(verbosity='none')
ens = prody.Ensemble(prody.parsePDB('2k39.pdb'))
ens.iterpose()
pca = prody.PCA(); pca.buildCovariance(ens); pca.calcModes(10)
m = np.loadtxt('2k39_PCA.dat')
assert m.shape == (1 + 3 * 76, 10), m.shape
rel = np.max(np.abs(m[0] - pca.getEigvals()) / pca.getEigvals())
ov = np.abs(np.sum(m[1:] * pca.getEigvecs(), axis=0))
anm = prody.ANM(); anm.buildHessian(ens.getCoordsets()[0], cutoff=15.0, gamma=1.0); anm.calcModes(20)
table = np.loadtxt('2k39_PCA_ANM_Overlap.dat')
ref = prody.calcOverlap(pca, anm)
dt = np.max(np.abs(np.abs(table) - np.abs(ref)))
p = np.loadtxt('2k39_PCA_Projection.dat')
dp = np.max(np.abs(np.abs(p[:, 3:]) - np.abs(prody.calcProjection(ens, pca[:10], rmsd=False))))
print('variances', rel, 'overlaps', ov.min(), ov[:5].min(), 'table', dt, 'projections', dp)
ok = rel < 1e-4 and ov[:5].min() >= 0.999 and dt < 1e-5 and dp < 1e-4
# the models and structures columns
ok = ok and (p[:, 0] == np.arange(1, 117)).all() and (p[:, 1] == 1).all() and (p[:, 2] == np.arange(1, 117)).all()
sys.exit(0 if ok else 1)
)");
  // Standard error is merged into the output so that a Python traceback shows up in the failure
  // message.
  const ts::RunResult peer = ts::shell_in(tmp.path(), python + " peer.py 2>&1", 300);
  EXPECT_EQ(peer.status, 0) << peer.out << peer.err;
}

// Models 1-12 of 2K39 as one file, and as twelve files of one model each:
// the same members in the same order, so the same components and overlaps.
TEST(EnsembleModes, SeveralFilesAreTheMembersOfOneMultiModelFile) {
  const std::string all = ts::read_file(ts::data("pdb2k39_ca.pdb"));
  std::vector<std::string> models;
  std::string current, head;
  for (const std::string& line : ts::lines_of(all)) {
    // Only ATOM records are kept for a model, and its MODEL and ENDMDL lines are left out, so the
    // loop below can wrap the same atoms either way.
    if (line.rfind("MODEL", 0) == 0) {
      current.clear();
    } else if (line.rfind("ENDMDL", 0) == 0) {
      models.push_back(current);
    } else if (line.rfind("ATOM", 0) == 0) {
      current += line + "\n";
    } else if (models.empty() && current.empty()) {
      // Only records met before the first atom of the first model count as the head; later ones of
      // other kinds, such as TER, are dropped.
      head += line + "\n";
    }
  }
  // Must stop the test on failure, as the loop below indexes the first twelve models unchecked.
  ASSERT_EQ(models.size(), 116u);
  ts::TempDir one, many;
  std::string multi = head;
  std::vector<std::string> ids;
  for (int k = 0; k < 12; ++k) {
    multi += "MODEL     " + std::to_string(k + 1) + "\n" + models[static_cast<std::size_t>(k)] + "ENDMDL\n";
    char id[8];
    std::snprintf(id, sizeof id, "m%03d", k + 1);
    ids.push_back(id);
    // Without a MODEL record the file's single model counts as number 1, which the projection rows
    // checked below rely on.
    many.write(ids.back() + ".pdb", head + models[static_cast<std::size_t>(k)] + "END\n");
  }
  one.write("ubqa.pdb", multi + "END\n");
  for (const ts::TempDir* d : {&one, &many}) {
    copy_example(*d);
    ts::write_file(d->file("Ensemble.inp"), ensemble_input(d == &one ? std::vector<std::string>{"ubqa"} : ids, 6));
    const ts::RunResult r = ts::run_in(d->path(), ENSEMBLE_MODES_EXE);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  // The first line names the first identifier; the rest is the same.
  EXPECT_EQ(from_line(many.read("m001_PCA.dat"), 2), from_line(one.read("ubqa_PCA.dat"), 2));
  EXPECT_EQ(from_line(many.read("m001_PCA_ANM_Overlap.dat"), 2),
            from_line(one.read("ubqa_PCA_ANM_Overlap.dat"), 2));
  // The projections name each member's structure and model.
  const std::vector<std::string> a = ts::lines_of(one.read("ubqa_PCA_Projection.dat"));
  const std::vector<std::string> b = ts::lines_of(many.read("m001_PCA_Projection.dat"));
  // Two heading lines, one line per structure, then one row per member: 15 lines for the single
  // file, 26 for the twelve. Rows therefore start at index 3 in `a` and at index 14 in `b`.
  ASSERT_EQ(a.size(), 2u + 1 + 12);
  ASSERT_EQ(b.size(), 2u + 12 + 12);
  EXPECT_EQ(b[3], "# structure 2: [m002]");
  for (std::size_t k = 0; k < 12; ++k) {
    const auto member = static_cast<int32_t>(k + 1);
    // The first 22 characters are the member, structure and model columns (8 + 6 + 8), which
    // differ by design; the projections after them must match as text. The fifth member reads 5,
    // 1, 5 in the single file and 5, 5, 1 among the twelve.
    EXPECT_EQ(a[3 + k].substr(22), b[14 + k].substr(22));
    EXPECT_EQ(a[3 + k].substr(0, 22), rec::format(rec::layout("(I8,I6,I8)"), {member, 1, member}));
    EXPECT_EQ(b[14 + k].substr(0, 22), rec::format(rec::layout("(I8,I6,I8)"), {member, member, 1}));
  }
}

TEST(EnsembleModes, ThePlotOpensInABrowser) {
  ts::TempDir tmp;
  copy_example(tmp);
  ASSERT_EQ(ts::run_in(tmp.path(), ENSEMBLE_MODES_EXE).status, 0);
  const ts::SvgCheck c = ts::check_svg(tmp.file("2k39_PCA_Projection.svg"), 800, 600, {"1f5fbf", "d62728"});
  ASSERT_TRUE(c.parsed) << c.failure;
  const std::set<std::string> texts(c.texts.begin(), c.texts.end());
  EXPECT_TRUE(texts.count("PC1 (Å), 37.9% of the variance")) << c.texts.size();
  EXPECT_TRUE(texts.count("PC2 (Å), 26.2% of the variance"));
  // Skipping comes after the label checks, so those still count where the plot can not be
  // rendered.
  if (!c.skipped.empty()) GTEST_SKIP() << c.skipped;
  EXPECT_TRUE(c.rendered) << c.failure;
}

// Inputs that stop the run: status 1, the message, and no output of the
// identifier (an earlier run's outputs are removed too).
TEST(EnsembleModes, RefusesFaultyInputsAndLeavesNoOutput) {
  // `removed`: the fault is met once the identifier of the outputs is
  // known, and an earlier run's outputs are gone; before that (a faulty
  // parameter file) nothing is removed.
  struct Case {
    const char* what;
    // The one input replaced by `content`; the other inputs stay valid, so the run can only stop
    // at the fault named.
    const char* file;
    std::string content;
    // A part of the expected text, looked for in standard output and standard error together.
    const char* message;
    bool removed;
  };
  // Two models of four atoms spaced 3.8 apart along x, the second shifted by 1 in y. That is one
  // member short of the three needed; together with the 116 models of 2k39 it makes the 118
  // members of the second case.
  std::string two_models;
  for (int m = 1; m <= 2; ++m) {
    two_models += "MODEL     " + std::to_string(m) + "\n";
    for (int r = 1; r <= 4; ++r) {
      ts::Atom a;
      a.number = r;
      a.serial = r;
      a.x = 3.8 * r;
      a.y = m;
      two_models += ts::atom(a);
    }
    two_models += "ENDMDL\n";
  }
  const Case cases[] = {
      {"two members", "Ensemble.inp", ensemble_input({"twom"}, 5),
       "Error! The ensemble of [Ensemble.inp] has 2 members: principal components need at least 3",
       true},
      {"no common node", "Ensemble.inp", ensemble_input({"twom", "2k39"}, 5),
       "Error! The 118 members of [Ensemble.inp] share 0 nodes", true},
      {"no node atom", "PDB Nodes Atoms.inp", " N  \n====\n", "[twom.pdb] holds no node: no member", true},
      {"a missing structure", "Ensemble.inp", ensemble_input({"twom", "none"}, 5),
       "Error: PDB file does not exists! [PDBid] : none", true},
      {"an identifier twice", "Ensemble.inp", ensemble_input({"twom", "twom"}, 5),
       "[twom] on line 3 of [Ensemble.inp] stands on an earlier line too", false},
      {"one component", "Ensemble.inp", ensemble_input({"twom"}, 1),
       "Error! The number of principal components in [Ensemble.inp], record 5, is 1: use 2 to 1000",
       false},
      {"no ==== line", "Ensemble.inp", "Members\ntwom\n", "Fatal: Ensemble.inp", false},
      {"no identifier", "Ensemble.inp", ensemble_input({}, 5), "lists no structure identifier", false},
      {"an unsafe identifier", "Ensemble.inp", ensemble_input({"twom", "a/b"}, 5),
       "can not stand in a file name", false},
      {"a bad mode count", "Normal_Modes.inp", "k\n0\nm\n0\na\n2.0\nf\n20\n",
       "Error! The number of non-trivial modes in [Normal_Modes.inp], record 2, is 0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ts::TempDir tmp;
    copy_example(tmp);
    tmp.write("twom.pdb", two_models);
    // A valid list for the cases that spoil another file. It has to precede the write of the
    // case's own file, which may be Ensemble.inp itself.
    tmp.write("Ensemble.inp", ensemble_input({"twom", "2k39"}, 5));
    // Every list that names an identifier starts with twom, so these are the names the run would
    // use for its outputs.
    for (const char* o : kOutputs) tmp.write(std::string("twom") + o, "earlier run");
    tmp.write(c.file, c.content);
    const ts::RunResult r = ts::run_in(tmp.path(), ENSEMBLE_MODES_EXE);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    for (const char* o : kOutputs) {
      const std::string name = std::string("twom") + o;
      if (c.removed) {
        EXPECT_FALSE(tmp.has(name)) << name;
      } else {
        // Comparing the content shows that the file was neither removed nor rewritten.
        EXPECT_EQ(tmp.read(name), "earlier run") << name;
      }
    }
  }
}

}  // namespace

#endif
