// Capturing what the library writes on the console, for in-process tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "common/records.hpp"

namespace ts {

// Console capture around calls that write on the console.  A stop thrown
// between the two leaves the capture open; ts::run_to_stop ends it.
inline int capture_depth = 0;
inline void begin_capture() {
  rec::OutFile::console().flush();
  testing::internal::CaptureStdout();
  ++capture_depth;
}
inline std::string end_capture() {
  rec::OutFile::console().flush();
  --capture_depth;
  return testing::internal::GetCapturedStdout();
}

// `s` as a regular expression matching it literally.
inline std::string lit(std::string_view s) {
  std::string r;
  for (char c : s) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) r += '\\';
    r += c;
  }
  return r;
}

}  // namespace ts
