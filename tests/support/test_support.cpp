/*
 * Reads and writes whole files, holds scoped changes to the file system and working directory, and
 * runs child processes for the tests. The run functions differ only in the argument list they
 * build; spawn does the work for them, feeding standard input, collecting both output streams and
 * enforcing the timeout. Failure to set up a file, pipe or fork throws, whereas a program that
 * fails is reported through RunResult.
 */
#include "support/test_support.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace ts {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream ss;
  // An empty file inserts no characters and sets failbit on ss, but str() still returns "".
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

bool file_exists(const std::string& path) { return fs::exists(path); }

void copy_file(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::string data(const std::string& name) { return std::string(TEST_DATA_DIR) + "/" + name; }

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so the template must be a writable string.
  std::string tmpl = (fs::temp_directory_path() / "cgtest.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

// The old directory is saved before the change; the working directory belongs to the whole
// process, so other threads see the change too.
ScopedCwd::ScopedCwd(const std::string& dir) : old_(fs::current_path().string()) {
  fs::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

namespace {

// Reads everything from fd into out (non-blocking loop driven by the caller).
void drain(int fd, std::string& out) {
  // A read of 0 (end of file) or -1 (nothing there yet) ends the loop. The descriptor must be
  // non-blocking, or this would wait until the writers close it.
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    return;
  }
}

RunResult spawn(const std::string& dir, const char* const argv[], const std::string& input,
                int timeout_seconds) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The child must drop its copy of in_pipe[1], or it would hold its own input open and never
    // see the end of it.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    // A failed chdir shows up as status 126 and a failed exec as 127. A relative exe containing a
    // slash is resolved after this chdir, so against dir.
    if (chdir(dir.c_str()) != 0) _exit(126);
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Feed the input, then close so that the program sees end of input.
  signal(SIGPIPE, SIG_IGN);
  std::size_t off = 0;
  while (off < input.size()) {
    ssize_t n = write(in_pipe[1], input.data() + off, input.size() - off);
    if (n <= 0) break;
    off += static_cast<std::size_t>(n);
  }
  close(in_pipe[1]);
  fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);
  RunResult r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int wstatus = 0;
  for (;;) {
    // Emptying the pipes on each pass keeps a child with much output from blocking on a full pipe.
    drain(out_pipe[0], r.out);
    drain(err_pipe[0], r.err);
    pid_t w = waitpid(pid, &wstatus, WNOHANG);
    if (w == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      r.err += "\n[killed after timeout]";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Picks up what was written between the last pass and the exit.
  drain(out_pipe[0], r.out);
  drain(err_pipe[0], r.err);
  close(out_pipe[0]);
  close(err_pipe[0]);
  // Exit code 3 gives 3; death by a signal, the timeout's SIGKILL included, gives -1.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return r;
}

}  // namespace

RunResult run_in(const std::string& dir, const std::string& exe, const std::string& input,
                 int timeout_seconds) {
  const char* argv[] = {exe.c_str(), nullptr};
  return spawn(dir, argv, input, timeout_seconds);
}

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

RunResult run_with_args(const std::string& dir, const std::string& exe,
                        const std::vector<std::string>& args, const std::string& input,
                        int timeout_seconds) {
  // The pointers borrow from exe and args, which outlive the call to spawn.
  std::vector<const char*> argv{exe.c_str()};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return spawn(dir, argv.data(), input, timeout_seconds);
}

RunResult shell_in(const std::string& dir, const std::string& command, int timeout_seconds) {
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  return spawn(dir, argv, "", timeout_seconds);
}

std::string python_with(const std::string& module) {
  for (std::string py : {"python3", "/usr/bin/python3"}) {
    // The command succeeds only if the interpreter starts and the import works, so one test covers
    // both.
    std::string cmd = py + " -c 'import " + module + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return py;
  }
  return "";
}

}  // namespace ts
