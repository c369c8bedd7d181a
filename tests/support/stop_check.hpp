// Stops caught in-process: a call that ends the run throws rec::Stop, whose
// exit status and notice the tests check, with what the console got before.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <string_view>
#include <utility>

#include <unistd.h>

#include "common/records.hpp"
#include "support/console_capture.hpp"

namespace ts {

struct StopResult {
  bool stopped = false;  // false: the call returned
  int status = -1;
  std::string notice;
  std::string console;  // what the call wrote on the console (outside captures of its own)
};

// Runs `fn` with standard output going to a temporary file, catching its
// stop.  Captures begun inside (ts::begin_capture) nest within it, and one
// left open by the stop is ended.
template <class Fn>
StopResult run_to_stop(Fn&& fn) {
  StopResult r;
  rec::OutFile::console().flush();
  std::fflush(stdout);
  std::FILE* file = std::tmpfile();
  const int saved = ::dup(1);
  ::dup2(::fileno(file), 1);
  const int depth = capture_depth;
  try {
    std::forward<Fn>(fn)();
  } catch (const rec::Stop& s) {
    r.stopped = true;
    r.status = s.status;
    r.notice = s.notice;
  }
  while (capture_depth > depth) end_capture();
  rec::OutFile::console().flush();
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  std::rewind(file);
  char block[4096];
  for (std::size_t k; (k = std::fread(block, 1, sizeof block, file)) > 0;) r.console.append(block, k);
  std::fclose(file);
  return r;
}

// Does `fn` stop with `status` and a notice in which the regular expression
// `notice` (ECMAScript) is found?  EXPECT_TRUE(ts::stops(...)) shows the
// actual stop when it does not.
template <class Fn>
testing::AssertionResult stops(Fn&& fn, int status, std::string_view notice) {
  const StopResult r = run_to_stop(std::forward<Fn>(fn));
  if (!r.stopped) return testing::AssertionFailure() << "no stop; console: " << r.console;
  if (r.status != status || !std::regex_search(r.notice, std::regex(std::string(notice))))
    return testing::AssertionFailure() << "stop with status " << r.status << " and notice \"" << r.notice
                                       << "\"; expected status " << status << " and a notice matching \""
                                       << notice << "\"";
  return testing::AssertionSuccess();
}

// Does `fn` end its console with `console_tail`, then stop on error (the
// notice "Stopped on error.", status 1)?
template <class Fn>
testing::AssertionResult reports_then_stops(Fn&& fn, std::string_view console_tail) {
  const StopResult r = run_to_stop(std::forward<Fn>(fn));
  if (!r.stopped) return testing::AssertionFailure() << "no stop; console: " << r.console;
  if (r.status != 1 || r.notice != "Stopped on error." || !r.console.ends_with(console_tail))
    return testing::AssertionFailure() << "stop with status " << r.status << " and notice \"" << r.notice
                                       << "\" after the console\n" << r.console << "expected the error stop after\n"
                                       << console_tail;
  return testing::AssertionSuccess();
}

}  // namespace ts
