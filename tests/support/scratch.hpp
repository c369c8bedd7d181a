// Scratch storage of the reference computations (tests and benchmarks): an
// unnamed temporary file that records are written to, then read back in
// order after a rewind; it disappears when closed.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/records.hpp"

namespace ts {

class Scratch {
 public:
  Scratch() : file_(std::tmpfile()) {
    if (!file_) rec::stop_error(std::string("Fatal: scratch file: cannot create: ") + std::strerror(errno));
  }
  ~Scratch() { close(); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  void write(const rec::Format& f, std::initializer_list<rec::Item> items) {
    rec::format_to(buf_, f, items);
    if (buf_.size() >= kBlock) spill();
  }

  // Ends writing; reading starts at the first record.
  void rewind() {
    if (!reading_) {
      spill();
      if (std::fflush(file_) != 0) rec::stop_error("Fatal: scratch file: write failed");
    }
    std::rewind(file_);
    reading_ = true;
    eof_ = false;
    buf_.clear();
    pos_ = 0;
    record_ = 0;
  }

  // One record with a layout of a single record; end and a conversion
  // error are fatal (try_read tells them).
  void read(const rec::Format& f, std::initializer_list<rec::Target> targets) {
    const rec::Status s = try_read(f, targets);
    if (s != rec::Status::ok)
      rec::fatal("scratch file", s == rec::Status::end ? record_ + 1 : record_,
                 "read with layout " + f.descriptor(), s == rec::Status::end ? "end of file" : "bad value");
  }
  [[nodiscard]] rec::Status try_read(const rec::Format& f, std::initializer_list<rec::Target> targets) {
    std::string_view line;
    if (!next(line)) return rec::Status::end;
    return rec::read_record(line, f, targets);
  }

  void close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    buf_.clear();
    reading_ = false;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 20;

  void spill() {
    if (buf_.empty()) return;
    if (std::fwrite(buf_.data(), 1, buf_.size(), file_) != buf_.size())
      rec::stop_error("Fatal: scratch file: write failed");
    buf_.clear();
  }

  // The next record without its line end; false at the end.
  bool next(std::string_view& line) {
    if (!reading_) return false;
    for (;;) {
      const char* base = buf_.data();
      const void* nl = pos_ < buf_.size() ? std::memchr(base + pos_, '\n', buf_.size() - pos_) : nullptr;
      if (nl || (eof_ && pos_ < buf_.size())) {
        const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) : buf_.size();
        line = std::string_view(base + pos_, end - pos_);
        pos_ = nl ? end + 1 : end;
        ++record_;
        return true;
      }
      if (eof_) return false;
      // Next block: keep the unfinished record, read behind it.
      buf_.erase(0, pos_);
      pos_ = 0;
      const std::size_t have = buf_.size();
      buf_.resize(have + kBlock);
      const std::size_t got = std::fread(buf_.data() + have, 1, kBlock, file_);
      buf_.resize(have + got);
      if (got == 0) {
        if (std::ferror(file_)) rec::stop_error("Fatal: scratch file: read failed");
        eof_ = true;
      }
    }
  }

  std::FILE* file_ = nullptr;
  std::string buf_;      // records not yet written, or the block being read
  std::size_t pos_ = 0;  // start of the next record in buf_ while reading
  int64_t record_ = 0;
  bool reading_ = false;
  bool eof_ = false;
};

}  // namespace ts
