// The command line of both programs: --help, -h and --version answer without
// running the batch, anything else is refused with status 2, and a run that
// misses a parameter file lists the files it needs before its fatal line.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/version.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

struct Program {
  const char* name;
  const char* exe;
  const char* example;  // example directory, and its expected outputs
};

const Program kPrograms[] = {{"anm_hessian", ANM_HESSIAN_EXE, "anm"},
                             {"anm_hessian", ANM_HESSIAN_EXE, "anm_sphere"},
                             {"pathway", PATHWAY_EXE, "pathway"}};
// Every program of the suite, for what all of them answer alike.
const Program kAllPrograms[] = {{"anm_hessian", ANM_HESSIAN_EXE, "anm"},
                                {"pathway", PATHWAY_EXE, "pathway"},
                                {"deformation_vectors", DEFORMATION_VECTORS_EXE, "pathway"}};

// A copy of the program's example directory: a run there would write files.
void copy_example(const Program& p, const ts::TempDir& tmp) {
  const std::string source = std::string(EXAMPLES_DIR) + "/" + p.example;
  for (const std::string& name : ts::names_in(source)) ts::copy_file(source + "/" + name, tmp.file(name));
  // The pathway example holds two structure files alone: deformation_vectors
  // writes the superposed copy and the deformation files pathway reads.
  if (std::string(p.example) == "pathway" && std::string(p.exe) == PATHWAY_EXE) {
    ASSERT_EQ(ts::run_with_args(tmp.path(), DEFORMATION_VECTORS_EXE, {}).status, 0);
  }
}

TEST(Usage, HelpNamesEveryParameterFileAndEveryOutputOfTheExamples) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.example);
    ts::TempDir tmp;
    copy_example(p, tmp);
    const std::set<std::string> before = ts::names_in(tmp.path());
    const ts::RunResult help = ts::run_with_args(tmp.path(), p.exe, {"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + p.name + " ", 0), 0u) << help.out;
    EXPECT_EQ(ts::run_with_args(tmp.path(), p.exe, {"-h"}).out, help.out);
    // The batch did not run: nothing was written, nothing read from stdin.
    EXPECT_EQ(ts::names_in(tmp.path()), before);

    // Every parameter file the example holds (its structures and vectors
    // stand as ID.pdb, A.pdb, [A]_DfmVector_...) is named in the help.
    for (const std::string& name : before)
      if (name.find(".pdb") == std::string::npos && name.find(".xyz") == std::string::npos &&
          name != "Deformation_Vectors.inp" && name != "console.out") {
        EXPECT_NE(help.out.find(name), std::string::npos) << name << " is not in the help";
      }
    // Every output of the example, named by what follows its identifier,
    // with the iteration count as NN.
    const std::string expected = std::string(EXPECTED_DIR) + "/" + p.example;
    for (const std::string& name : ts::names_in(expected)) {
      if (name == "console.out") continue;
      // What deformation_vectors writes for the pathway: its inputs.
      if (name.find("_DfmVector_") != std::string::npos || name.find('_') == std::string::npos) continue;
      const std::string kind =
          std::regex_replace(name.substr(name.find(']') != std::string::npos ? name.find(']') + 1
                                                                             : name.find('_')),
                             std::regex("\\[[0-9][0-9]\\]"), "[NN]");
      EXPECT_NE(help.out.find(kind), std::string::npos) << kind << " is not in the help";
    }
    for (const char* status : {"  0 ", "  1 ", "  2 "})
      EXPECT_NE(help.out.find(status), std::string::npos) << "exit status" << status;
  }
}

TEST(Usage, DeformationVectorsHelpNamesItsFiles) {
  ts::TempDir tmp;
  const ts::RunResult help = ts::run_with_args(tmp.path(), DEFORMATION_VECTORS_EXE, {"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.out.rfind("Usage: deformation_vectors ", 0), 0u) << help.out;
  for (const char* name : {"Transition_Pathway.inp", "PDB Nodes Atoms.inp", "Deformation_Vectors.inp",
                           "[A]_DfmVector_Iteration01.xyz", "[B]_DfmVector_Iteration01.xyz", "  0 ",
                           "  1 ", "  2 "})
    EXPECT_NE(help.out.find(name), std::string::npos) << name;
  EXPECT_TRUE(ts::names_in(tmp.path()).empty());
}

TEST(Usage, VersionIsTheProjectVersion) {
  EXPECT_TRUE(std::regex_match(rec::kVersion, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
  for (const Program& p : kAllPrograms) {
    ts::TempDir tmp;
    const ts::RunResult r = ts::run_with_args(tmp.path(), p.exe, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(p.name) + " " + rec::kVersion + "\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(Usage, AnyOtherArgumentIsRefusedWithStatusTwoAndRunsNothing) {
  const std::vector<std::vector<std::string>> refused = {
      {"-x"}, {"help"}, {"1ubi.pdb"}, {"--help", "extra"}, {"--version", "-h"}, {""}, {"--HELP"},
      {"\x1b[2J"}};
  for (const Program& p : kAllPrograms) {
    ts::TempDir tmp;
    copy_example(p, tmp);
    const std::set<std::string> before = ts::names_in(tmp.path());
    for (const std::vector<std::string>& args : refused) {
      SCOPED_TRACE(std::string(p.example) + " " + args[0]);
      const ts::RunResult r = ts::run_with_args(tmp.path(), p.exe, args, "Y\n");
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      const std::string bad = args.size() > 1 ? args[1] : args[0];
      const std::string shown = bad == "\x1b[2J" ? "\\x1b[2J" : bad;  // as messages show it
      EXPECT_EQ(r.err.rfind(std::string(p.name) + ": unknown argument [" + shown + "]", 0), 0u)
          << r.err;
      EXPECT_NE(r.err.find(std::string("Usage: ") + p.name + " [--help | -h | --version]\n"),
                std::string::npos);
    }
    EXPECT_EQ(ts::names_in(tmp.path()), before);
  }
}

// Runs without arguments in a directory that misses one parameter file: the
// error stream lists the needed files once, then the fatal line as before.
TEST(Usage, AMissingParameterFileListsTheNeededFiles) {
  struct Case {
    const char* exe;
    const char* example;  // copied, but for `missing`; empty: an empty directory
    const char* missing;
    const char* input;
    std::vector<const char*> listed;
    const char* after;  // the error stream's end that follows the list, as before
  };
  const std::vector<Case> cases = {
      {ANM_HESSIAN_EXE, "", "PDBList.inp", "", {"PDBList.inp", "runANM.inp", "PDB Nodes Atoms.inp"},
       "Fatal: PDBList.inp: cannot open for reading: no such file\n"},
      {ANM_HESSIAN_EXE, "anm", "runANM.inp", "", {"PDBList.inp", "runANM.inp"},
       "Fatal: runANM.inp: cannot open for reading: no such file\n"},
      {ANM_HESSIAN_EXE, "anm", "PDB Nodes Atoms.inp", "", {"PDB Nodes Atoms.inp"}, "Stopped on error.\n"},
      {PATHWAY_EXE, "", "Transition_Pathway.inp", "",
       {"Transition_Pathway.inp", "PDB Nodes Atoms.inp", "Energy_Function.inp"},
       "Fatal: Transition_Pathway.inp: cannot open for reading: no such file\n"},
      {PATHWAY_EXE, "pathway", "PDB Nodes Atoms.inp", "", {"PDB Nodes Atoms.inp"}, "Stopped on error.\n"},
      {PATHWAY_EXE, "pathway", "u87f.pdb", "", {"A.pdb, B.pdb"}, "Stopped on error.\n"},
      {PATHWAY_EXE, "pathway", "[u87f]_DfmVector_Iteration02.xyz", "", {"Transition_Pathway.inp"},
       "Fatal: [u87f]_DfmVector_Iteration02.xyz: cannot open for reading: no such file\n"},
      {DEFORMATION_VECTORS_EXE, "", "Transition_Pathway.inp", "",
       {"Transition_Pathway.inp", "PDB Nodes Atoms.inp", "Deformation_Vectors.inp"},
       "Fatal: Transition_Pathway.inp: cannot open for reading: no such file\n"},
      {DEFORMATION_VECTORS_EXE, "pathway", "Deformation_Vectors.inp", "", {"Deformation_Vectors.inp"},
       "Fatal: Deformation_Vectors.inp: cannot open for reading: no such file\n"},
      // Checked before the question, with nothing written yet.
      {PATHWAY_EXE, "pathway", "Energy_Function.inp", "Y\n", {"Energy_Function.inp"},
       "Fatal: Energy_Function.inp: cannot open for reading: no such file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.example) + " without " + c.missing);
    ts::TempDir tmp;
    if (*c.example) {
      copy_example(Program{"", c.exe, c.example}, tmp);
      fs::remove(tmp.file(c.missing));
    }
    const ts::RunResult r = ts::run_with_args(tmp.path(), c.exe, {}, c.input);
    EXPECT_EQ(r.status, 1);
    const std::size_t list = r.err.find(" needs these files in the working directory:\n");
    ASSERT_NE(list, std::string::npos) << r.err;
    for (const char* name : c.listed)
      EXPECT_NE(r.err.find(std::string("\n  ") + name + " ", list), std::string::npos) << name;
    EXPECT_EQ(r.err.find(" needs these files", list + 1), std::string::npos) << "listed twice";
    // The end of the run as before, after the list.
    const std::string after = c.after;
    EXPECT_GT(r.err.size(), after.size());
    EXPECT_EQ(r.err.substr(r.err.size() - after.size()), after) << r.err;
  }
}

}  // namespace
