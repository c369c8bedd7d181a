// E25.16 written and read back without building the field text: the same
// 16 significant digits (std::to_chars with a precision rounds the exact
// binary value as the Ew.d item does), read back with std::from_chars as a
// formatted read of the field does.  Anything outside the plain case (zero,
// values whose conversion back reports a range error) goes through the field
// itself.
#include "common/records_round.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "common/records.hpp"

namespace rec {

namespace {

double through_field(double value) {
  static const Format kField("(E25.16)");
  std::string text;
  format_to(text, kField, {value});
  double back = value;
  if (!to_real(std::string_view(text).substr(0, 25), 16, back)) return value;
  return back;
}

}  // namespace

double round_e25_16(double value) {
  if (!std::isfinite(value)) return value;
  if (value == 0.0) return 0.0;  // E25.16 writes a zero without its sign
  char buf[48];
  const auto w = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 15);
  if (w.ec != std::errc()) return through_field(value);
  double back = 0.0;
  const auto r = std::from_chars(buf, w.ptr, back, std::chars_format::scientific);
  if (r.ec != std::errc() || r.ptr != w.ptr) return through_field(value);
  return back;
}

}  // namespace rec
