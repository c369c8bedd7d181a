// Stops: the notice of the end of a run and its exit status, thrown to main.
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <unistd.h>

#include "common/records.hpp"
#include "common/records_detail.hpp"

namespace rec {

namespace detail {

// Gives fixed wording for the common errors and the system's text for the rest, with its first
// letter lowered so that it reads on after a colon.
std::string reason(int err) {
  switch (err) {
    case ENOENT: return "no such file";
    case EACCES: return "permission denied";
    case EISDIR: return "is a directory";
    case ENOSPC: return "no space left on device";
    default: break;
  }
  std::string s = std::strerror(err);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

std::string write_failed_text(std::string_view name, std::string_view why) {
  return join({"Fatal: ", shown(name), ": write failed: ", why});
}

// The line and its newline are joined first so that they normally leave in one write. If memory
// runs out, the line is dropped, since nothing may be thrown from here.
void error_line(std::string_view text) noexcept {
  std::string line;
  try {
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
  } catch (...) {
    return;
  }
  const char* p = line.data();
  std::size_t n = line.size();
  while (n > 0) {
    // A write may take only part of the line, so the loop continues from where it stopped.
    const ssize_t k = ::write(2, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

}  // namespace detail

// Throwing instead of exiting lets destructors run on the way to the handler.
void stop() { throw Stop{0, "Normal end."}; }
void stop_error() { throw Stop{1, std::string(kErrorNotice)}; }
void stop_error(std::string_view message) { throw Stop{1, std::string(message)}; }

std::string fatal_text(std::string_view file, int64_t record, std::string_view operation,
                       std::string_view detail) {
  std::string m = "Fatal: ";
  m += shown(file);
  // A record number of zero or less means none applies, and that part is left out.
  if (record > 0) {
    m += ", record ";
    detail::append_int(m, record);
  }
  m += ": ";
  m += operation;
  if (!detail.empty()) {
    m += ": ";
    m += detail;
  }
  return m;
}

void fatal(std::string_view file, int64_t record, std::string_view operation,
           std::string_view detail) {
  throw Stop{1, fatal_text(file, record, operation, detail)};
}

int finish() noexcept {
  OutFile& console = OutFile::console();
  std::string why;
  // Clearing the flag means an earlier loss is reported by one call only.
  bool lost = std::exchange(console.lost_, false);
  if (!console.flush_raw(why)) {
    // Building the message can throw, which must not escape a noexcept function.
    try {
      detail::error_line(detail::write_failed_text(console.name_, why));
    } catch (...) {
    }
    lost = true;
  }
  return lost ? 1 : 0;
}

int finish(const Stop& stop) noexcept {
  // Console output is flushed before the notice is written. A failed flush turns even a normal
  // stop into status 1.
  const int flushed = finish();
  detail::error_line(stop.notice);
  return flushed != 0 ? 1 : stop.status;
}

void stop_with_console_line(std::initializer_list<std::string_view> pieces) {
  OutFile::console().record(join(pieces));
  stop_error();
}

}  // namespace rec
