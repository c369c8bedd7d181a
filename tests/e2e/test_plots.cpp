// The pictures of the example runs, opened where users open them: parsed as
// XML and rendered by a headless browser.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "support/svg_check.hpp"
#include "support/test_support.hpp"

namespace {

// Runs the pathway example in a scratch copy and checks the SVG it leaves behind. The vectors
// program goes first, since the pathway program reads the files it writes. The index of the top
// step, taken from the console output, is then looked for in the picture's marker label, which
// ties the two outputs together.
bool has_text(const ts::SvgCheck& c, const std::string& text) {
  return std::find(c.texts.begin(), c.texts.end(), text) != c.texts.end();
}

TEST(Plots, PathwayEnergyPlotOpensInABrowserAndMarksTheTopStep) {
  const std::string source = std::string(EXAMPLES_DIR) + "/pathway";
  ts::TempDir tmp;
  for (const std::string& name : ts::names_in(source)) ts::copy_file(source + "/" + name, tmp.file(name));
  ASSERT_EQ(ts::run_in(tmp.path(), DEFORMATION_VECTORS_EXE, "").status, 0);
  const ts::RunResult r = ts::run_in(tmp.path(), PATHWAY_EXE, "Y\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch top;
  ASSERT_TRUE(std::regex_search(r.out, top, std::regex("The top energy structure index :\\s+([0-9]+)")));

  const std::string svg = tmp.file("[ub71-u87f]_Energy Evaluation[05].svg");
  // The profile (black), both networks (blue, orange) and the marker (red).
  const ts::SvgCheck c = ts::check_svg(svg, 800, 480, {"111111", "1f77b4", "ff7f0e", "d62728"});
  ASSERT_TRUE(c.parsed) << c.failure;
  for (const char* text : {"Energy of every step of [ub71-u87f]", "Step", "Energy",
                           "Eng1 (first-step network)", "Eng2 (last-step network)",
                           "Energy (two-state)", "top-energy step"})
    EXPECT_TRUE(has_text(c, text)) << text;
  // The closing " (" ends the number, so index 5 cannot match a label for step 50; what follows
  // the bracket is left unchecked.
  const std::string marker = "top-energy step " + top[1].str() + " (";
  EXPECT_TRUE(std::any_of(c.texts.begin(), c.texts.end(),
                          [&](const std::string& t) { return t.rfind(marker, 0) == 0; }))
      << marker;
  // The documentation shows this run's plot.
  EXPECT_TRUE(ts::read_file(svg) ==
              ts::read_file(std::string(PROJECT_DIR) + "/docs/images/energy_evaluation_example.svg"))
      << "docs/images/energy_evaluation_example.svg is not the example run's plot: "
         "copy it from tests/refresh_expected.sh's side directory";
  // The skip comes after the checks on the file itself, so those still count where there was no
  // rendering.
  if (!c.skipped.empty()) GTEST_SKIP() << c.skipped;
  EXPECT_TRUE(c.rendered) << c.failure;
}

}  // namespace
