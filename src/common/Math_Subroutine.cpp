/*
 * Sums a coordinate inner product in 4-byte reals, and writes an integer as fixed-width digits,
 * marking one that does not fit.
 */
#include "common/Math_Subroutine.hpp"

namespace geometry {

float dotpduct3d(const float* a, const float* b, int32_t n) {
  float sum = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float term = (a[i] * b[i] + a[n + i] * b[n + i]) + a[2 * n + i] * b[2 * n + i];
    sum += term;
  }
  return sum;
}

}  // namespace geometry

namespace rec {

std::string ace(int32_t number, int32_t width) {
  if (width <= 0) return std::string();
  std::string out(static_cast<std::size_t>(width), '0');
  // Powers of ten in 64 bits: width is at most 18 for any caller that makes sense.
  auto pow10 = [](int32_t e) {
    int64_t p = 1;
    for (int32_t i = 0; i < e && i < 18; ++i) p *= 10;
    return p;
  };
  const int64_t num = number;
  // This quotient is not cut to one digit: 1234 in width 3 gives '0' + 12, which the scan below
  // finds, and the result is "ER4".
  out[0] = static_cast<char>('0' + num / pow10(width - 1));
  int64_t rest = num;
  for (int32_t d = width - 1; d >= 1; --d) {
    rest = rest - (rest / pow10(d)) * pow10(d);
    out[static_cast<std::size_t>(width - d)] = static_cast<char>('0' + rest / pow10(d - 1));
  }
  // The scan alone is not enough, since a large quotient can wrap in a char: 256 in width 1 comes
  // back to '0'.
  bool bad = width <= 18 && pow10(width) <= num;
  for (char ch : out)
    if (ch < '0' || ch > '9') bad = true;
  if (bad) {
    out[0] = 'E';
    if (width > 1) out[1] = 'R';
  }
  return out;
}

}  // namespace rec
