/*
 * Reads labelled values in file order from one input file, each read first passing the labels.
 * Ranged reads store the value before testing it, then stop the run through refuse, which names
 * the record just read. Optional reads go through try_value, where the end of the file is an
 * answer and not a fault.
 */
#include "common/Parameters.hpp"

namespace params {

LabelledFile::LabelledFile(const std::string& name, int labels, Labels kind)
    : in_(name), labels_(labels), kind_(kind) {}

void LabelledFile::labels() {
  // Only the first 120 columns of a label are kept; none is looked at.
  for (int k = 0; k < labels_; ++k) {
    if (kind_ == Labels::lines)
      in_.read("(A)", {rec::Target(label_, 120)});
    else
      in_.list({rec::Target(label_, 120)});
  }
}

void LabelledFile::read_value(rec::Target target) {
  labels();
  in_.list({target});
}

void LabelledFile::text(std::string& s, std::size_t width) {
  labels();
  // Width 80 makes the descriptor "(A80)": the text is taken by columns, so blanks inside it stay.
  in_.read(rec::join({"(A", rec::int_text(static_cast<int64_t>(width)), ")"}),
           {rec::Target(s, width)});
}

void LabelledFile::refuse(std::string_view what, std::string_view value,
                          std::string_view range) const {
  rec::stop_error(rec::join({"Error! The ", what, " in [", name(), "], record ",
                             rec::int_text(record()), ", is ", value, ": use ", range}));
}

void LabelledFile::value(int32_t& v, std::string_view what, int32_t low, int32_t high,
                         std::string_view range) {
  value(v);
  if (!(v >= low && v <= high)) refuse(what, shown(v), range);
}

void LabelledFile::value(double& v, std::string_view what, double low, double high,
                         std::string_view range) {
  value(v);
  // A NaN fails both comparisons, so the negated form refuses it; v < low || v > high would let it
  // through.
  if (!(v >= low && v <= high)) refuse(what, shown(v), range);
}

bool LabelledFile::try_value(rec::Target target) {
  for (int k = 0; k < labels_; ++k) {
    const rec::Status s = kind_ == Labels::lines ? in_.try_read(rec::layout("(A)"), {rec::Target(label_, 120)})
                                                 : in_.try_list({rec::Target(label_, 120)});
    if (s == rec::Status::end) return false;
  }
  const rec::Status s = in_.try_list({target});
  if (s == rec::Status::end) return false;
  // The failed try has already passed the record, so without the step back the second read would
  // take the next one.
  if (s == rec::Status::bad) {
    // Read the record again for the message of the fault.
    in_.backspace();
    in_.list({target});
  }
  return true;
}

bool LabelledFile::optional_value(int32_t& v, std::string_view what, int32_t low, int32_t high,
                                  std::string_view range) {
  // Read into a local, so that v keeps the caller's value when the file ends first.
  int32_t read = 0;
  if (!try_value(rec::Target(read))) return false;
  v = read;
  if (!(v >= low && v <= high)) refuse(what, shown(v), range);
  return true;
}

bool LabelledFile::optional_value(float& v) {
  float read = 0.0f;
  if (!try_value(rec::Target(read))) return false;
  v = read;
  return true;
}

std::string shown(int32_t v) { return rec::int_text(v); }

std::string shown(double v) {
  return std::string(rec::trim(rec::format(rec::layout("(E13.6)"), {v})));
}

}  // namespace params
