// Files: output files, the console and the error stream; input files read
// record by record.
#include <cerrno>
#include <cstring>
#include <exception>
#include <random>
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

// What a file that is not a regular file is, for the refusal of an input.
const char* not_regular(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory, not a regular file";
  if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  return "is not a regular file";
}

// The temporary name an output is written under: in the directory of the
// final name, a leading dot, the final name, '~' and six random characters.
// No input can have it: inputs are fixed names and identifier-based names,
// and an identifier holds no '~'.
std::string temporary_name(const std::string& name) {
  // One sequence per thread: outputs may be opened on several threads at once.
  thread_local std::mt19937_64 rng{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::string t = name.substr(0, base) + "." + name.substr(base) + "~";
  for (int i = 0; i < 6; ++i) t.push_back(kChars[rng() % (sizeof kChars - 1)]);
  return t;
}

}  // namespace

bool exists(const std::string& name) {
  if (name.empty()) return false;
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0;
}

void remove_output(const std::string& name) {
  struct stat st;
  // Only a file or a link is an earlier result: a device under the name
  // (/dev/null made with mknod) is written in place, and a directory, FIFO
  // or socket is refused when the output is opened.
  if (name.empty() || ::lstat(name.c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return;
  ::unlink(name.c_str());
}

// ---------------------------------------------------------------------------
// Output files.

OutFile::OutFile(const std::string& name) { open(name); }

OutFile::OutFile(int fd, const char* name, bool eager) : fd_(fd), owned_(false), eager_(eager), name_(name) {}

OutFile::~OutFile() {
  if (fd_ < 0 || !owned_) return;
  // Never throws.  A file whose scope a stop unwinds is not known to be
  // complete: its temporary is removed and its final name stays absent.
  if (std::uncaught_exceptions() > unwinding_at_open_) {
    discard();
    return;
  }
  // What cannot be written is reported, and the run fails.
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
  if (ok && !temp_.empty() && ::rename(temp_.c_str(), name_.c_str()) != 0) {
    ok = false;
    try {
      why = reason(errno);
    } catch (...) {
    }
  }
  if (!ok && !temp_.empty()) ::unlink(temp_.c_str());
  if (ok) return;
  OutFile& console = OutFile::console();
  std::string ignored;
  console.flush_raw(ignored);  // what the console holds comes first
  try {
    error_line(write_failed_text(name_, why));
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
  struct stat st;
  const bool present = ::lstat(name.c_str(), &st) == 0;
  std::string temp;
  int fd = -1;
  if (present && S_ISCHR(st.st_mode)) {
    // A device (/dev/null) is written in place.
    fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fatal(name, 0, "cannot open for writing", reason(errno));
  } else {
    if (present && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
      fatal(name, 0, "cannot open for writing", not_regular(st.st_mode));
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      temp = temporary_name(name);
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) fatal(name, 0, "cannot open for writing", reason(errno));
    // An earlier file of the final name goes now, as a truncation would take
    // its content: a run that fails leaves no stale result.  A symbolic link
    // is removed, never followed.
    if (present && ::unlink(name.c_str()) != 0 && errno != ENOENT) {
      const int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      fatal(name, 0, "cannot open for writing", reason(err));
    }
  }
  fd_ = fd;
  owned_ = true;
  eager_ = false;
  unwinding_at_open_ = std::uncaught_exceptions();
  name_ = name;
  temp_ = std::move(temp);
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
  std::string m = write_failed_text(name_, why);
  if (owned_) discard();
  throw Stop{1, std::move(m)};
}

void OutFile::discard() noexcept {
  if (fd_ < 0) return;
  if (!owned_) {
    buf_.clear();
    return;
  }
  ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  buf_.clear();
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
      if (!temp_.empty()) ::unlink(temp_.c_str());
      throw Stop{1, write_failed_text(name_, reason(err))};
    }
    fd_ = -1;
    if (!temp_.empty() && ::rename(temp_.c_str(), name_.c_str()) != 0) {
      const int err = errno;
      ::unlink(temp_.c_str());
      throw Stop{1, write_failed_text(name_, reason(err))};
    }
  }
}

void OutFile::check_open() {
  if (fd_ < 0) stop_error("Write to an output file that is not open" +
                          (name_.empty() ? std::string() : ": " + shown(name_)));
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

void OutFile::append_records(std::string_view block) {
  check_open();
  if (eager_ || buf_.size() + block.size() < kFlushAt) {
    buf_.append(block);
    written();
    return;
  }
  flush();
  int err = 0;
  if (!write_all(fd_, block.data(), block.size(), err)) write_failed(reason(err));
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

bool read_whole_file(const std::string& name, std::string& text, std::string& operation,
                     std::string& why) {
  text.clear();
  // Never blocking in the open (a FIFO would wait for a writer); anything
  // but a regular file is refused.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    operation = "cannot open for reading";
    why = reason(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    const bool stat_ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    operation = "cannot open for reading";
    why = stat_ok ? not_regular(st.st_mode) : reason(err);
    return false;
  }
  if (st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size) + 1);
  char block[1 << 16];
  for (;;) {
    const ssize_t k = ::read(fd, block, sizeof block);
    if (k < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      text.clear();
      operation = "cannot read";
      why = reason(err);
      return false;
    }
    if (k == 0) break;
    text.append(block, static_cast<std::size_t>(k));
  }
  ::close(fd);
  return true;
}

std::string_view without_byte_order_mark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

bool next_record(std::string_view text, std::size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  const char* base = text.data();
  const void* nl = std::memchr(base + pos, '\n', text.size() - pos);
  const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) : text.size();
  std::size_t stop = end;
  if (stop > pos && base[stop - 1] == '\r') --stop;
  line = std::string_view(base + pos, stop - pos);
  pos = nl ? end + 1 : end;
  return true;
}

void InFile::open(const std::string& name) {
  close();
  name_ = name;
  std::string operation, why;
  if (!read_whole_file(name, data_, operation, why)) fatal(name, 0, operation, why);
  // A UTF-8 byte-order mark is not part of the first record.
  if (without_byte_order_mark(data_).size() != data_.size()) data_.erase(0, 3);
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
                         (name_.empty() ? std::string() : ": " + shown(name_)));
  if (console_) {
    // Fetch until a whole line (or the end of input) is in hand.
    while (data_.find('\n', pos_) == std::string::npos && fill_line()) {
    }
  }
  if (!next_record(data_, pos_, line)) return false;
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
