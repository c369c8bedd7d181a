// The bundled examples, run as a new user runs them: every file the programs
// write, and their console output, compared byte for byte with the copies
// kept in tests/e2e/expected (refreshed by tests/refresh_expected.sh).
// The pathway example is made from its two structure files alone:
// deformation_vectors writes the superposed copy and the deformation files,
// then pathway runs on them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

struct ExampleRun {
  const char* dir;
  const char* exe;
  const char* input;
  const char* first = nullptr;  // a program run before `exe`, without input
};

void PrintTo(const ExampleRun& run, std::ostream* os) { *os << run.dir; }

class Examples : public testing::TestWithParam<ExampleRun> {};

TEST_P(Examples, WriteExactlyTheExpectedFiles) {
  const ExampleRun& run = GetParam();
  const std::string source = std::string(EXAMPLES_DIR) + "/" + run.dir;
  const std::string expected = std::string(EXPECTED_DIR) + "/" + run.dir;
  // Every hardware thread, and OMP_NUM_THREADS capping them at 1, 2 and 64:
  // the same bytes each time.
  for (const char* threads : {"", "1", "2", "64"}) {
    SCOPED_TRACE(testing::Message() << "OMP_NUM_THREADS=" << threads);
    if (*threads)
      ::setenv("OMP_NUM_THREADS", threads, 1);
    else
      ::unsetenv("OMP_NUM_THREADS");
    ts::TempDir tmp;
    for (const std::string& name : ts::names_in(source)) ts::copy_file(source + "/" + name, tmp.file(name));
    const std::set<std::string> inputs = ts::names_in(tmp.path());

    // console.out holds the standard output of both runs, one after the other.
    std::string console;
    if (run.first) {
      const ts::RunResult f = ts::run_in(tmp.path(), run.first);
      ASSERT_EQ(f.status, 0) << f.out << f.err;
      console = f.out;
    }
    const ts::RunResult r = ts::run_in(tmp.path(), run.exe, run.input);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(console + r.out, ts::read_file(expected + "/console.out"));

    // Every file written is expected, and every expected file is written.
    std::set<std::string> written;
    for (const std::string& name : ts::names_in(tmp.path()))
      if (!inputs.count(name)) written.insert(name);
    std::set<std::string> wanted = ts::names_in(expected);
    wanted.erase("console.out");
    EXPECT_EQ(written, wanted);
    for (const std::string& name : wanted) {
      if (!tmp.has(name)) continue;
      // Inputs the run rewrote are compared too (none should change).
      EXPECT_TRUE(tmp.read(name) == ts::read_file(expected + "/" + name)) << name << " differs";
    }
    for (const std::string& name : inputs)
      EXPECT_TRUE(tmp.read(name) == ts::read_file(source + "/" + name)) << name << " was changed";
  }
  ::unsetenv("OMP_NUM_THREADS");
}

INSTANTIATE_TEST_SUITE_P(
    Bundled, Examples,
    testing::Values(ExampleRun{"anm", ANM_HESSIAN_EXE, ""},
                    ExampleRun{"anm_sphere", ANM_HESSIAN_EXE, ""},
                    ExampleRun{"anm_modes", ANM_HESSIAN_EXE, ""},
                    ExampleRun{"pathway", PATHWAY_EXE, "Y\n", DEFORMATION_VECTORS_EXE}
#ifdef ENSEMBLE_MODES_EXE
                    ,
                    ExampleRun{"ensemble", ENSEMBLE_MODES_EXE, ""}
#endif
                    ),
    [](const testing::TestParamInfo<ExampleRun>& run) { return std::string(run.param.dir); });

}  // namespace
