// The pathway program run for real in a temporary directory: parameter
// file and identifier checks, the confirmation through standard input, whole
// runs on two conformers of a real molecule compared file by file with
// committed copies, and the peer readers (gemmi, PyMOL).
#include <gtest/gtest.h>

#include <cstdio>

#include <cstdlib>
#include <filesystem>

#include "pathway/Transition_Pathway.hpp"
#include "pathway_test_util.hpp"

namespace {

namespace fs = std::filesystem;

// Built by adding to a std::string, since two string literals joined by + would not compile. Under
// it, deform holds the vector files and expected holds one directory for each compared run.
const std::string kDataDir = std::string(TEST_DATA_DIR) + "/../pathway/data";
// The fourth value is the energy offset of the end state. At 0.0 the two end energies cross and a
// transition state is written; WithoutACrossingNoTransitionStateIsLeft raises it to 5.0 to prevent
// that.
const std::string kEnergy = pw::energy_function("1.0", "10.0", "0.05", "0.0");

// Tests pick entries by position, so the order matters. Entries 2 and 5 carry a number that is 01
// for a run with 0 iterations and 02 for one with 2, which is why TwoDeformationIterations spells
// those two names out.
const char* const kOutputs[] = {"[ubq1-ubq3]_Transition Trajectory.pdb",
                                "[ubq1-ubq3]_Transition Trajectory.pml",
                                "[ubq1-ubq3]_Energy Evaluation[01].dat",
                                "[ubq1-ubq3]_TopEngStruc.pdb",
                                "[ubq1-ubq3]_Transition_State.pdb",
                                "[ubq1-ubq3]_Energy Evaluation[01].log"};

// A working directory with conformers 1 and 3 of 2K39 as ubq1 and ubq3.
class PathwayRun : public testing::Test {
 protected:
  // Runs before each test on a fresh fixture, so every test starts from a run that succeeds: no
  // deformation iterations, interval 0.1, first model number 1. A test then overwrites just the
  // file it is about.
  void SetUp() override {
    dir.write("ubq1.pdb", pw::conformer(1));
    dir.write("ubq3.pdb", pw::conformer(3));
    dir.write("PDB Nodes Atoms.inp", pw::kCaList);
    dir.write("Energy_Function.inp", kEnergy);
    params("ubq1", "ubq3", "0", "0.1", "1");
  }
  // Rewrites the whole parameter file, so values from an earlier call do not linger. The numbers
  // are passed as text so that a test can also hand over words or malformed values.
  void params(std::string_view a, std::string_view b, std::string_view it, std::string_view iv,
              std::string_view model) {
    dir.write("Transition_Pathway.inp", pw::parameters(a, b, it, iv, model));
  }
  // Needed before any run with iterations above 0 that should succeed, because the program then
  // reads vector files for both structures. Calling it again also restores files that a test has
  // damaged or removed.
  void deformations() {
    for (const auto& e : fs::directory_iterator(kDataDir + "/deform"))
      ts::copy_file(e.path().string(), dir.file(e.path().filename().string()));
  }
  // The answer is the program's entire standard input: the default accepts the question, and an
  // empty string means end of input at that point.
  ts::RunResult run(const std::string& answer = "Y\n") {
    return ts::run_in(dir.path(), PATHWAY_EXE, answer);
  }
  // Compares every file of expected/<name> (console.txt: standard output)
  // with this run; with PATHWAY_EXPECTED_OUT set, also copies the run's
  // files to that directory (to regenerate the committed copies).
  void compare(const std::string& name, const ts::RunResult& r,
               std::initializer_list<const char*> files) {
    const std::string expected = kDataDir + "/expected/" + name;
    // The copying comes before the comparison, so a run whose output has changed still delivers
    // its new files. The comparison below goes on reading the committed directory, so such a run
    // can export its files and fail at once.
    if (const char* out = std::getenv("PATHWAY_EXPECTED_OUT")) {
      fs::create_directories(std::string(out) + "/" + name);
      ts::write_file(std::string(out) + "/" + name + "/console.txt", r.out);
      for (const char* f : files) ts::copy_file(dir.file(f), std::string(out) + "/" + name + "/" + f);
    }
    EXPECT_EQ(r.out, ts::read_file(expected + "/console.txt")) << name;
    for (const char* f : files) {
      // ASSERT returns from the function it stands in, so an absent file ends compare but not the
      // calling test, whose later checks still run.
      ASSERT_TRUE(dir.has(f)) << f;
      EXPECT_EQ(dir.read(f), ts::read_file(expected + "/" + f)) << name << ": " << f;
    }
  }

  // A member of the fixture, which is built anew for each test: files left by one test can not
  // reach another.
  ts::TempDir dir;
};

// The hydrogens of both ends share one atom slot: the load says how many
// are lost.
std::string hydrogen_warning(const char* file) {
  // The count 70 and the first atom named are those of conformers 1 and 3, and kNormalEnd is
  // compared as a whole. Other input structures would need other text.
  return std::string("Warning! [") + file +
         "]: 70 atoms replaced by an atom of another name outside the atom-name table in the "
         "same residue (such names share one slot), first at model 1, chain A, residue 1, atom "
         "\" HB2\"; only the atom read last is kept.\n";
}
// The complete error stream of a good run: one warning for each structure in load order, then the
// closing line. Tests compare it with EXPECT_EQ, so any additional message fails them.
const std::string kNormalEnd = hydrogen_warning("ubq1.pdb") + hydrogen_warning("ubq3.pdb") + "Normal end.\n";

TEST_F(PathwayRun, StraightLineBetweenTwoConformers) {
  const ts::RunResult r = run();
  // Checked first and fatally, so that a failed run shows its own error text instead of a series
  // of file differences.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, kNormalEnd);
  compare("straight", r,
          {"ubq1_Sequence.dat", "ubq3_Sequence.dat", kOutputs[0], kOutputs[1], kOutputs[2],
           kOutputs[3], kOutputs[4], kOutputs[5]});
}

TEST_F(PathwayRun, TwoDeformationIterations) {
  deformations();
  params("ubq1", "ubq3", "2", "0.1", "1");
  const ts::RunResult r = run();
  ASSERT_EQ(r.status, 0) << r.err;
  compare("deform", r,
          {kOutputs[0], kOutputs[1], "[ubq1-ubq3]_Energy Evaluation[02].dat", kOutputs[3],
           kOutputs[4], "[ubq1-ubq3]_Energy Evaluation[02].log"});
}

TEST_F(PathwayRun, PartialOverlapAndMutation) {
  // The second structure: conformer 2, residues 3 to 10, VAL 5 mutated to ALA.
  dir.write("ubq2.pdb", pw::edit_residues(pw::conformer(2), 3, 10, 5, "ALA"));
  // The first model number is 101 instead of 1, so the committed copies also cover numbering that
  // does not start at 1.
  params("ubq1", "ubq2", "0", "0.15", "101");
  const ts::RunResult r = run();
  ASSERT_EQ(r.status, 0) << r.err;
  compare("mutant", r,
          {"ubq2_Sequence.dat", "[ubq1-ubq2]_Transition Trajectory.pdb",
           "[ubq1-ubq2]_Transition Trajectory.pml", "[ubq1-ubq2]_Energy Evaluation[01].dat",
           "[ubq1-ubq2]_TopEngStruc.pdb", "[ubq1-ubq2]_Transition_State.pdb",
           "[ubq1-ubq2]_Energy Evaluation[01].log"});
  // Residues 1, 2 and 5 have no common node: their atoms are left out, and
  // the TER record still names GLY 10.
  const std::string first = dir.read("[ubq1-ubq2]_Transition Trajectory.pdb");
  // Cuts out the first model only, from its first ATOM record up to ENDMDL. Since the text starts
  // at that record, finding ILE 3 at position 0 below proves that it is the first atom and has
  // serial 1.
  const std::string block = first.substr(first.find("ATOM "), first.find("ENDMDL") - first.find("ATOM "));
  EXPECT_EQ(block.find("MET A   1"), std::string::npos);
  EXPECT_EQ(block.find("GLN A   2"), std::string::npos);
  EXPECT_EQ(block.find("VAL A   5"), std::string::npos);
  EXPECT_EQ(block.find("ATOM      1  N   ILE A   3"), 0u);
  EXPECT_NE(block.find("LYS A   6"), std::string::npos);
  // Residues 3, 4 and 6 to 10 are the seven common ones. With four backbone atoms each they take
  // serials 1 to 28, so TER gets 29.
  EXPECT_NE(block.find("TER      29      GLY A  10\n"), std::string::npos);
}

TEST_F(PathwayRun, Confirmation) {
  struct Case {
    const char* answer;
    bool goes_on;
  };
  // Only a first letter n or N refuses. Everything else goes on, including an empty line and an
  // unrelated letter such as x.
  const Case cases[] = {{"Y\n", true},  {"y\n", true}, {"\n", true}, {"yes please\n", true},
                        {"x\n", true},  {"n\n", false}, {"no\n", false}, {"N\n", false},
                        {"No way\n", false}};
  for (const Case& c : cases) {
    // Clears what the previous case wrote, so that the presence of a file tells about this answer
    // alone.
    for (const char* f : kOutputs) std::remove(dir.file(f).c_str());
    const ts::RunResult r = run(c.answer);
    // A refusal is a normal end too: status and error stream are the same as for a run that goes
    // on, and only the output files differ.
    EXPECT_EQ(r.status, 0) << c.answer << r.err;
    EXPECT_EQ(r.err, kNormalEnd) << c.answer;
    EXPECT_NE(r.out.find("Do you want to continue? (Y/N)\n"), std::string::npos);
    for (const char* f : kOutputs) EXPECT_EQ(dir.has(f), c.goes_on) << c.answer << f;
    // The question follows the planned step count.
    EXPECT_NE(r.out.find("The steps in the transition pathway will be :      9\n" +
                         std::string(29, ' ') + "\nDo you want to continue? (Y/N)\n"),
              std::string::npos);
  }
  // End of input at the question is a fatal read failure.
  const ts::RunResult r = run("");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Fatal: "), std::string::npos) << r.err;
  // Holds because the last case in the table is a refusal, which leaves no outputs behind. With an
  // accepting answer in last place, its files would still be here.
  for (const char* f : kOutputs) EXPECT_FALSE(dir.has(f)) << f;
}

TEST_F(PathwayRun, ParameterFileErrors) {
  struct Case {
    std::string content;
    std::string message;  // in standard output or the error stream
  };
  const Case cases[] = {
      {pw::parameters("ubq1", "ubq3", "-2", "0.2", "1"),
       "Error! The number of deformation iterations on line 9 of [Transition_Pathway.inp] is "
       "negative : -2\n"},
      {pw::parameters("ub/1", "ubq3", "0", "0.2", "1"),
       "Error! The structure identifier [ub/1] on line 3 of [Transition_Pathway.inp] can not "
       "stand in a file name: use letters, digits, _ - and . only.\n"},
      // The identifier is the first word of its line: "u b" is "u".
      {pw::parameters("ubq1", "u|b", "0", "0.2", "1"), "Error! The structure identifier [u|b ] on line 6"},
      {pw::parameters("ubq1", std::string(65, 'u'), "0", "0.2", "1"),
       "Error! The structure identifier [" + std::string(65, 'u') + "] on line 6 of "
       "[Transition_Pathway.inp] can not stand in a file name: it is longer than 64 characters."},
      {pw::parameters("ubq1", "", "0", "0.2", "1"), "Error! The structure identifier [    ] on line 6"},
      {pw::parameters("ubq1", "ubq3", "abc", "0.2", "1"),
       "Fatal: Transition_Pathway.inp, record 9: "},
      {pw::parameters("ubq1", "ubq3", "0", "nan", "1"),
       "Fatal: Transition_Pathway.inp, record 12: "},
      {"label\nlabel\nubq1\nlabel\nlabel\nubq3\nlabel\nlabel\n0\nlabel\n",
       "Fatal: Transition_Pathway.inp, record 11: free-form read: end of file"},
      // A blank label line: every value comes one line late, and line 10
      // (a label) is read as the number of iterations.
      {pw::parameters("ubq1", "ubq3", "0", "0.2", "1").replace(0, 29, ""),
       "Fatal: Transition_Pathway.inp, record 10: "},
  };
  for (const Case& c : cases) {
    dir.write("Transition_Pathway.inp", c.content);
    std::remove(dir.file("ubq1_Sequence.dat").c_str());
    const ts::RunResult r = run();
    EXPECT_EQ(r.status, 1) << c.message;
    // Refusals and read failures do not all go to the same stream, so both are searched together
    // and the table need not say which one applies.
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(dir.has(kOutputs[0]));
  }
  // The refusals come before the first structure is loaded.
  dir.write("Transition_Pathway.inp", cases[0].content);
  // Loading ubq1 leaves this sequence file behind, so its absence after the run shows that the
  // negative iteration count was refused before the load. Removing it first makes the check speak
  // for this run only.
  std::remove(dir.file("ubq1_Sequence.dat").c_str());
  run();
  EXPECT_FALSE(dir.has("ubq1_Sequence.dat"));
  std::remove(dir.file("Transition_Pathway.inp").c_str());
  const ts::RunResult r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Fatal: Transition_Pathway.inp"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.has("Transition_Pathway.inp"));  // a missing input is never created
}

TEST_F(PathwayRun, ExtraWordsAndLinesAreIgnored) {
  deformations();
  dir.write("Transition_Pathway.inp",
            pw::parameters("ubq1 and more", "ubq3", "2 iterations", "0.1 A", "1 first") +
                "a sixteenth line\n");
  const ts::RunResult r = run();
  ASSERT_EQ(r.status, 0) << r.err;
  // The 02 in the name proves that "2 iterations" was read as 2, and the ubq1 in it that "ubq1 and
  // more" was cut to its first word.
  EXPECT_TRUE(dir.has("[ubq1-ubq3]_Energy Evaluation[02].dat"));
}

TEST_F(PathwayRun, DeformationFileErrors) {
  // Two iterations are requested while no vector file exists yet, so the run stops at the first
  // one it needs, iteration 01 of ubq1.
  params("ubq1", "ubq3", "2", "0.1", "1");
  ts::RunResult r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Fatal: [ubq1]_DfmVector_Iteration01.xyz"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.has("[ubq1]_DfmVector_Iteration01.xyz"));

  deformations();
  const std::string full = dir.read("[ubq3]_DfmVector_Iteration02.xyz");
  // Cutting just before the entry numbered 9 leaves eight complete records, so the read fails at
  // record 9. The other vector files are intact, which pins the error to this one.
  dir.write("[ubq3]_DfmVector_Iteration02.xyz", full.substr(0, full.find("   9 ")));
  r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Fatal: [ubq3]_DfmVector_Iteration02.xyz, record 9: free-form read: end of file"), std::string::npos)
      << r.err;

  // The infinite value is put in front of the complete file, so the refusal at record 1 is due to
  // the value and not to a lack of data.
  dir.write("[ubq3]_DfmVector_Iteration02.xyz", "1 0.1 0.1 inf\n" + full);
  r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Fatal: [ubq3]_DfmVector_Iteration02.xyz, record 1"), std::string::npos)
      << r.err;
}

TEST_F(PathwayRun, NoCommonNodeStops) {
  // The second structure holds only residues 1 to 10 of chain B.
  std::string b;
  for (std::string l : pw::lines_of(pw::conformer(3))) {
    // Index 21 is column 22 of a PDB record, the chain identifier. Residue numbers and atoms stay
    // equal, so the chain alone keeps the nodes from matching. The loop variable is a copy, which
    // makes the edit in place possible.
    if (l.rfind("ATOM", 0) == 0) l[21] = 'B';
    b += l + "\n";
  }
  dir.write("ubq3.pdb", b);
  const ts::RunResult r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Total common site :              0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Error! The two structures have no common node"), std::string::npos);
  // The run has to stop on the zero count, before it starts work that needs at least one pair of
  // nodes.
  EXPECT_EQ(r.out.find("RMSD Check"), std::string::npos);
}

TEST_F(PathwayRun, IntervalZeroWithoutIterationsIsTooSmall) {
  // Unlike nan, which is already refused as record 12 of the parameter file, 0 reads as a valid
  // number. It is rejected later, with a message on standard output, but still before the
  // question.
  params("ubq1", "ubq3", "0", "0", "1");
  const ts::RunResult r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Error!  The RMSD interval in the transition pathway is too small ! \n"),
            std::string::npos);
  EXPECT_EQ(r.out.find("Do you want to continue?"), std::string::npos);
}

// --- Peers -------------------------------------------------------------------

TEST_F(PathwayRun, GemmiReadsTheStructureFiles) {
  const std::string py = ts::python_with("gemmi");
  if (py.empty()) GTEST_SKIP() << "no Python interpreter imports gemmi";
  deformations();
  params("ubq1", "ubq3", "2", "0.1", "1");
  ASSERT_EQ(run().status, 0);
  // The trajectory holds backbone atoms only, so the reference is filtered to N, CA, C and O
  // before positions are paired. zip stops at the shorter list, so the count of 40 atoms (10
  // residues of 4) is checked separately. Printing sets shows whether all models agree: {40} means
  // each has 40.
  dir.write("check.py",
            "import gemmi\n"
            "t = gemmi.read_structure('[ubq1-ubq3]_Transition Trajectory.pdb')\n"
            "print('models', len(t), [m.name for m in t][:3])\n"
            "print('atoms', set(m.count_atom_sites() for m in t))\n"
            "print('chains', set(len(m) for m in t))\n"
            "first = t[0]\n"
            "ref = gemmi.read_structure('ubq1.pdb')[0]\n"
            "same = all(a.pos.dist(b.pos) < 1e-6 for a, b in zip(\n"
            "    [a for r in first['A'] for a in r],\n"
            "    [a for r in ref['A'] for a in r if a.name in ('N', 'CA', 'C', 'O')]))\n"
            "print('first model at ubq1', same)\n"
            "top = gemmi.read_structure('[ubq1-ubq3]_TopEngStruc.pdb')\n"
            "print('top', len(top), top[0].count_atom_sites(),\n"
            "      set(a.name for r in top[0]['A'] for a in r))\n"
            "print('b', max(a.b_iso for r in first['A'] for a in r))\n");
  const ts::RunResult r = ts::shell_in(dir.path(), py + " check.py", 60);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("models 10 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("['1', '2', '3']"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("atoms {40}"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("chains {1}"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("first model at ubq1 True"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("top 1 10 {'CA'}"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("b 1.0"), std::string::npos) << r.out;

  // MODEL numbers past 999 are numbers, not asterisks (a duplicate model).
  params("ubq1", "ubq3", "2", "0.1", "995");
  // Ten models starting at 995 end at 995 + 9 = 1004, so the numbers grow from three to four
  // digits within one file.
  ASSERT_EQ(run().status, 0);
  dir.write("models.py",
            "import gemmi\n"
            "t = gemmi.read_structure('[ubq1-ubq3]_Transition Trajectory.pdb')\n"
            "print(' '.join(m.name for m in t))\n");
  const ts::RunResult m = ts::shell_in(dir.path(), py + " models.py", 60);
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(m.out, "995 996 997 998 999 1000 1001 1002 1003 1004\n");
}

// Loads the movie script in PyMOL without a display and reports what it built.
const char* const kPymolDriver =
    "import sys, glob\n"
    "from pymol import cmd\n"
    "pml = glob.glob('*.pml')[0]\n"
    "cmd.load(pml)\n"
    "for n in cmd.get_names():\n"
    "    print('object', n, cmd.count_states(n), cmd.count_atoms(n))\n"
    "print('frames', cmd.count_frames())\n"
    "cmd.mstop()\n"
    "cmd.quit()\n";

// Runs the driver above with PyMOL's interpreter `py` in `dir`; `out`
// receives its report.
void pymol_report(const ts::TempDir& dir, const std::string& py, std::string& out) {
  // The driver loads the first *.pml it finds, so the directory should hold just one script. The
  // report comes back through a parameter because ASSERT macros need a function that returns void.
  dir.write("driver.py", kPymolDriver);
  const ts::RunResult r = ts::shell_in(dir.path(), py + " -m pymol -cq driver.py", 120);
  ASSERT_EQ(r.status, 0) << r.err;
  // A second check beside the exit status: an error printed while the movie script is loaded also
  // fails the test.
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
  out = r.out;
}

TEST_F(PathwayRun, PymolPlaysTheMovie) {
  const std::string py = ts::python_with("pymol");
  if (py.empty()) GTEST_SKIP() << "no Python interpreter imports pymol";
  ASSERT_EQ(run().status, 0);
  std::string out;
  // A fatal failure inside pymol_report only leaves that function; this wrapper makes it end the
  // test as well.
  ASSERT_NO_FATAL_FAILURE(pymol_report(dir, py, out));
  EXPECT_NE(out.find("object ubq1-ubq3 9 40\n"), std::string::npos) << out;
  EXPECT_NE(out.find("object ubq1 1 167\n"), std::string::npos) << out;
  EXPECT_NE(out.find("object ubq3 1 167\n"), std::string::npos) << out;
  // Nine states played forward and then back to the first, without repeating the ninth, give 9 + 8
  // = 17 frames.
  EXPECT_NE(out.find("frames 17\n"), std::string::npos) << out;
}

TEST_F(PathwayRun, PymolWithThreeCharacterIdentifiers) {
  const std::string py = ts::python_with("pymol");
  if (py.empty()) GTEST_SKIP() << "no Python interpreter imports pymol";
  // A three-character identifier is padded to four, so the program looks for its structure under a
  // name with a blank before the extension. The PyMOL objects below are named without that blank.
  dir.write("ub1 .pdb", pw::conformer(1));
  dir.write("ub3 .pdb", pw::conformer(3));
  params("ub1", "ub3", "0", "0.1", "1");
  ASSERT_EQ(run().status, 0);
  ASSERT_TRUE(dir.has("[ub1 -ub3 ]_Transition Trajectory.pml"));
  ASSERT_TRUE(dir.has("[ub1 -ub3 ]_Transition Trajectory.pdb"));
  std::string out;
  ASSERT_NO_FATAL_FAILURE(pymol_report(dir, py, out));
  EXPECT_NE(out.find("object ub1-ub3 9 40\n"), std::string::npos) << out;
  EXPECT_NE(out.find("object ub1 1 167\n"), std::string::npos) << out;
  EXPECT_NE(out.find("object ub3 1 167\n"), std::string::npos) << out;
}

}  // namespace

TEST_F(PathwayRun, BadInputsStopBeforeTheQuestionAndAnyOutput) {
  // Every input is read before the question: a bad energy function or
  // deformation vector file stops the run before any file is written, and
  // the previous run's four files stay as they were.
  const struct {
    const char* what;
    const char* iterations;
    const char* file;
    const char* content;  // nullptr: missing
    const char* notice;
  } cases[] = {
      {"missing energy function", "0", "Energy_Function.inp", nullptr,
       "Fatal: Energy_Function.inp: cannot open for reading: no such file"},
      {"text for a number", "0", "Energy_Function.inp", "a\nb\nten\n",
       "Fatal: Energy_Function.inp, record 3: free-form read of a real: \"ten\" is not a number"},
      {"missing deformation", "2", "[ubq3]_DfmVector_Iteration02.xyz", nullptr,
       "Fatal: [ubq3]_DfmVector_Iteration02.xyz: cannot open for reading: no such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages one input, so all of them are put back to a good state first and the
    // damage is done last, just before the run.
    dir.write("Energy_Function.inp", kEnergy);
    params("ubq1", "ubq3", c.iterations, "0.1", "1");
    deformations();
    // With known text in every output, the comparison after the run detects a file that was
    // rewritten as well as one that was removed.
    for (const char* f : kOutputs) dir.write(f, "from an earlier run\n");
    if (c.content)
      dir.write(c.file, c.content);
    else
      std::remove(dir.file(c.file).c_str());
    const ts::RunResult r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.notice), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Do you want to continue?"), std::string::npos) << r.out;
    for (const char* f : kOutputs) EXPECT_EQ(dir.read(f), "from an earlier run\n") << f;
  }
  // The last case left a vector file missing and 2 iterations set. Going back to 0 iterations
  // makes that file unnecessary, so the run reaches the question.
  dir.write("Energy_Function.inp", kEnergy);
  params("ubq1", "ubq3", "0", "0.1", "1");

  // Answering N writes nothing and removes nothing.
  for (const char* f : kOutputs) dir.write(f, "from an earlier run\n");
  EXPECT_EQ(run("N\n").status, 0);
  for (const char* f : kOutputs) EXPECT_EQ(dir.read(f), "from an earlier run\n") << f;
}

TEST_F(PathwayRun, WithoutACrossingNoTransitionStateIsLeft) {
  // The end state 5 below the start: its network's energy, less the offset,
  // is below the first network's all the way, so the two never cross; an
  // earlier run's transition state does not stay beside this run's files.
  dir.write("Energy_Function.inp", pw::energy_function("1.0", "10.0", "0.05", "5.0"));
  // Placed beforehand so that the absence of the transition state file shows it was removed, and
  // not merely never written.
  for (const char* f : kOutputs) dir.write(f, "from an earlier run\n");
  const ts::RunResult r = run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(dir.has("[ubq1-ubq3]_Transition_State.pdb"));
  const std::string none = " No transition state: the two end energies do not cross between two steps.\n";
  EXPECT_NE(r.out.find(none + "   \n"), std::string::npos) << r.out;
  const std::vector<std::string> log = ts::lines_of(dir.read("[ubq1-ubq3]_Energy Evaluation[01].log"));
  // Exactly two lines: the index of the top energy structure, and the same notice that appears on
  // standard output. The line break is added back below because lines_of strips it.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rfind(" The top energy structure index :  ", 0), 0u) << log[0];
  EXPECT_EQ(log[1] + "\n", none);
}
