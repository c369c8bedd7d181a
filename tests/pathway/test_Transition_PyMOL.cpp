// Movie script: the eleven lines, object names without trailing blanks,
// file names with them.
#include <gtest/gtest.h>

#include "pathway/Transition_PyMOL.hpp"
#include "pathway_test_util.hpp"

namespace {

TEST(TransPymol, WholeScript) {
  struct Case {
    const char* first;
    const char* second;
    // Appears negated as the middle number of the mset line: 25 gives 1, -25, -1, which plays
    // states 1 to 25 and back to 1. The numbers are right-aligned, so fewer digits mean more
    // blanks.
    int32_t steps;
    const char* file;
    const char* text;
  };
  const Case cases[] = {
      {"1ake", "4ake", 25, "[1ake-4ake]_Transition Trajectory.pml",
       "load [1ake-4ake]_Transition Trajectory.pdb , 1ake-4ake\n"
       "load 1ake.pdb , 1ake\n"
       "load 4ake.pdb , 4ake\n"
       "preset.pretty(\"all\")\n"
       "cmd.color(6,\"1ake-4ake\")\n"
       "cmd.color(4,\"1ake\")\n"
       "cmd.color(3,\"4ake\")\n"
       "cmd.disable(\"1ake\")\n"
       "cmd.enable(\"4ake\")\n"
       "mset            1         -25          -1\n"
       "cmd.mplay()\n"},
      // Short identifiers keep their blanks in file names only.
      {"1ab ", "2c  ", 1, "[1ab -2c  ]_Transition Trajectory.pml",
       "load [1ab -2c  ]_Transition Trajectory.pdb , 1ab-2c\n"
       "load 1ab .pdb , 1ab\n"
       "load 2c  .pdb , 2c\n"
       "preset.pretty(\"all\")\n"
       "cmd.color(6,\"1ab-2c\")\n"
       "cmd.color(4,\"1ab\")\n"
       "cmd.color(3,\"2c\")\n"
       "cmd.disable(\"1ab\")\n"
       "cmd.enable(\"2c\")\n"
       "mset            1          -1          -1\n"
       "cmd.mplay()\n"},
  };
  for (const Case& c : cases) {
    ts::TempDir dir;
    // transpymol takes no directory and writes to a relative name, so the working directory has to
    // be the temporary one before the call.
    ts::ScopedCwd cwd(dir.path());
    tp::transpymol(c.first, c.second, c.steps, ".pdb");
    EXPECT_EQ(dir.read(c.file), c.text) << c.first;
  }
}

TEST(TransPymol, ASecondRunReplacesTheScript) {
  ts::TempDir dir;
  ts::ScopedCwd cwd(dir.path());
  // A larger step count goes first, so that its -123 would betray any text left from the first
  // script.
  tp::transpymol("1ake", "4ake", 123, ".pdb");
  tp::transpymol("1ake", "4ake", 2, ".pdb");
  const std::string text = dir.read("[1ake-4ake]_Transition Trajectory.pml");
  EXPECT_NE(text.find("mset            1          -2          -1\n"), std::string::npos);
  EXPECT_EQ(text.find("-123"), std::string::npos);
  // Eleven lines are one whole script; appending the second to the first would give 22.
  EXPECT_EQ(pw::lines_of(text).size(), 11u);
}

}  // namespace
