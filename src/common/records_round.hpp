// Rounding of a value to what a formatted field writes and reads back, and
// the exact decimal digits that the Ew.d item writes.
#pragma once

#include <bit>
#include <cstdint>

namespace rec {

// The 8-byte real that an E25.16 field holding `value` reads back as: the
// value rounded to 16 significant digits (exact binary value, ties to even),
// then converted back with one correctly rounded conversion.  A value that
// E25.16 cannot write (not finite) is returned unchanged.
double round_e25_16(double value);

namespace detail {

inline constexpr uint64_t kPow10[20] = {1ull,
                                        10ull,
                                        100ull,
                                        1000ull,
                                        10000ull,
                                        100000ull,
                                        1000000ull,
                                        10000000ull,
                                        100000000ull,
                                        1000000000ull,
                                        10000000000ull,
                                        100000000000ull,
                                        1000000000000ull,
                                        10000000000000ull,
                                        100000000000000ull,
                                        1000000000000000ull,
                                        10000000000000000ull,
                                        100000000000000000ull,
                                        1000000000000000000ull,
                                        10000000000000000000ull};

// 5^0 .. 5^27, the powers of five below 2^64.
inline constexpr auto kPow5 = [] {
  struct Table {
    uint64_t v[28];
  } t{};
  t.v[0] = 1;
  for (int k = 1; k < 28; ++k) t.v[k] = t.v[k - 1] * 5;
  return t;
}();

}  // namespace detail

// The exact binary value a (finite, a > 0) rounded to n significant digits
// (1 <= n <= 17), ties to the even digit, as printf's %.*e rounds:
// a ~ 0.d1 d2 ... dn x 10^exponent, with `digits` = d1 d2 ... dn, so that
// 10^(n-1) <= digits < 10^n.
//
// Integer arithmetic only: a = m 2^q is scaled by 10^s = 5^s 2^s with
// 0 <= s <= 27, so m 5^s fits 116 bits and the digits, the remainder and the
// half-way point are exact.  That covers every normal value from about
// 10^(n-29) to 10^n (for E22.15 and E25.16 about 1e-13 to 1e15); false
// outside it (nothing set), where the caller converts with std::to_chars.
inline bool decimal_digits(double a, int n, uint64_t& digits, int& exponent) {
  using u128 = unsigned __int128;
  if (!(a > 0.0) || n < 1 || n > 17) return false;
  const uint64_t bits = std::bit_cast<uint64_t>(a);
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0 || biased == 0x7ff) return false;  // subnormal, infinite, NaN
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int q = biased - 1075;  // a = m 2^q
  // floor(log10 a) is floor((q + 52) log10 2) or one more; the scale s puts
  // a 10^s in [10^(n-1), 10^n) and is corrected below when it misses.
  const int e = ((q + 52) * 78913) >> 18;
  int s = n - 1 - e;
  for (int pass = 0; pass < 3; ++pass) {
    if (s < 0 || s > 27) return false;
    const u128 scaled = static_cast<u128>(m) * detail::kPow5.v[s];  // < 2^116
    const int t = q + s;  // a 10^s = scaled 2^t
    u128 whole, rem = 0, half = 0;
    if (t >= 0) {
      if (t > 10) return false;
      whole = scaled << t;
    } else {
      const int k = -t;
      if (k > 120) return false;
      whole = scaled >> k;
      rem = scaled & ((static_cast<u128>(1) << k) - 1);
      half = static_cast<u128>(1) << (k - 1);
    }
    if (whole >= detail::kPow10[n]) {
      --s;
      continue;
    }
    if (whole < detail::kPow10[n - 1]) {
      ++s;
      continue;
    }
    uint64_t d = static_cast<uint64_t>(whole);
    if (half != 0 && (rem > half || (rem == half && (d & 1) != 0))) ++d;
    int x = n - s;
    if (d == detail::kPow10[n]) {  // 99...9.5 and above carry into a new digit
      d = detail::kPow10[n - 1];
      ++x;
    }
    digits = d;
    exponent = x;
    return true;
  }
  return false;
}

}  // namespace rec
