// The command line of the programs: --help, -h and --version answer without
// running the batch, the help lists the files of the program's table in
// docs/files.md, pathway's --yes answers its confirmation, anything else is
// refused with status 2, and a run that misses a parameter file lists the
// files it needs before its fatal line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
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
                             {"anm_hessian", ANM_HESSIAN_EXE, "anm_modes"},
                             {"pathway", PATHWAY_EXE, "pathway"}
#ifdef ENSEMBLE_MODES_EXE
                             ,
                             {"ensemble_modes", ENSEMBLE_MODES_EXE, "ensemble"}
#endif
};
// Every program of the suite, for what all of them answer alike.
const Program kAllPrograms[] = {{"anm_hessian", ANM_HESSIAN_EXE, "anm"},
                                {"pathway", PATHWAY_EXE, "pathway"},
                                {"deformation_vectors", DEFORMATION_VECTORS_EXE, "pathway"}
#ifdef ENSEMBLE_MODES_EXE
                                ,
                                {"ensemble_modes", ENSEMBLE_MODES_EXE, "ensemble"}
#endif
};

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
      const std::string kind = std::regex_replace(
          std::regex_replace(name.substr(name.find(']') != std::string::npos ? name.find(']') + 1
                                                                             : name.find('_')),
                             std::regex("\\[[0-9][0-9]\\]"), "[NN]"),
          std::regex("_Mode[0-9]+\\."), "_ModeM.");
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
                           "[A]_DfmVector_IterationNN.xyz", "[B]_DfmVector_IterationNN.xyz", "  0 ",
                           "  1 ", "  2 "})
    EXPECT_NE(help.out.find(name), std::string::npos) << name;
  EXPECT_TRUE(ts::names_in(tmp.path()).empty());
}

// The file lists of a help, one row "role | name | meaning" per file, the
// role after the heading of its list.  A name ends at its first two blanks.
std::vector<std::string> help_rows(const std::string& help, const std::string& program) {
  std::vector<std::string> rows;
  std::istringstream in(help);
  std::string line, role;
  while (std::getline(in, line)) {
    if (line.rfind("  ", 0) == 0) {
      const std::size_t end = line.find("  ", 2);
      if (!role.empty() && end != std::string::npos)
        rows.push_back(role + " | " + line.substr(2, end - 2) + " | " +
                       line.substr(line.find_first_not_of(' ', end)));
      continue;
    }
    role = line.rfind("Run " + program + " with no arguments", 0) == 0 && line.ends_with(" holds:")
               ? "read"
           : line == "and, when present or named there:" ? "read when present or named"
           : line == "It writes into the same directory:" ? "written"
                                                         : "";
  }
  return rows;
}

// The rows of the table "Files of `PROGRAM`" of docs/files.md, alike.
std::vector<std::string> doc_rows(const std::string& docs, const std::string& program) {
  std::vector<std::string> rows;
  const std::size_t at = docs.find("\n### Files of `" + program + "`\n");
  if (at == std::string::npos) return rows;
  std::istringstream in(docs.substr(at + 1));
  std::string line;
  std::getline(in, line);  // the heading
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("|", 0) != 0) {
      if (inside || line.rfind("#", 0) == 0) break;
      continue;
    }
    inside = true;
    // | `NAME` | ROLE | MEANING |
    static const std::regex row("\\| `([^`]*)` \\| ([^|]*[^| ]) \\| ([^|]*[^| ]) \\|");
    std::smatch m;
    if (std::regex_match(line, m, row)) {
      rows.push_back(m.str(2) + " | " + m.str(1) + " | " + m.str(3));
    } else if (line.find("`") != std::string::npos) {
      rows.push_back("malformed row: " + line);
    }
  }
  return rows;
}

// The help of every program lists exactly the files of its table in the
// docs, in the table's order, each with its role and meaning word for word;
// the options of a program beside --help change nothing.
TEST(Usage, HelpListsTheFilesOfTheProgramsTableInTheDocs) {
  const std::string docs = ts::read_file(std::string(PROJECT_DIR) + "/docs/files.md");
  for (const Program& p : kAllPrograms) {
    SCOPED_TRACE(p.name);
    ts::TempDir tmp;
    const ts::RunResult help = ts::run_with_args(tmp.path(), p.exe, {"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    const std::vector<std::string> rows = help_rows(help.out, p.name);
    EXPECT_EQ(rows, doc_rows(docs, p.name));
    for (const char* role : {"read | ", "written | "})
      EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.starts_with(role); }))
          << "no file is " << role;
    if (std::string(p.name) == "pathway") {
      EXPECT_EQ(ts::run_with_args(tmp.path(), p.exe, {"--yes", "--help"}).out, help.out);
    }
  }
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
    const bool pathway = std::string(p.name) == "pathway";
    // --yes is pathway's alone; beside it, anything else is still refused.
    std::vector<std::vector<std::string>> cases = refused;
    if (pathway) {
      cases.insert(cases.end(), {{"--yes", "-y"}, {"--yes", "--help", "-h"}, {"--yes", "--YES"}});
    } else {
      cases.push_back({"--yes"});
    }
    for (const std::vector<std::string>& args : cases) {
      SCOPED_TRACE(std::string(p.example) + " " + args[0]);
      const ts::RunResult r = ts::run_with_args(tmp.path(), p.exe, args, "Y\n");
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      const std::string bad = args.back();
      const std::string shown = bad == "\x1b[2J" ? "\\x1b[2J" : bad;  // as messages show it
      EXPECT_EQ(r.err.rfind(std::string(p.name) + ": unknown argument [" + shown + "]", 0), 0u)
          << r.err;
      EXPECT_NE(r.err.find(std::string("Usage: ") + p.name + " [--help | -h | --version]\n" +
                           (pathway ? "       pathway [--yes]\n" : "Run ")),
                std::string::npos)
          << r.err;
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
      {PATHWAY_EXE, "pathway", "u87f.pdb", "", {"A.pdb", "B.pdb"}, "Stopped on error.\n"},
      // The message of a missing deformation file says where it comes from.
      {PATHWAY_EXE, "pathway", "[u87f]_DfmVector_Iteration02.xyz", "", {"Transition_Pathway.inp"},
       "Fatal: [u87f]_DfmVector_Iteration02.xyz: cannot open for reading: no such file: "
       "deformation_vectors writes it\n"},
      {PATHWAY_EXE, "pathway", "[ub71]_DfmVector_Iteration01.xyz", "", {"Energy_Function.inp"},
       "Fatal: [ub71]_DfmVector_Iteration01.xyz: cannot open for reading: no such file: "
       "deformation_vectors writes it\n"},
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

// pathway --yes runs as a run answered Y, without reading standard input (an
// N there changes nothing): the same files byte for byte, the same status
// and console but for the question line, which shows the answer.
TEST(Usage, PathwayYesWritesWhatARunAnsweredYWrites) {
  const std::string fixture = std::string(FIXTURES_DIR) + "/pathway_ubq";
  const std::string expected = std::string(EXPECTED_DIR) + "/pathway_ubq";
  std::string console = ts::read_file(expected + "/console.out");
  const std::string question = "\nDo you want to continue? (Y/N)\n";
  const std::size_t at = console.find(question);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(console.find(question, at + 1), std::string::npos);
  console.replace(at, question.size(), "\nDo you want to continue? (Y/N) Y\n");
  std::set<std::string> wanted = ts::names_in(expected);
  wanted.erase("console.out");
  for (const char* input : {" </dev/null", " <<'EOF'\nN\nEOF\n"}) {
    SCOPED_TRACE(input);
    ts::TempDir tmp;
    for (const std::string& name : ts::names_in(fixture)) ts::copy_file(fixture + "/" + name, tmp.file(name));
    const std::set<std::string> inputs = ts::names_in(tmp.path());
    const ts::RunResult r = ts::shell_in(tmp.path(), std::string("exec '") + PATHWAY_EXE + "' --yes" + input);
    ASSERT_EQ(r.status, 0) << r.err;
    // The hydrogens of both ends share one atom slot; the load counts them.
    for (const char* end : {"ubq1.pdb", "ubq3.pdb"})
      EXPECT_NE(r.err.find(std::string("Warning! [") + end + "]: 70 atoms replaced by an atom of another name"),
                std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with("only the atom read last is kept.\nNormal end.\n")) << r.err;
    EXPECT_EQ(r.out, console);
    std::set<std::string> written;
    for (const std::string& name : ts::names_in(tmp.path()))
      if (!inputs.count(name)) written.insert(name);
    EXPECT_EQ(written, wanted);
    for (const std::string& name : wanted) {
      ASSERT_TRUE(tmp.has(name)) << name;
      EXPECT_TRUE(tmp.read(name) == ts::read_file(expected + "/" + name)) << name;
    }
  }
}

}  // namespace
