// The deformation_vectors program run for real in a temporary directory on
// full-length conformers of ubiquitin, then pathway on what it wrote: the
// gap left, the node order after a missing residue, the refusals, and PyMOL
// playing the resulting movie.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "deformation/Deformation_Vectors.hpp"
#include "dv_test_util.hpp"
#include "support/stop_check.hpp"

namespace {

namespace fs = std::filesystem;

// Conformers 22 and 71 of 2K39 as ubqA and ubqB; ubqS is the superposed
// copy of ubqB and the pathway's second structure.
class DeformationRun : public testing::Test {
 protected:
  // The inputs of a complete run. A test changes the case by writing a file again before run(); a
  // change to `values` alone has no effect, since the settings are written here.
  void SetUp() override {
    dir.write("ubqA.pdb", dvt::conformer(22));
    dir.write("ubqB.pdb", dvt::conformer(71));
    dir.write("PDB Nodes Atoms.inp", dvt::kCaList);
    dir.write("Energy_Function.inp", dvt::kEnergy);
    dir.write("Transition_Pathway.inp", dvt::pathway_parameters("ubqA", "ubqS", "5", "0.25"));
    dir.write("Deformation_Vectors.inp", dvt::settings(values));
  }
  ts::RunResult run() { return ts::run_in(dir.path(), DEFORMATION_VECTORS_EXE); }
  ts::RunResult pathway() { return ts::run_in(dir.path(), PATHWAY_EXE, "Y\n"); }
  // The number after `label` on the console.
  static double figure(const std::string& out, const std::string& label) {
    // stod skips the blanks after the label. A label that is not found gives -1, so a check with
    // only an upper limit would let it pass and needs a second one.
    const std::size_t at = out.find(label);
    return at == std::string::npos ? -1.0 : std::stod(out.substr(at + label.size()));
  }
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir.path())) v.push_back(e.path().filename());
    std::sort(v.begin(), v.end());
    return v;
  }
  // Writes `script` as check.py, runs `command` with it, and gives its output
  // (empty, and a failure, when it does not end well).
  std::string peer(const std::string& command, const char* script) const {
    dir.write("check.py", script);
    const ts::RunResult r = ts::shell_in(dir.path(), command, 120);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? r.out : std::string();
  }
  bool no_temporary_file() const {
    for (const std::string& n : names())
      if (n[0] == '.') return false;
    return true;
  }

  dvt::DvValues values;
  ts::TempDir dir;
};

// The zero is fixed, so i must lie from 1 to 9: file("ubqA", 1) gives
// [ubqA]_DfmVector_Iteration01.xyz.
std::string file(const char* id, int i) {
  return std::string("[") + id + "]_DfmVector_Iteration0" + std::to_string(i) + ".xyz";
}

TEST_F(DeformationRun, NarrowsTheGapAndPathwayRunsOnTheFiles) {
  const ts::RunResult r = run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const double before = figure(r.out, "RMSD before the fit : ");
  const double initial = figure(r.out, "RMSD after  the fit : ");
  const double gap = figure(r.out, "Gap left for the straight line of pathway : ");
  EXPECT_NEAR(before, 7.416, 1e-3);
  EXPECT_NEAR(initial, 6.865, 1e-3);  // numpy's Kabsch gives 6.865 too
  EXPECT_GT(gap, 0.0);
  // With 6.865 at the start, at most about 3.43 may be left. The check above rules out the -1 of a
  // missing label.
  EXPECT_LE(gap, 0.5 * initial) << r.out;
  EXPECT_NE(r.out.find(" Iteration 05, ubqS towards ubqA :"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("      mode    eigenvalue   overlap\n"), std::string::npos);

  // Six inputs and the superposed copy, then two files for each of five iterations: 17 names.
  // Comparing whole lists also catches a file that should not be there, such as a temporary one.
  std::vector<std::string> expected = {"Deformation_Vectors.inp", "Energy_Function.inp",
                                       "PDB Nodes Atoms.inp", "Transition_Pathway.inp",
                                       "ubqA.pdb", "ubqB.pdb", "ubqS.pdb"};
  for (int i = 1; i <= 5; ++i) {
    expected.push_back(file("ubqA", i));
    expected.push_back(file("ubqS", i));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(), expected);
  // The newline at index 65 ends a record of 65 characters; the 17 from index 48 are the node's
  // chain, residue and atom.
  EXPECT_EQ(dir.read(file("ubqA", 1)).find("\n"), 65u);  // 65 columns per record
  EXPECT_EQ(dir.read(file("ubqA", 1)).substr(48, 17), "  A    1 MET  CA ");

  // pathway reads the files and finds the same gap.
  const ts::RunResult p = pathway();
  ASSERT_EQ(p.status, 0) << p.out << p.err;
  EXPECT_NEAR(figure(p.out, "Initial RMSD bwtween two ending struc. "), initial, 1e-3);
  EXPECT_NEAR(figure(p.out, "Final   RMSD bwtween two gap    struc. "), gap, 1e-3);
  EXPECT_TRUE(dir.has("[ubqA-ubqS]_Transition Trajectory.pdb"));
}

TEST_F(DeformationRun, AnIterationThatGainsTooLittleEndsTheRunUnwritten) {
  // Without the rule: five iterations, and the gap left after each.
  const ts::RunResult all = run();
  ASSERT_EQ(all.status, 0) << all.err;
  std::vector<double> gap = {figure(all.out, "initial gap         : ")};
  for (std::size_t at = all.out.find("towards ubqA :"); at != std::string::npos;
       at = all.out.find("towards ubqA :", at + 1))
    gap.push_back(figure(all.out.substr(at), "remaining gap"));
  ASSERT_EQ(gap.size(), 6u) << all.out;
  std::vector<std::string> files[6];  // those of iterations 1 to i
  for (int i = 1; i <= 5; ++i) {
    files[i] = files[i - 1];
    for (const char* id : {"ubqA", "ubqS"}) files[i].push_back(dir.read(file(id, i)));
  }
  // The smallest gain just above that of iteration k keeps the k - 1
  // iterations before it; the files are those of the run without the rule.
  int stops = 0;
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE(testing::Message() << "stopping at iteration " << k);
    double smallest = 0.0;  // k = 6: a gain of 0 keeps all five
    int kept = k - 1;
    if (k <= 5) {
      // Above the gain of iteration k, below that of every one before it.
      const double gain = gap[k - 1] - gap[k];
      bool first = true;
      for (int i = 1; i < k; ++i) first = first && gap[i - 1] - gap[i] > gain + 0.01;
      if (!first) continue;
      smallest = gain + 0.005;
      ++stops;
    } else {
      kept = 5;
    }
    values.smallest_gain = std::to_string(smallest);
    dir.write("Deformation_Vectors.inp", dvt::settings(values));
    const ts::RunResult r = run();
    ASSERT_EQ(r.status, 0) << r.err;
    for (int i = 1; i <= 5; ++i)
      for (const char* id : {"ubqA", "ubqS"}) EXPECT_EQ(dir.has(file(id, i)), i <= kept) << id << i;
    std::vector<std::string> now;
    for (int i = 1; i <= kept; ++i)
      for (const char* id : {"ubqA", "ubqS"}) now.push_back(dir.read(file(id, i)));
    EXPECT_EQ(now, files[kept]);
    EXPECT_NEAR(figure(r.out, "Gap left for the straight line of pathway : "), gap[kept], 1e-3);
    EXPECT_NE(r.out.find(" Iterations to give pathway on line 9 of [Transition_Pathway.inp] : " +
                         std::to_string(kept) + (kept == 0 ? " (a straight line)\n" : "\n")),
              std::string::npos)
        << r.out;
    if (k <= 5) {
      EXPECT_NE(r.out.find(" Iteration 0" + std::to_string(k) + " closed"), std::string::npos);
    }
    EXPECT_TRUE(no_temporary_file());
    // pathway runs on what is there with the count the console gives.
    dir.write("Transition_Pathway.inp",
              dvt::pathway_parameters("ubqA", "ubqS", std::to_string(kept), "0.25"));
    const ts::RunResult p = pathway();
    EXPECT_EQ(p.status, 0) << p.err;
    dir.write("Transition_Pathway.inp", dvt::pathway_parameters("ubqA", "ubqS", "5", "0.25"));
  }
  EXPECT_GE(stops, 3) << "the gains of this pair no longer fall enough to stop at three places";
}

TEST_F(DeformationRun, ARotatedAndShiftedCopyIsBroughtBackExactly) {
  // ubqB: ubqA turned by 2 rad about (0.6, 0, 0.8) and shifted by 40 A.
  const std::string a = dvt::conformer(22);
  std::string b;
  static const rec::Format xyz("(3F8.3)");
  // The axis has unit length, 0.36 + 0.64 = 1, as the rotation formula needs; its y part is 0, so
  // the terms with y are left out of the matrix.
  const double c = std::cos(2.0), s = std::sin(2.0), k = 1.0 - c, x = 0.6, z = 0.8;
  const double r[3][3] = {{c + x * x * k, -z * s, x * z * k},
                          {z * s, c, -x * s},
                          {z * x * k, x * s, c + z * z * k}};
  for (std::size_t pos = 0; pos < a.size();) {
    // Every line of a conformer, the END one included, closes with a newline, so find succeeds;
    // without it, end + 1 would wrap to 0 and the loop would start over.
    const std::size_t end = a.find('\n', pos);
    std::string l = a.substr(pos, end - pos);
    pos = end + 1;
    if (l.rfind("ATOM", 0) == 0) {
      double v[3], w[3];
      for (int i = 0; i < 3; ++i) rec::to_real(rec::columns(l, 31 + 8 * i, 8), 3, v[i]);
      for (int i = 0; i < 3; ++i) w[i] = r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2] + 40.0;
      // Three F8.3 fields fill the 24 characters from index 30, columns 31 to 54, so the rest of
      // the record keeps its place.
      l.replace(30, 24, rec::format(xyz, {w[0], w[1], w[2]}));
    }
    b += l + "\n";
  }
  dir.write("ubqB.pdb", b);
  const ts::RunResult run_result = run();
  ASSERT_EQ(run_result.status, 0) << run_result.out;
  EXPECT_GT(figure(run_result.out, "RMSD before the fit : "), 10.0);
  // Writing three decimals moves a coordinate by at most 0.0005, hence an atom by at most 0.0005 *
  // sqrt(3) = 0.00087, so the best fit stays below 0.001.
  EXPECT_LT(figure(run_result.out, "RMSD after  the fit : "), 1e-3) << run_result.out;
  // Needed besides the limit above, which a missing label would also meet.
  EXPECT_NE(run_result.out.find("RMSD after  the fit :     0.000\n"), std::string::npos);
}

TEST_F(DeformationRun, AMissingResidueLeavesItsNodeOutOfEveryFile) {
  dir.write("ubqB.pdb", dvt::without_residue(dvt::conformer(71), 40));
  dir.write("Transition_Pathway.inp", dvt::pathway_parameters("ubqA", "ubqS", "2", "0.25"));
  const ts::RunResult r = run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(" Total common site :             75\n"), std::string::npos) << r.out;
  for (const char* id : {"ubqA", "ubqS"})
    for (int i = 1; i <= 2; ++i) {
      const std::string text = dir.read(file(id, i));
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 75) << file(id, i);
      // Records 39 and 40 are the nodes of residues 39 and 41.
      const std::size_t at = text.find("  A   39 ASP  CA \n    40");
      ASSERT_NE(at, std::string::npos) << text;
      // The match covers 17 characters and the newline of record 39, then the start of record 40.
      // Going 18 characters on, and past the 48 in front of its residue, lands on the node of
      // residue 41: node numbers run on without a gap.
      EXPECT_EQ(text.substr(at + 18 + 48, 18), "  A   41 GLN  CA \n");
      EXPECT_EQ(text.find("  A   40 "), std::string::npos);
    }
  const ts::RunResult p = pathway();
  ASSERT_EQ(p.status, 0) << p.out << p.err;
  EXPECT_NEAR(figure(p.out, "Final   RMSD bwtween two gap    struc. "),
              figure(r.out, "Gap left for the straight line of pathway : "), 1e-3);
}

TEST_F(DeformationRun, WithoutSuperpositionTheSecondStructureIsUsedAsItStands) {
  values.superpose = "0";
  values.source = "    ";  // not used, so a blank one is no fault
  dir.write("Deformation_Vectors.inp", dvt::settings(values));
  dir.write("Transition_Pathway.inp", dvt::pathway_parameters("ubqA", "ubqB", "1", "0.25"));
  const ts::RunResult r = run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Superposition"), std::string::npos);
  EXPECT_NEAR(figure(r.out, "   initial gap         : "), 7.416, 1e-3);
  EXPECT_FALSE(dir.has("ubqS.pdb"));
  EXPECT_TRUE(dir.has(file("ubqB", 1)));
}

TEST_F(DeformationRun, RefusesWhatCanNotMakeGoodFiles) {
  struct Case {
    const char* what;
    std::string pathway_file, settings_file;
    const char* message;
  };
  dvt::DvValues bad_fraction, same_copy, blank_source, escaped_source, negative_gain, huge_gain;
  bad_fraction.fraction = "1.5";
  negative_gain.smallest_gain = "-0.5";
  huge_gain.smallest_gain = "250";
  same_copy.source = "ubqS";
  blank_source.source = "    ";
  escaped_source.source = "u\x1b[m";
  const std::string dv_ok = dvt::settings(values);
  const Case cases[] = {
      {"no iteration", dvt::pathway_parameters("ubqA", "ubqS", "0", "0.25"), dv_ok,
       "Error! The number of deformation iterations on line 9 of [Transition_Pathway.inp] must "
       "lie from 1 to 99 to make deformation vectors : 0\n"},
      {"fewer than none", dvt::pathway_parameters("ubqA", "ubqS", "-2", "0.25"), dv_ok,
       "Error! The number of deformation iterations on line 9 of [Transition_Pathway.inp] is "
       "negative : -2\n"},
      {"more than the file names hold", dvt::pathway_parameters("ubqA", "ubqS", "100", "0.25"),
       dv_ok, "must lie from 1 to 99 to make deformation vectors : 100\n"},
      {"no common node", dvt::pathway_parameters("ubqA", "ubqS", "1", "0.25"), dv_ok,
       "Error! ubqA and ubqB have no common node: check their residue ranges, residue names and "
       "[PDB Nodes Atoms.inp].\n"},
      {"a step fraction above 1", dvt::pathway_parameters("ubqA", "ubqS", "1", "0.25"),
       dvt::settings(bad_fraction),
       "Error! Line 12 of [Deformation_Vectors.inp]: the step fraction must lie above 0 and at "
       "most 1 : 1.500000\n"},
      {"a negative smallest gain", dvt::pathway_parameters("ubqA", "ubqS", "1", "0.25"),
       dvt::settings(negative_gain),
       "Error! Line 24 of [Deformation_Vectors.inp]: the smallest gain per iteration must lie "
       "from 0 to 100 : -0.5000000\n"},
      {"a smallest gain beyond any gap", dvt::pathway_parameters("ubqA", "ubqS", "1", "0.25"),
       dvt::settings(huge_gain),
       "Error! Line 24 of [Deformation_Vectors.inp]: the smallest gain per iteration must lie "
       "from 0 to 100 : 250.0000\n"},
      {"a copy over its source", dvt::pathway_parameters("ubqA", "ubqS", "1", "0.25"),
       dvt::settings(same_copy), "its superposed copy would overwrite it"},
      // The structure to superpose is refused as pathway refuses its own,
      // blank or not, and shown escaped.
      {"a blank structure to superpose", dvt::pathway_parameters("ubqA", "ubqS", "1", "0.25"),
       dvt::settings(blank_source),
       "Error! The structure identifier [    ] on line 21 of [Deformation_Vectors.inp] can not "
       "stand in a file name: use letters, digits, _ - and . only.\n"},
      {"a control byte in the structure to superpose",
       dvt::pathway_parameters("ubqA", "ubqS", "1", "0.25"), dvt::settings(escaped_source),
       "Error! The structure identifier [u\\x1b[m] on line 21 of [Deformation_Vectors.inp] can "
       "not stand in a file name: use letters, digits, _ - and . only.\n"},
  };
  for (const Case& c : cases) {
    ts::TempDir d;
    d.write("ubqA.pdb", dvt::conformer(22));
    // For the case without common nodes, a second structure whose residues
    // are all renamed to one that ubiquitin lacks.
    std::string b = dvt::conformer(71);
    if (std::string(c.what) == "no common node")
      for (std::size_t at = b.find("ATOM"); at != std::string::npos; at = b.find("ATOM", at + 1))
        b.replace(at + 17, 3, "TRP");
    d.write("ubqB.pdb", b);
    d.write("PDB Nodes Atoms.inp", dvt::kCaList);
    d.write("Transition_Pathway.inp", c.pathway_file);
    d.write("Deformation_Vectors.inp", c.settings_file);
    const ts::RunResult r = ts::run_in(d.path(), DEFORMATION_VECTORS_EXE);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << "\n" << r.out;
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(d.path())) (void)e, ++files;
    EXPECT_EQ(files, 5u) << c.what << ": an output was written";
  }
}

// A stand-in network of as many non-trivial modes as asked for, no zero
// mode, all of them along the first coordinate of node 1 with eigenvalues 1,
// 2, 3, ...: the same overlap each, so that 0.81 of them are chosen.
modes::ModeSet many_modes(const std::vector<double>& x, const std::vector<double>&,
                          const std::vector<double>&, float, float, int32_t nontrivial) {
  modes::ModeSet m;
  const std::size_t dim = 3 * x.size();
  m.node_count = static_cast<int32_t>(x.size());
  m.vectors.assign(dim * static_cast<std::size_t>(nontrivial), 0.0);
  for (int32_t k = 0; k < nontrivial; ++k) {
    m.values.push_back(k + 1.0);
    m.vectors[static_cast<std::size_t>(k) * dim] = 1.0;
  }
  return m;
}

TEST_F(DeformationRun, CountsOfTenThousandModesOrMoreTakeTheColumnsTheyNeed) {
  values.modes = "12500";
  dir.write("Deformation_Vectors.inp", dvt::settings(values));
  dir.write("Transition_Pathway.inp", dvt::pathway_parameters("ubqA", "ubqS", "1", "0.25"));
  ts::StopResult r;
  {
    ts::ScopedCwd in(dir.path());
    r = ts::run_to_stop([] { dv::deformation_vectors(&many_modes); });
  }
  ASSERT_EQ(r.status, 0) << r.notice;
  EXPECT_NE(r.console.find("   cutoff  15.000, force constant   1.000, the12500 lowest non-trivial "
                           "modes considered\n"),
            std::string::npos);
  // 10125 of 12500 reach 0.9 of the cumulative overlap; the mode numbers
  // keep their I10 field.
  EXPECT_NE(r.console.find("\n  10125 of12500 modes, cumulative overlap"), std::string::npos);
  EXPECT_NE(r.console.find("\n     10125   10125.00000"), std::string::npos);
  EXPECT_EQ(r.console.find('*'), std::string::npos);
}

TEST_F(DeformationRun, RefusesAnExistingFileForOtherNodes) {
  const std::string old = "     1 0.1 0.2 0.3\n     2 0.1 0.2 0.3\n";
  // The bad file belongs to iteration 02, yet nothing of iteration 01 may be written: the refusal
  // has to come before the first output.
  dir.write(file("ubqS", 2), old);
  const ts::RunResult r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Error! The existing deformation file [[ubqS]_DfmVector_Iteration02.xyz] "
                       "holds 2 records, but the structures have 76 common nodes"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(dir.read(file("ubqS", 2)), old);
  EXPECT_FALSE(dir.has(file("ubqA", 1)));
  EXPECT_FALSE(dir.has("ubqS.pdb"));
  EXPECT_TRUE(no_temporary_file());

  // Files of the right length, from an earlier run, are replaced; a run that
  // stops before writing them leaves none of them (never a mix of two runs).
  std::string right;
  // The count is right, so the files are accepted, and the zeros tell them from real results.
  for (int j = 1; j <= 76; ++j) right += std::to_string(j) + " 0 0 0\n";
  // The stop comes at ubqS in iteration 01, so both stale files belong to steps that the run does
  // not reach; ubqA's file 01 is finished before it.
  dir.write(file("ubqS", 2), right);
  dir.write(file("ubqA", 5), right);
  // Residues 1 and 2 of ubqB at one place: its network has no modes.
  const std::string b = dir.read("ubqB.pdb");
  std::string clash = b;
  const std::size_t first = clash.find("ATOM"), second = clash.find("ATOM", first + 1);
  clash.replace(second + 30, 24, clash.substr(first + 30, 24));
  dir.write("ubqB.pdb", clash);
  const ts::RunResult stopped = run();
  EXPECT_EQ(stopped.status, 1);
  EXPECT_NE(stopped.out.find("Error! The elastic network of ubqS in iteration 01 has no normal "
                             "modes: "),
            std::string::npos)
      << stopped.out;
  EXPECT_TRUE(dir.has(file("ubqA", 1)));
  EXPECT_FALSE(dir.has(file("ubqS", 2)));
  EXPECT_FALSE(dir.has(file("ubqA", 5)));
  EXPECT_TRUE(no_temporary_file());
  // With ubqB restored the same directory must give a full run, so the stopped one left nothing in
  // its way.
  dir.write("ubqB.pdb", b);
  ASSERT_EQ(run().status, 0);
  EXPECT_NE(dir.read(file("ubqS", 2)), right);
  EXPECT_NE(dir.read(file("ubqA", 5)), right);
  EXPECT_TRUE(no_temporary_file());
}

TEST_F(DeformationRun, GemmiFindsTheCopyAlreadySuperposed) {
  const std::string py = ts::python_with("gemmi");
  if (py.empty()) GTEST_SKIP() << "no Python interpreter imports gemmi";
  const ts::RunResult r = run();
  ASSERT_EQ(r.status, 0) << r.out;
  // off is the largest difference between gemmi's rotation matrix and the identity, so 0 means
  // that no turn is left to make.
  const std::string out = peer(py + " check.py",
            "import gemmi\n"
            "def ca(name):\n"
            "    return [a.pos for res in gemmi.read_structure(name)[0][0] for a in res]\n"
            "s = gemmi.superpose_positions(ca('ubqA.pdb'), ca('ubqS.pdb'))\n"
            "m = s.transform.mat.tolist()\n"
            "off = max(abs(m[i][j] - (i == j)) for i in range(3) for j in range(3))\n"
            "print('rmsd %.3f shift %.4f turn %.5f' % (s.rmsd, s.transform.vec.length(), off))\n"
            "print('before %.3f' % gemmi.superpose_positions(ca('ubqA.pdb'), ca('ubqB.pdb')).rmsd)\n");
  // gemmi's own fit of the copy moves it by less than 1e-3 A and finds the
  // RMSD the console reports after the fit; the original needs the full fit.
  EXPECT_NE(out.find("rmsd 6.865 shift 0.000"), std::string::npos) << out;
  // The pattern stops one digit short of the five printed, so the last may vary.
  EXPECT_NE(out.find("turn 0.0000"), std::string::npos) << out;
  // A best-fit RMSD does not depend on where the structure starts, so ubqB gives the same 6.865 as
  // its superposed copy.
  EXPECT_NE(out.find("before 6.865"), std::string::npos) << out;
}

TEST_F(DeformationRun, PymolPlaysTheResultingMovie) {
  const std::string py = ts::python_with("pymol");
  if (py.empty()) GTEST_SKIP() << "no Python interpreter imports pymol";
  ASSERT_EQ(run().status, 0);
  const ts::RunResult p = pathway();
  ASSERT_EQ(p.status, 0) << p.err;
  // The movie has to hold one state for each step that pathway announces. A missing label gives
  // -1, which no state count equals.
  const int steps = static_cast<int>(figure(p.out, "The steps in the transition pathway will be : "));
  const std::string out = peer(py + " -m pymol -cq check.py",
            "from pymol import cmd\n"
            "cmd.load('[ubqA-ubqS]_Transition Trajectory.pml')\n"
            "for n in cmd.get_names():\n"
            "    print('object', n, cmd.count_states(n), cmd.count_atoms(n))\n"
            "cmd.mstop()\n"
            "cmd.quit()\n");
  // PyMOL can print an error and still end with status 0, so the output is searched too.
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
  EXPECT_NE(out.find("object ubqA-ubqS " + std::to_string(steps) + " 76\n"), std::string::npos)
      << out;
}

}  // namespace

namespace {

// The second end's selection: the entry of pathway's second structure, which
// the structure to superpose is read with; a differing entry of the structure
// to superpose would be lost on pathway, which reads the copy.
TEST(EndSelection, TheCopysEntryChoosesAndADifferingEntryOfItsSourceIsRefused) {
  const auto entry = [](const char* id, std::vector<std::string> chains, int64_t line) {
    return pdb::SelectionEntry{id, pdb::Selection{std::move(chains), 0, {}, ""}, line};
  };
  const dv::Ends superposing{"ubqA", "ubqS", "ubqB"}, as_is{"ubqA", "ubqB", "ubqB"};
  const struct {
    const char* what;
    std::vector<pdb::SelectionEntry> entries;
    dv::Ends ends;
    const char* chosen;  // the chain of the selection returned; "" none, "refused"
  } cases[] = {
      {"no entry", {}, superposing, ""},
      {"the copy's entry", {entry("ubqS", {"B"}, 2)}, superposing, "B"},
      {"an identical entry of both", {entry("ubqB", {"B"}, 2), entry("ubqS", {"B"}, 3)}, superposing, "B"},
      {"the source's entry alone", {entry("ubqB", {"B"}, 2)}, superposing, "refused"},
      {"differing entries", {entry("ubqB", {"A"}, 2), entry("ubqS", {"B"}, 3)}, superposing, "refused"},
      {"no superposition", {entry("ubqB", {"C"}, 2)}, as_is, "C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pdb::SelectionList list;
    list.entries = c.entries;
    if (std::string(c.chosen) == "refused") {
      EXPECT_TRUE(ts::reports_then_stops(
          [&] { dv::end_selection(list, c.ends); },
          "Error! [Selection.inp] line 2 selects part of the structure to superpose [ubqB]; pathway "
          "reads its superposed copy [ubqS], so give the selection under the copy's identifier ubqS.\n"));
      continue;
    }
    const pdb::Selection* s = dv::end_selection(list, c.ends);
    if (*c.chosen == '\0') {
      EXPECT_EQ(s, nullptr);
    } else {
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->chains, std::vector<std::string>{c.chosen});
    }
  }
}

}  // namespace
