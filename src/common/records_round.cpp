// E25.16 written and read back without building the field text.
//
// The 16 digits come from decimal_digits (the exact value rounded as the
// Ew.d item rounds it).  The digits d and the power of ten 10^p that the
// field holds are then both exact 8-byte reals in the common case (d below
// 2^53, or even and below 2^54; |p| <= 22), so one IEEE multiplication or
// division gives the correctly rounded value, the same one a formatted read
// of the field gives.  Everything else (odd d above 2^53, values outside the
// range of decimal_digits, zero) goes through the field text itself.
#include "common/records_round.hpp"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "common/records.hpp"

namespace rec {

namespace {

constexpr double kPow10d[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double through_field(double value) {
  static const Format kField("(E25.16)");
  std::string text;
  format_to(text, kField, {value});
  double back = value;
  if (!to_real(std::string_view(text).substr(0, 25), 16, back)) return value;
  return back;
}

// The 16-digit text by std::to_chars and its reading by std::from_chars.
double through_text(double value) {
  char buf[48];
  const auto w = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 15);
  if (w.ec != std::errc()) return through_field(value);
  double back = 0.0;
  const auto r = std::from_chars(buf, w.ptr, back, std::chars_format::scientific);
  if (r.ec != std::errc() || r.ptr != w.ptr) return through_field(value);
  return back;
}

}  // namespace

double round_e25_16(double value) {
  if (!std::isfinite(value)) return value;
  if (value == 0.0) return 0.0;  // E25.16 writes a zero without its sign
#if FLT_EVAL_METHOD == 0  // one rounding per operation, no wider registers
  uint64_t d;
  int x;
  if (decimal_digits(std::fabs(value), 16, d, x)) {
    const int p = x - 16;  // the field holds d 10^p
    if ((d <= (uint64_t{1} << 53) || (d & 1) == 0) && p >= -22 && p <= 22) {
      const double digits = static_cast<double>(d);  // exact
      const double back = p < 0 ? digits / kPow10d[-p] : digits * kPow10d[p];
      return value < 0.0 ? -back : back;
    }
  }
#endif
  return through_text(value);
}

}  // namespace rec
