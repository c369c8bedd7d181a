// Helpers shared by the tests: temporary working directories, files, running
// the real programs, and finding the peer tools (PyMOL, gemmi).
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/Threads.hpp"

namespace ts {

// The thread count of the parallel stages while it lives, then the default.
struct ThreadCount {
  explicit ThreadCount(int n) { threads::set_thread_count(n); }
  ~ThreadCount() { threads::set_thread_count(0); }
  ThreadCount(const ThreadCount&) = delete;
  ThreadCount& operator=(const ThreadCount&) = delete;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view content);
bool file_exists(const std::string& path);
void copy_file(const std::string& from, const std::string& to);
// The names of the entries of a directory.
std::set<std::string> names_in(const std::string& dir);

// Path of a file in the project's test data.
std::string data(const std::string& name);

// A fresh temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, std::string_view content) const { write_file(file(name), content); }
  std::string read(const std::string& name) const { return read_file(file(name)); }
  bool has(const std::string& name) const { return file_exists(file(name)); }

 private:
  std::string path_;
};

// Changes the working directory for the lifetime of the object.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::string old_;
};

struct RunResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs `exe` (no arguments) in `dir` with `input` on its standard input and a
// timeout in seconds; the process is killed when it runs over.
RunResult run_in(const std::string& dir, const std::string& exe, const std::string& input = "",
                 int timeout_seconds = 120);
// The same, with command-line arguments.
RunResult run_with_args(const std::string& dir, const std::string& exe,
                        const std::vector<std::string>& args, const std::string& input = "",
                        int timeout_seconds = 120);
// Runs a shell command line in `dir` (for peer tools), with a timeout.
RunResult shell_in(const std::string& dir, const std::string& command, int timeout_seconds = 120);

// The first Python interpreter (python3, then /usr/bin/python3) that imports
// `module`, or "" when none does.
std::string python_with(const std::string& module);

}  // namespace ts
