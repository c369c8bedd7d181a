// Console records of a run that a log file receives too: one sink for the
// lines the programs show on the console and keep in a log.
#pragma once

#include <initializer_list>
#include <string_view>

#include "common/records.hpp"

namespace rec {

class Echo {
 public:
  // Console only.
  Echo() = default;
  // The console, and `log` when it is not null.
  explicit Echo(OutFile* log) : log_(log) {}

  void write(const Format& f, std::initializer_list<Item> items) const {
    OutFile::console().write(f, items);
    if (log_) log_->write(f, items);
  }
  void write(std::string_view descriptor, std::initializer_list<Item> items) const {
    write(layout(descriptor), items);
  }
  void list(std::initializer_list<Item> items) const {
    OutFile::console().list(items);
    if (log_) log_->list(items);
  }

  OutFile* log() const { return log_; }

 private:
  OutFile* log_ = nullptr;
};

}  // namespace rec
