// The stored Hessian value (E25.16 written and read back, then written with
// E22.15) and the Ew.d writer, against a reference built only from
// std::to_chars (the digits printf's %.*e gives) and the field read of the
// record library: millions of random values over every magnitude, and the
// values where a shortcut would go wrong (near powers of two and ten, 16th
// digit 4, 5 or 6, exact ties at 15 and 16 digits, carries into a new digit,
// subnormals, zero, negative values).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/records.hpp"
#include "common/records_round.hpp"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kScale = 10;  // the sanitizer run checks memory, not the count
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kScale = 10;
#else
constexpr int kScale = 1;
#endif
#else
constexpr int kScale = 1;
#endif

// Ew.d from the digits of std::to_chars: 0.ddd, E, sign, two exponent digits
// (or sign and three digits without the E), right-aligned in w columns;
// the zero before the point dropped when one column short, else asterisks.
std::string ref_e(double v, int w, int d) {
  std::string digits;
  int e = 0;
  if (v == 0.0) {
    digits.assign(static_cast<std::size_t>(d), '0');
  } else {
    char b[512];
    const auto r = std::to_chars(b, b + sizeof b, std::fabs(v), std::chars_format::scientific, d - 1);
    char* ep = std::find(b, r.ptr, 'e');
    digits.push_back(b[0]);
    if (d > 1) digits.append(b + 2, ep);
    const char* es = ep + 1;
    if (*es == '+') ++es;
    std::from_chars(es, r.ptr, e);
    e += 1;
  }
  std::string s = (v != 0.0 && std::signbit(v)) ? "-0." : "0.";
  s += digits;
  const int a = std::abs(e);
  if (a <= 99) s += 'E';
  s += e < 0 ? '-' : '+';
  if (a > 99) s += static_cast<char>('0' + a / 100);
  s += static_cast<char>('0' + a / 10 % 10);
  s += static_cast<char>('0' + a % 10);
  const std::size_t uw = static_cast<std::size_t>(w);
  if (s.size() == uw + 1) s.erase(s[0] == '-' ? 1 : 0, 1);
  if (s.size() > uw) return std::string(uw, '*');
  return std::string(uw - s.size(), ' ') + s;
}

const rec::Format& e25_16() {
  static const rec::Format f("(E25.16)");
  return f;
}
const rec::Format& e22_15() {
  static const rec::Format f("(E22.15)");
  return f;
}

// The definition, step by step: write E25.16, read the field back, write
// E22.15.  The few values next to the largest real whose 16 digits read back
// beyond it are kept as they are.
struct Reference {
  double stored;
  std::string text;
};
Reference reference(double v) {
  Reference r{0.0, {}};
  if (!rec::to_real(ref_e(v, 25, 16), 16, r.stored)) {
    EXPECT_GE(std::fabs(v), 1.797693134862315e308);
    r.stored = v;
  }
  r.text = ref_e(r.stored, 22, 15);
  return r;
}

// Checks every value of the list; reports the number of mismatches and the
// first few values at fault (as hexadecimal floating point).
void check_all(const std::vector<double>& values) {
  int64_t bad = 0;
  for (const double v : values) {
    if (!std::isfinite(v)) continue;
    const Reference want = reference(v);
    const double stored = rec::round_e25_16(v);
    const std::string text = rec::format(e22_15(), {stored});
    const std::string e25 = rec::format(e25_16(), {v});
    const std::string e22 = rec::format(e22_15(), {v});
    const bool ok = std::bit_cast<uint64_t>(stored) == std::bit_cast<uint64_t>(want.stored) &&
                    text == want.text && e25 == ref_e(v, 25, 16) && e22 == ref_e(v, 22, 15);
    if (!ok && ++bad <= 5)
      ADD_FAILURE() << std::hexfloat << v << " (" << std::scientific << v << "): stored "
                    << std::hexfloat << stored << " want " << want.stored << ", text [" << text
                    << "] want [" << want.text << "], E25.16 [" << e25 << "], E22.15 [" << e22
                    << "]";
  }
  EXPECT_EQ(bad, 0) << "of " << values.size() << " values";
}

// The value and its negative.
void both(std::vector<double>& out, double v) {
  out.push_back(v);
  out.push_back(-v);
}

// v and its neighbours up to k units in the last place either way.
void around(std::vector<double>& out, double v, int k) {
  double up = v, down = v;
  both(out, v);
  for (int i = 0; i < k; ++i) {
    up = std::nextafter(up, std::numeric_limits<double>::infinity());
    down = std::nextafter(down, 0.0);
    both(out, up);
    both(out, down);
  }
}

double from_text(const std::string& s) {
  double v = 0.0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

std::string digit_string(std::mt19937_64& gen, int n) {
  std::string s(1, static_cast<char>('1' + gen() % 9));
  for (int i = 1; i < n; ++i) s += static_cast<char>('0' + gen() % 10);
  return s;
}

}  // namespace

TEST(RoundE25_16, RandomValuesOverEveryMagnitude) {
  std::mt19937_64 gen(20240611);
  std::vector<double> v;
  const int n = 700000 / kScale;
  v.reserve(static_cast<std::size_t>(n) * 3);
  for (int i = 0; i < n; ++i) {
    // Any bit pattern: every exponent, subnormals included.
    v.push_back(std::bit_cast<double>(gen()));
    // Log-uniform over 1e-17 to 1e19, the range of the integer digit path and
    // beyond both of its ends.
    const double m = 1.0 + static_cast<double>(gen() >> 12) * 0x1p-52;
    v.push_back((i % 2 ? -1.0 : 1.0) * std::ldexp(m, static_cast<int>(gen() % 121) - 57));
    // Hessian terms ((d_a k) d_b) / r^2 from coordinates with three decimals.
    double d[3];
    for (double& c : d) c = static_cast<double>(static_cast<int64_t>(gen() % 30001) - 15000) / 1000.0;
    const double r2 = (d[1] * d[1] + d[0] * d[0]) + d[2] * d[2];
    const double k = static_cast<float>(1.0 + static_cast<double>(gen() % 1000) / 100.0);
    v.push_back(r2 > 0.0 ? 0.0 - ((d[gen() % 3] * k) * d[gen() % 3]) / r2 : 1.0);
  }
  check_all(v);
}

TEST(RoundE25_16, ValuesNearPowersOfTwoAndTen) {
  std::vector<double> v;
  for (int k = -1074; k <= 1023; ++k) around(v, std::ldexp(1.0, k), k > -60 && k < 70 ? 40 : 2);
  for (int k = -320; k <= 308; ++k) {
    const std::string p = std::string("e").append(std::to_string(k));
    around(v, from_text(std::string("1").append(p)), k > -20 && k < 25 ? 40 : 2);
    // The largest values below 10^k at 16 and 15 digits: carries into a new digit.
    for (const char* m : {"9.9999999999999995", "9.99999999999999949", "9.99999999999999951",
                          "9.999999999999995", "9.9999999999999949", "9.9999999999999951"})
      around(v, from_text(m + p), 3);
  }
  check_all(v);
}

TEST(RoundE25_16, SixteenthDigitFourFiveOrSix) {
  // Decimals with 16 digits ending in 4, 5 or 6 (the 15-digit rounding of the
  // read-back value is then within about one unit of its boundary), and 17
  // digits around a half in the 16th place, with their neighbours.
  std::mt19937_64 gen(5);
  std::vector<double> v;
  for (int i = 0; i < 60000 / kScale; ++i) {
    const std::string e = std::string("e").append(std::to_string(static_cast<int>(gen() % 44) - 22));
    const std::string d15 = digit_string(gen, 15);
    const char last = "456"[gen() % 3];
    std::string text = d15.substr(0, 1);
    text.append(".").append(d15, 1).append(1, last).append(e);
    around(v, from_text(text), 2);
    const std::string tail = i % 3 == 0 ? "49" : i % 3 == 1 ? "50" : "51";
    around(v, from_text(d15.substr(0, 1) + "." + d15.substr(1) + digit_string(gen, 1) + tail + e), 1);
  }
  check_all(v);
}

TEST(RoundE25_16, ExactTiesAt15And16Digits) {
  // m 2^-r with m odd is exactly m 5^r 10^-r: when m 5^r has n digits the
  // value is an exact tie at n - 1 digits (ties go to the even digit).
  std::mt19937_64 gen(11);
  std::vector<double> v;
  uint64_t p5 = 1;
  for (int r = 1; r <= 27; ++r) {
    p5 *= 5;
    for (int n : {16, 17}) {
      const uint64_t lo = (rec::detail::kPow10[n - 1] + p5 - 1) / p5;
      const uint64_t hi = std::min(rec::detail::kPow10[n] / p5, uint64_t{1} << 53);
      if (lo >= hi) continue;
      for (int i = 0; i < 2000 / kScale; ++i) {
        const uint64_t m = (lo + gen() % (hi - lo)) | 1;
        if (m >= hi) continue;
        around(v, std::ldexp(static_cast<double>(m), -r), 1);
      }
    }
  }
  // Integers (10 j + 5) 10^t above 2^53 that are exact: ties at 16 digits.
  for (int i = 0; i < 20000 / kScale; ++i) {
    using u128 = unsigned __int128;
    const uint64_t j = rec::detail::kPow10[15] + gen() % (9 * rec::detail::kPow10[15]);
    for (int t = 1; t <= 3; ++t) {
      const u128 x = (static_cast<u128>(j) * 10 + 5) * rec::detail::kPow10[t];
      const double d = static_cast<double>(x);
      if (static_cast<u128>(d) == x) both(v, d);
    }
  }
  ASSERT_GT(v.size(), 100000u / kScale);
  check_all(v);
}

TEST(RoundE25_16, SubnormalsZeroAndTheEnds) {
  std::mt19937_64 gen(3);
  std::vector<double> v = {0.0, -0.0};
  around(v, std::numeric_limits<double>::denorm_min(), 20);
  around(v, DBL_MIN, 20);
  around(v, DBL_MAX, 20);
  for (int i = 0; i < 20000; ++i) both(v, std::bit_cast<double>(gen() & ((uint64_t{1} << 52) - 1)));
  check_all(v);
  EXPECT_EQ(rec::format(e22_15(), {rec::round_e25_16(-0.0)}), " 0.000000000000000E+00");
  EXPECT_EQ(rec::round_e25_16(std::numeric_limits<double>::infinity()),
            std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(rec::round_e25_16(std::numeric_limits<double>::quiet_NaN())));
}

TEST(RoundE25_16, EveryDigitCountOfTheEField) {
  // Ew.d for d = 1 to 20 (the integer digits serve d <= 17, to_chars the rest).
  std::mt19937_64 gen(17);
  for (int d = 1; d <= 20; ++d) {
    const rec::Format f("(E" + std::to_string(d + 9) + "." + std::to_string(d) + ")");
    int bad = 0;
    for (int i = 0; i < 20000 / kScale; ++i) {
      const double m = 1.0 + static_cast<double>(gen() >> 12) * 0x1p-52;
      double x = std::ldexp(m, static_cast<int>(gen() % 161) - 80);
      if (i % 7 == 0) x = std::bit_cast<double>(gen());
      if (i % 11 == 0) x = std::ldexp(static_cast<double>((gen() % 1000) * 2 + 1), -static_cast<int>(gen() % 12));
      if (i % 2) x = -x;
      if (!std::isfinite(x)) continue;
      const std::string got = rec::format(f, {x});
      if (got != ref_e(x, d + 9, d) && ++bad <= 3)
        ADD_FAILURE() << "E" << d + 9 << "." << d << " of " << std::hexfloat << x << ": [" << got
                      << "] want [" << ref_e(x, d + 9, d) << "]";
    }
    EXPECT_EQ(bad, 0) << "digits " << d;
  }
  EXPECT_EQ(rec::format(rec::layout("(E13.7)"), {1.0e100}), "0.1000000+101");
  EXPECT_EQ(rec::format(rec::layout("(E22.15)"), {-1.0}), "-0.100000000000000E+01");
}
