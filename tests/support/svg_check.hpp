// Checks an SVG picture as users open it: an XML parse (the root an SVG
// <svg> of the given size) and a headless chromium screenshot that must not
// be blank and must show the given colours.  Driven by svg_check.py beside
// this file.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace ts {

struct SvgCheck {
  bool parsed = false;             // the XML checks passed
  bool rendered = false;           // the screenshot checks passed too
  std::string skipped;             // why the screenshot was not taken, or ""
  std::string failure;             // what failed, or ""
  std::vector<std::string> texts;  // the content of every <text>, in order
};

// `colours` as "RRGGBB"; `keep_png`, when not empty, receives the screenshot.
inline SvgCheck check_svg(const std::string& svg, int width, int height,
                          const std::vector<std::string>& colours = {},
                          const std::string& keep_png = "") {
  SvgCheck c;
  const std::string python = python_with("xml.dom.minidom");
  if (python.empty()) {
    c.failure = "no Python 3 found to run svg_check.py";
    return c;
  }
  std::string command = python + " '" TEST_SUPPORT_DIR "/svg_check.py' '" + svg + "' " +
                        std::to_string(width) + " " + std::to_string(height);
  for (const std::string& colour : colours) command += " " + colour;
  if (!keep_png.empty()) command += " --keep '" + keep_png + "'";
  const RunResult r = shell_in(".", command, 300);
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("text: ", 0) == 0) c.texts.push_back(line.substr(6));
    if (line.rfind("skip: ", 0) == 0) c.skipped = line.substr(6);
  }
  c.parsed = r.status == 0 || r.status == 1 || r.status == 77;
  c.rendered = r.status == 0;
  if (r.status != 0 && r.status != 77)
    c.failure = r.err.empty() ? "svg_check.py ended with status " + std::to_string(r.status) : r.err;
  return c;
}

}  // namespace ts
