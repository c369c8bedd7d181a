// Files: output files, the console and the error stream; input files read
// record by record.
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/records.hpp"
#include "common/records_detail.hpp"

namespace rec {

using namespace detail;

namespace {

bool write_all(int fd, const char* p, std::size_t n, int& err) noexcept {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

// The operation named when a free-form read cannot convert a value.
const char* list_operation(Target::Kind k) {
  switch (k) {
    case Target::Kind::string:
    case Target::Kind::chars: return "free-form read of a text";
    case Target::Kind::i32:
    case Target::Kind::i64: return "free-form read of an integer";
    case Target::Kind::f32:
    case Target::Kind::f64: return "free-form read of a real";
  }
  return "free-form read";
}

std::string layout_operation(const Format& f) {
  return "read with layout " + quoted(f.descriptor());
}

}  // namespace

bool exists(const std::string& name) {
  if (name.empty()) return false;
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// ---------------------------------------------------------------------------
// Output files.

OutFile::OutFile(const std::string& name) { open(name); }

OutFile::OutFile(int fd, const char* name, bool eager) : fd_(fd), owned_(false), eager_(eager), name_(name) {}

OutFile::~OutFile() {
  if (fd_ < 0 || !owned_) return;
  // Never throws: the file may be closed by a stop on its way to main.  What
  // cannot be written is reported, and the run fails.
  std::string why;
  bool ok = flush_raw(why);
  if (::close(fd_) != 0 && errno != EINTR && ok) {
    ok = false;
    try {
      why = reason(errno);
    } catch (...) {
    }
  }
  fd_ = -1;
  if (ok) return;
  OutFile& console = OutFile::console();
  std::string ignored;
  console.flush_raw(ignored);  // what the console holds comes first
  try {
    error_line("Fatal: " + name_ + ": write failed: " + why);
  } catch (...) {
  }
  console.lost_ = true;
}

OutFile& OutFile::console() {
  // Never destroyed: flushed by finish() at the end of the run.
  static OutFile* c = new OutFile(1, "standard output", ::isatty(1) == 1);
  return *c;
}

OutFile& OutFile::error() {
  static OutFile* e = new OutFile(2, "error stream", true);
  return *e;
}

void OutFile::open(const std::string& name) {
  if (fd_ >= 0) close();
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fatal(name, 0, "cannot open for writing", reason(errno));
  fd_ = fd;
  owned_ = true;
  eager_ = false;
  name_ = name;
  buf_.clear();
  buf_.reserve(kFlushAt + 4096);
}

bool OutFile::flush_raw(std::string& why) noexcept {
  if (fd_ < 0 || buf_.empty()) {
    buf_.clear();
    return true;
  }
  int err = 0;
  const bool ok = write_all(fd_, buf_.data(), buf_.size(), err);
  buf_.clear();
  if (!ok) {
    try {
      why = reason(err);
    } catch (...) {
    }
  }
  return ok;
}

void OutFile::write_failed(const std::string& why) {
  std::string m = "Fatal: " + name_ + ": write failed: " + why;
  if (owned_) {
    ::close(fd_);
    fd_ = -1;
  }
  throw Stop{1, std::move(m)};
}

void OutFile::flush() {
  // what the console holds comes before a line on the error stream
  if (fd_ == 2 && !owned_ && !buf_.empty()) console().flush();
  std::string why;
  if (!flush_raw(why)) write_failed(why);
}

void OutFile::close() {
  if (fd_ < 0) return;
  flush();
  if (owned_) {
    if (::close(fd_) != 0 && errno != EINTR) {
      const int err = errno;
      fd_ = -1;
      write_failed(reason(err));
    }
    fd_ = -1;
  }
}

void OutFile::check_open() {
  if (fd_ < 0) stop_error("Write to an output file that is not open" +
                          (name_.empty() ? std::string() : ": " + name_));
}

void OutFile::written() {
  if (eager_ || buf_.size() >= kFlushAt) flush();
}

void OutFile::write(const Format& f, std::initializer_list<Item> items) {
  check_open();
  format_to(buf_, f, items);
  written();
}

void OutFile::list(std::initializer_list<Item> items) {
  check_open();
  list_to(buf_, items);
  written();
}

void OutFile::record(std::string_view text) {
  check_open();
  buf_.append(text);
  buf_.push_back('\n');
  written();
}

// ---------------------------------------------------------------------------
// Input files.

InFile::InFile(const std::string& name) { open(name); }
InFile::~InFile() = default;

InFile& InFile::console() {
  static InFile* c = [] {
    auto* f = new InFile();
    f->open_ = true;
    f->console_ = true;
    f->name_ = "standard input";
    return f;
  }();
  return *c;
}

void InFile::open(const std::string& name) {
  close();
  name_ = name;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fatal(name, 0, "cannot open for reading", reason(errno));
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    fatal(name, 0, "cannot open for reading", reason(EISDIR));
  }
  data_.clear();
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    data_.reserve(static_cast<std::size_t>(st.st_size) + 1);
  char block[1 << 16];
  for (;;) {
    const ssize_t k = ::read(fd, block, sizeof block);
    if (k < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      fatal(name, 0, "cannot read", reason(err));
    }
    if (k == 0) break;
    data_.append(block, static_cast<std::size_t>(k));
  }
  ::close(fd);
  open_ = true;
  console_ = false;
  pos_ = 0;
  record_ = 0;
}

void InFile::close() {
  if (console_) return;  // standard input stays available
  open_ = false;
  data_.clear();
  data_.shrink_to_fit();
  pos_ = 0;
  record_ = 0;
}

bool InFile::fill_line() {
  if (console_eof_) return false;
  OutFile::console().flush();  // the question is on the screen before the answer is read
  char block[4096];
  for (;;) {
    const ssize_t k = ::read(0, block, sizeof block);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      console_eof_ = true;
      return false;
    }
    data_.append(block, static_cast<std::size_t>(k));
    return true;
  }
}

bool InFile::next(std::string_view& line) {
  if (!open_) stop_error("Read from an input file that is not open" +
                         (name_.empty() ? std::string() : ": " + name_));
  if (console_) {
    // Fetch until a whole line (or the end of input) is in hand.
    while (data_.find('\n', pos_) == std::string::npos && fill_line()) {
    }
  }
  if (pos_ >= data_.size()) return false;
  const char* base = data_.data();
  const void* nl = std::memchr(base + pos_, '\n', data_.size() - pos_);
  const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) : data_.size();
  std::size_t stop = end;
  if (stop > pos_ && base[stop - 1] == '\r') --stop;
  line = std::string_view(base + pos_, stop - pos_);
  pos_ = nl ? end + 1 : end;
  ++record_;
  return true;
}

void InFile::backspace() {
  if (pos_ == 0) return;
  std::size_t e = pos_;
  if (data_[e - 1] == '\n') --e;  // e: end of the previous record
  std::size_t s = 0;
  if (e > 0) {
    const std::size_t nl = data_.rfind('\n', e - 1);
    s = nl == std::string::npos ? 0 : nl + 1;
  }
  pos_ = s;
  if (record_ > 0) --record_;
}

void InFile::rewind() {
  pos_ = 0;
  record_ = 0;
}

void InFile::fail(std::string_view operation, std::string_view detail) const {
  fatal(name_, record_, operation, detail);
}

void InFile::read(const Format& f, std::initializer_list<Target> targets) {
  std::string detail;
  auto next = [this](std::string_view& line) { return this->next(line); };
  const Status s = formatted_read(RecordSource(next), f, targets, detail);
  if (s == Status::end) fatal(name_, record_ + 1, layout_operation(f), "end of file");
  if (s == Status::bad) fatal(name_, record_, layout_operation(f), detail);
}

Status InFile::try_read(const Format& f, std::initializer_list<Target> targets) {
  std::string detail;
  auto next = [this](std::string_view& line) { return this->next(line); };
  return formatted_read(RecordSource(next), f, targets, detail);
}

void InFile::list(std::initializer_list<Target> targets) {
  std::string detail;
  Target::Kind failed = Target::Kind::string;
  auto next = [this](std::string_view& line) { return this->next(line); };
  const Status s = list_read(RecordSource(next), targets, detail, failed);
  if (s == Status::end) fatal(name_, record_ + 1, "free-form read", "end of file");
  if (s == Status::bad) fatal(name_, record_, list_operation(failed), detail);
}

Status InFile::try_list(std::initializer_list<Target> targets) {
  std::string detail;
  Target::Kind failed = Target::Kind::string;
  auto next = [this](std::string_view& line) { return this->next(line); };
  return list_read(RecordSource(next), targets, detail, failed);
}

}  // namespace rec
