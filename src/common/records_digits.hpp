// Digit generation: the text of a number in an edit item's field (Iw, Fw.d,
// Ew.d, free-form reals), laid out in place.  Private to the record library;
// everything here is inline so that a write of a record compiles to one loop.
//
// Numbers become text through std::to_chars (shortest form, or a given
// precision, which rounds the exact binary value with ties to even, as
// printf's %.*f / %.*e does); the Ew.d digits of most values come from the
// exact integer rounding of decimal_digits (records_round.hpp), which gives
// the same digits.  No locale, no iostream.
//
// Every routine writes at p, which has room for the item's bound and kSlack
// bytes more, and returns the end of what it wrote.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "common/records_round.hpp"

namespace rec::detail {

// Copies and fills of the few bytes of a field, without a library call: two
// overlapping fixed-size moves cover any length between a size and its double.
[[gnu::always_inline]] inline void copy_small(char* d, const char* s, std::size_t n) {
  if (n >= 16) {
    if (n > 32) {
      std::memcpy(d, s, n);
      return;
    }
    std::memcpy(d, s, 16);
    std::memcpy(d + n - 16, s + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else {
    for (std::size_t k = 0; k < n; ++k) d[k] = s[k];
  }
}

inline constexpr char kBlanks[33] = "                                ";

// Blanks in d[0, n).  Every write position has kSlack bytes of room past the
// item's bound, so a short fill is one fixed-size store; what it writes past
// n is overwritten by the field's content or lies beyond the record.
inline constexpr std::size_t kSlack = 32;

[[gnu::always_inline]] inline void fill_small(char* d, std::size_t n) {
  if (n > kSlack) {
    std::memset(d, ' ', n);
    return;
  }
  std::memcpy(d, kBlanks, kSlack);
}

[[gnu::always_inline]] inline char* put_field(char* p, const char* s, std::size_t len, int32_t w) {
  if (w <= 0) {
    copy_small(p, s, len);
    return p + len;
  }
  const std::size_t uw = static_cast<std::size_t>(w);
  if (len > uw) {
    std::memset(p, '*', uw);
  } else {
    fill_small(p, uw - len);
    copy_small(p + (uw - len), s, len);
  }
  return p + uw;
}

inline constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Iw: the digits written backwards two at a time, right-aligned in the field.
template <class Int>
inline char* put_int(char* p, Int v, int32_t w) {
  using U = std::make_unsigned_t<Int>;
  char buf[24];
  char* const end = buf + sizeof buf;
  char* q = end;
  U u = v < 0 ? static_cast<U>(U(0) - static_cast<U>(v)) : static_cast<U>(v);
  while (u >= 100) {
    const unsigned k = static_cast<unsigned>(u % 100) * 2;
    u /= 100;
    q -= 2;
    q[0] = kDigitPairs[k];
    q[1] = kDigitPairs[k + 1];
  }
  if (u >= 10) {
    q -= 2;
    q[0] = kDigitPairs[u * 2];
    q[1] = kDigitPairs[u * 2 + 1];
  } else {
    *--q = static_cast<char>('0' + u);
  }
  if (v < 0) *--q = '-';
  return put_field(p, q, static_cast<std::size_t>(end - q), w);
}

// Infinity and NaN in a field of w columns: the long word when it fits, else
// the short one, else asterisks.
inline char* put_special(char* p, double v, int32_t w) {
  const bool neg = std::signbit(v) && !std::isnan(v);
  const char* longw = std::isnan(v) ? "NaN" : neg ? "-Infinity" : "Infinity";
  const char* shortw = std::isnan(v) ? "NaN" : neg ? "-Inf" : "Inf";
  const std::size_t ll = std::strlen(longw);
  const char* word = (w <= 0 || ll <= static_cast<std::size_t>(w)) ? longw : shortw;
  return put_field(p, word, std::strlen(word), w);
}

// Lays out a rendered number "[-]0.ddd..." or "[-]ddd.ddd..." held in q:
// without the minus sign when every digit is zero (`may_be_zero`); without
// the zero before the point when the field is exactly one column too narrow
// for it.
inline char* put_number(char* p, char* q, std::size_t n, int32_t w, bool may_be_zero) {
  if (may_be_zero && *q == '-') {
    bool zero = true;
    for (std::size_t k = 1; k < n; ++k)
      if (q[k] >= '1' && q[k] <= '9') {
        zero = false;
        break;
      }
    if (zero) {
      ++q;
      --n;
    }
  }
  if (w > 0 && n == static_cast<std::size_t>(w) + 1) {
    const std::size_t z = (q[0] == '-') ? 1 : 0;
    if (n > z + 1 && q[z] == '0' && q[z + 1] == '.') {
      if (z) q[1] = '-';  // drop the optional zero: the sign moves onto it
      ++q;
      --n;
    }
  }
  return put_field(p, q, n, w);
}

// Fw.d: the exact binary value rounded to d decimals.
inline char* put_fixed_in(char* p, double v, int32_t w, int32_t d, char* buf, std::size_t size) {
  auto r = std::to_chars(buf, buf + size - 1, v, std::chars_format::fixed, d);
  std::size_t len = static_cast<std::size_t>(r.ptr - buf);
  if (d == 0) buf[len++] = '.';
  return put_number(p, buf, len, w, true);
}

inline void put_digits(char* p, uint64_t v, std::size_t n);

// Fw.d of a value that is a 4-byte real (d <= 12, |v| 10^d < 2^53): v 10^d
// is exact in an 8-byte real (24 bits times the 5^d of 10^d, at most 28
// bits), so rounding it to an integer, ties to even, gives the same digits
// as the decimal rounding of the exact binary value.
inline bool put_fixed_short(char*& p, double v, int32_t w, int32_t d) {
  if (d < 0 || d > 12 || static_cast<double>(static_cast<float>(v)) != v) return false;
  const double scaled = std::fabs(v) * static_cast<double>(detail::kPow10[d]);
  if (!(scaled < 9007199254740992.0)) return false;
  const auto whole = static_cast<uint64_t>(std::nearbyint(scaled));
  const uint64_t unit = detail::kPow10[d];
  const uint64_t integer = whole / unit;
  char buf[48];
  char* q = buf;
  if (std::signbit(v)) *q++ = '-';
  q = std::to_chars(q, buf + sizeof buf, integer).ptr;
  *q++ = '.';
  put_digits(q, whole % unit, static_cast<std::size_t>(d));
  q += d;
  p = put_number(p, buf, static_cast<std::size_t>(q - buf), w, true);
  return true;
}

inline char* put_fixed(char* p, double v, int32_t w, int32_t d) {
  if (!std::isfinite(v)) return put_special(p, v, w);
  if (put_fixed_short(p, v, w, d)) return p;
  if (std::fabs(v) < 1e15 && d <= 40) {
    char buf[64];
    return put_fixed_in(p, v, w, d, buf, sizeof buf);
  }
  // Room for every digit of the largest double and the decimals.
  std::string heap(330 + static_cast<std::size_t>(d), '\0');
  return put_fixed_in(p, v, w, d, heap.data(), heap.size());
}

// The decimal exponent written by to_chars after its 'e': sign and digits.
inline int exponent_of(const char* s, const char* end) {
  const bool neg = *s == '-';
  ++s;
  int e = 0;
  for (; s < end; ++s) e = e * 10 + (*s - '0');
  return neg ? -e : e;
}

// The n digits (n <= 9) of v < 10^n at p, two at a time from the right.
inline void put_digits_u32(char* p, uint32_t v, std::size_t n) {
  char* q = p + n;
  for (; n >= 2; n -= 2) {
    const unsigned k = (v % 100) * 2;
    v /= 100;
    q -= 2;
    q[0] = kDigitPairs[k];
    q[1] = kDigitPairs[k + 1];
  }
  if (n) *--q = static_cast<char>('0' + v);
}

// The n digits (n <= 17) of v < 10^n at p, leading zeros included; the last
// eight and the others as two independent halves.
inline void put_digits(char* p, uint64_t v, std::size_t n) {
  if (n <= 8) {
    put_digits_u32(p, static_cast<uint32_t>(v), n);
    return;
  }
  put_digits_u32(p, static_cast<uint32_t>(v / 100000000), n - 8);
  put_digits_u32(p + (n - 8), static_cast<uint32_t>(v % 100000000), 8);
}

// Ew.d: 0.ddd...E+xx, or 0.ddd...+xxx for three exponent digits.  The
// length is known before the digits are, so the field is laid out in place.
inline char* put_exp_in(char* p, double v, int32_t w, int32_t d, char* sci) {
  const std::size_t ud = static_cast<std::size_t>(d);
  int exp10 = 0;
  const bool neg = std::signbit(v) && v != 0.0;
  // The d digits, contiguous at sci + 1.
  uint64_t digits = 0;
  if (v == 0.0) {
    std::memset(sci, '0', ud + 1);
  } else if (decimal_digits(std::fabs(v), d, digits, exp10)) {
    put_digits(sci + 1, digits, ud);
  } else {
    // "d.ddd" with d - 1 digits after the point ("d" alone when d is 1), then e+xx
    const auto r = std::to_chars(sci, sci + ud + 15, std::fabs(v), std::chars_format::scientific, d - 1);
    exp10 = exponent_of(sci + (d > 1 ? ud + 2 : 2), r.ptr) + 1;
    sci[1] = sci[0];  // the first digit moves onto the point
  }
  std::size_t len = (neg ? 1 : 0) + 2 + ud + 4;
  bool zero = true;
  if (w > 0) {
    const std::size_t uw = static_cast<std::size_t>(w);
    if (len == uw + 1) {  // one column short: the zero before the point goes
      zero = false;
      --len;
    } else if (len > uw) {
      std::memset(p, '*', uw);
      return p + uw;
    }
    fill_small(p, uw - len);
    p += uw - len;
  }
  if (neg) *p++ = '-';
  if (zero) *p++ = '0';
  *p++ = '.';
  copy_small(p, sci + 1, ud);
  p += ud;
  const int a = exp10 < 0 ? -exp10 : exp10;
  if (a <= 99) *p++ = 'E';  // three exponent digits take the place of the E
  *p++ = exp10 < 0 ? '-' : '+';
  if (a > 99) *p++ = static_cast<char>('0' + a / 100);
  *p++ = static_cast<char>('0' + a / 10 % 10);
  *p++ = static_cast<char>('0' + a % 10);
  return p;
}

inline char* put_exp(char* p, double v, int32_t w, int32_t d) {
  if (!std::isfinite(v)) return put_special(p, v, w);
  if (d <= 48) {
    char sci[64];  // d.ddde+xx from to_chars
    return put_exp_in(p, v, w, d, sci);
  }
  std::string heap(static_cast<std::size_t>(d) + 16, '\0');
  return put_exp_in(p, v, w, d, heap.data());
}

// Free-form real: 15 columns for a 4-byte real (7 significant digits in fixed
// form, 8 in exponent form), 25 for an 8-byte real (16 and 17).
inline char* put_list_real(char* out, double v, bool four_byte) {
  const int P = four_byte ? 7 : 16;
  const std::size_t fixed_w = four_byte ? 11 : 20;
  const std::size_t tail = four_byte ? 4 : 5;
  const std::size_t total = four_byte ? 15 : 25;
  const int exp_digits = four_byte ? 2 : 3;

  if (!std::isfinite(v)) return put_special(out, v, static_cast<int32_t>(total));
  char buf[64];
  std::size_t n = 0;
  auto emit_fixed = [&]() {
    std::memset(out, ' ', fixed_w - n);
    std::memcpy(out + (fixed_w - n), buf, n);
    std::memset(out + fixed_w, ' ', tail);
    return out + total;
  };
  if (v == 0.0) {
    // zero: 0. and P-1 decimals
    buf[n++] = '0';
    buf[n++] = '.';
    for (int k = 0; k < P - 1; ++k) buf[n++] = '0';
    return emit_fixed();
  }
  const bool neg = v < 0;
  const double a = std::fabs(v);

  // Shortest decimal that reads back as the same value: digits D, exponent e.
  char sb[64];
  std::to_chars_result sr =
      four_byte ? std::to_chars(sb, sb + sizeof sb, static_cast<float>(a), std::chars_format::scientific)
                : std::to_chars(sb, sb + sizeof sb, a, std::chars_format::scientific);
  char D[24];
  int nd = 0;
  const char* s = sb;
  D[nd++] = *s++;
  if (*s == '.') {
    ++s;
    while (*s != 'e') D[nd++] = *s++;
  }
  const int e = exponent_of(s + 1, sr.ptr);
  while (nd > 1 && D[nd - 1] == '0') --nd;

  int k = e + 1;
  if (k >= 0 && k <= P) {
    if (nd <= P) {
      if (neg) buf[n++] = '-';
      if (k == 0) {
        buf[n++] = '0';
      } else {
        for (int j = 0; j < k; ++j) buf[n++] = j < nd ? D[j] : '0';
      }
      buf[n++] = '.';
      for (int j = k; j < P; ++j) buf[n++] = j < nd ? D[j] : '0';
      return emit_fixed();
    }
    for (int pass = 0; pass < 2; ++pass) {
      auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, P - k);
      n = static_cast<std::size_t>(r.ptr - buf);
      if (P - k == 0) buf[n++] = '.';
      const std::size_t z = neg ? 1 : 0;
      const std::size_t int_digits =
          static_cast<std::size_t>(std::find(buf, buf + n, '.') - buf) - z;
      const bool carried = (k == 0) ? buf[z] != '0' : int_digits > static_cast<std::size_t>(k);
      if (!carried) return emit_fixed();
      ++k;  // rounding carried into a new leading digit
      if (k > P) break;
    }
  }
  // Exponent form: d.ddd...E+xx (4-byte) or d.ddd...E+xxx (8-byte).
  n = 0;
  if (neg) buf[n++] = '-';
  int exp10 = e;
  if (nd <= P + 1) {
    buf[n++] = D[0];
    buf[n++] = '.';
    for (int j = 1; j <= P; ++j) buf[n++] = j < nd ? D[j] : '0';
  } else {
    char tb[64];
    auto r = std::to_chars(tb, tb + sizeof tb, a, std::chars_format::scientific, P);
    const char* t = tb;
    while (*t != 'e') buf[n++] = *t++;
    exp10 = exponent_of(t + 1, r.ptr);
  }
  buf[n++] = 'E';
  buf[n++] = exp10 < 0 ? '-' : '+';
  const int x = exp10 < 0 ? -exp10 : exp10;
  if (exp_digits == 3) buf[n++] = static_cast<char>('0' + x / 100 % 10);
  buf[n++] = static_cast<char>('0' + x / 10 % 10);
  buf[n++] = static_cast<char>('0' + x % 10);
  std::memset(out, ' ', total - n);
  std::memcpy(out + (total - n), buf, n);
  return out + total;
}

}  // namespace rec::detail
