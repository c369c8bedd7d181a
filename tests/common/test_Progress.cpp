// The progress lines: only a stage that took more than two seconds says
// anything, and then what it did and its time in tenths of a second.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/Progress.hpp"
#include "support/console_capture.hpp"

TEST(Progress, OnlyALongStageGetsItsLine) {
  // The tests run with CG_PROGRESS=0 (their consoles are compared); here the
  // lines are wanted, and then silenced again.
  unsetenv("CG_PROGRESS");
  const struct {
    double seconds;
    const char* line;
  } cases[] = {{0.0, ""},
               {1.99, ""},
               {progress::kLongStage, ""},
               {2.06, "Progress: the contacts of [1ubi]: 2 springs, 2.1 s\n"},
               {312.04, "Progress: the contacts of [1ubi]: 2 springs, 312.0 s\n"}};
  for (const auto& c : cases) {
    ts::begin_capture();
    progress::report(c.seconds, {"the contacts of [", "1ubi", "]: ", "2", " springs"});
    EXPECT_EQ(ts::end_capture(), c.line) << c.seconds;
  }
  for (const char* setting : {"1", ""}) {
    setenv("CG_PROGRESS", setting, 1);
    ts::begin_capture();
    progress::report(3.0, {"the modes"});
    EXPECT_EQ(ts::end_capture(), "Progress: the modes, 3.0 s\n") << setting;
  }
  setenv("CG_PROGRESS", "0", 1);
  ts::begin_capture();
  progress::report(312.0, {"the modes"});
  EXPECT_EQ(ts::end_capture(), "");
}
