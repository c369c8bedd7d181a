// Parameter files of labelled values: before every value stand label
// records (ignored), then the value is read free-form from the next record
// that holds one (the rest of that record is discarded).  Every program
// reads its parameter files through this one reader, before its run, and
// refuses a value out of its range with the record and the value at fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/records.hpp"

namespace params {

// How a label record is read.
enum class Labels : std::uint8_t {
  lines,  // any record, a blank one too (a formatted "(A)" read)
  words,  // a free-form read of one text: the record must hold a word
};

class LabelledFile {
 public:
  // Opens `name` (a fatal read failure when it cannot be read); `labels`
  // label records of the kind `kind` stand before every value.
  LabelledFile(const std::string& name, int labels, Labels kind = Labels::lines);

  const std::string& name() const { return in_.name(); }
  // The number of the record read last: the value's, after a value.
  int64_t record() const { return in_.record_number(); }
  // The file itself, for a check that names its current record.
  const rec::InFile& file() const { return in_; }

  // The labels, then a value read free-form.
  void value(int32_t& v) { read_value(rec::Target(v)); }
  void value(float& v) { read_value(rec::Target(v)); }
  void value(double& v) { read_value(rec::Target(v)); }
  // The labels, then a value that must lie from `low` to `high` (a real that
  // is not a number does not): else the run stops with
  //   Error! The WHAT in [FILE], record R, is V: use RANGE
  // V as the integer's digits, or a real as E13.6 without its blanks.
  void value(int32_t& v, std::string_view what, int32_t low, int32_t high, std::string_view range);
  void value(double& v, std::string_view what, double low, double high, std::string_view range);
  // The same for a value the file may leave out: false, with `v` as it was,
  // when the file ends before the value (in its labels or blank records).
  bool optional_value(int32_t& v, std::string_view what, int32_t low, int32_t high,
                      std::string_view range);
  // A real the file may leave out, its range the caller's to check.
  bool optional_value(float& v);
  // The labels, then the first `width` columns of the next record as text
  // (an "(Aw)" read), blank-padded to `width`.
  void text(std::string& s, std::size_t width);

  // Stops the run with the message of a value out of its range (above),
  // for the record read last.
  [[noreturn]] void refuse(std::string_view what, std::string_view value,
                           std::string_view range) const;

  void close() { in_.close(); }

 private:
  void labels();
  void read_value(rec::Target target);
  // The labels, then a value; false at the end of the file before it.
  bool try_value(rec::Target target);

  rec::InFile in_;
  int labels_;
  Labels kind_;
  std::string label_;
};

// A value as the range message shows it: an integer's digits; a real as
// E13.6 without its blanks.
std::string shown(int32_t v);
std::string shown(double v);

}  // namespace params
