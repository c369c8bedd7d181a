// Fixed-column text records: layout descriptors, formatted and free-form
// writes and reads, files, stops.
//
// Numbers become text through std::to_chars (shortest form, or a given
// precision, which rounds the exact binary value with ties to even, as
// printf's %.*f / %.*e does; the Ew.d digits of most values come from the
// exact integer rounding of decimal_digits, which gives the same digits), and
// text becomes numbers through std::from_chars, one correctly rounded
// conversion per value.  No locale, no iostream.
#include "common/records.hpp"
#include "common/records_round.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <system_error>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rec {

// One edit item of a parsed descriptor.  Repeat counts and groups are expanded
// when the descriptor is parsed, so a write or read walks a flat list.
struct Format::Node {
  enum Op : std::uint8_t { A, I, F, E, L, X, Slash };
  Op op;
  int32_t w;  // width; -1: taken from the item (A: its length; I, F, E, L: kind)
  int32_t d;  // decimals (F) or significant digits (E); -1 with w = -1
};

namespace {

using Node = Format::Node;

// ---------------------------------------------------------------------------
// Raw output to a file descriptor, for the stops and the output files.

bool write_all(int fd, const char* p, std::size_t n, int& err) noexcept {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

void error_line(std::string_view text) noexcept {
  std::string line;
  try {
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
  } catch (...) {
    return;
  }
  int err = 0;
  write_all(2, line.data(), line.size(), err);
}

std::string reason(int err) {
  switch (err) {
    case ENOENT: return "no such file";
    case EACCES: return "permission denied";
    case EISDIR: return "is a directory";
    case ENOSPC: return "no space left on device";
    default: break;
  }
  std::string s = std::strerror(err);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

void append_int(std::string& out, int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// A value as it stands in a diagnostic: quoted, cut when long.
std::string quoted(std::string_view v) {
  std::string s = "\"";
  if (v.size() > 60) {
    s.append(v.substr(0, 57));
    s.append("...");
  } else {
    s.append(v);
  }
  s.push_back('"');
  return s;
}

[[noreturn]] void finish(int status, std::string_view notice) {
  const bool flushed = OutFile::flush_all();
  error_line(notice);
  std::exit(flushed ? status : 1);
}

// ---------------------------------------------------------------------------
// Descriptor parsing.

[[noreturn]] void bad_layout(std::string_view descriptor, std::string_view why) {
  std::string m = "Invalid layout ";
  m += quoted(descriptor);
  m += ": ";
  m += why;
  stop_error(m);
}

class Parser {
 public:
  Parser(std::string_view original, std::vector<Node>& out) : orig_(original), out_(out) {
    s_.reserve(original.size());
    for (char c : original) {
      if (c == ' ' || c == '\t') continue;
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      s_.push_back(c);
    }
  }

  std::size_t parse() {
    if (s_.empty() || s_[0] != '(') bad_layout(orig_, "it must begin with \"(\"");
    i_ = 1;
    list(true);
    if (i_ != s_.size()) bad_layout(orig_, "text after the closing \")\"");
    return reversion_;
  }

 private:
  static constexpr std::size_t kMaxNodes = 1 << 20;

  bool more() const { return i_ < s_.size(); }
  char peek() const { return more() ? s_[i_] : '\0'; }
  bool digit() const { return more() && s_[i_] >= '0' && s_[i_] <= '9'; }

  int32_t number() {
    int64_t v = 0;
    while (digit()) {
      v = v * 10 + (s_[i_++] - '0');
      if (v > 1000000) bad_layout(orig_, "a number is too large");
    }
    return static_cast<int32_t>(v);
  }

  // Items up to and including the closing parenthesis of the current list.
  void list(bool top) {
    bool empty = true;
    bool after_comma = false;
    for (;;) {
      if (!more()) bad_layout(orig_, "missing \")\"");
      const char c = peek();
      if (c == ')') {
        if (after_comma) bad_layout(orig_, "empty item");
        if (empty && !top) bad_layout(orig_, "empty group");
        ++i_;
        return;
      }
      if (c == ',') {
        if (empty || after_comma) bad_layout(orig_, "empty item");
        ++i_;
        after_comma = true;
        continue;
      }
      item(top);
      empty = false;
      after_comma = false;
    }
  }

  void push(Node n) {
    if (out_.size() >= kMaxNodes) bad_layout(orig_, "too many items once repeats are expanded");
    out_.push_back(n);
  }

  void item(bool top) {
    const bool has_repeat = digit();
    const int32_t r = has_repeat ? number() : 1;
    if (!more()) bad_layout(orig_, "missing \")\"");
    const char c = s_[i_++];
    if (has_repeat && r == 0) bad_layout(orig_, "a repeat count of zero");
    switch (c) {
      case '(': {
        const std::size_t start = out_.size();
        list(false);
        const std::size_t end = out_.size();
        for (int32_t k = 1; k < r; ++k)
          for (std::size_t j = start; j < end; ++j) push(out_[j]);
        if (top) reversion_ = start;
        return;
      }
      case 'X':
        push(Node{Node::X, r, 0});
        return;
      case '/':
        for (int32_t k = 0; k < r; ++k) push(Node{Node::Slash, 0, 0});
        return;
      case 'A':
      case 'I':
      case 'L':
      case 'F':
      case 'E': {
        Node n{Node::A, -1, -1};
        n.op = c == 'A' ? Node::A : c == 'I' ? Node::I : c == 'L' ? Node::L
             : c == 'F' ? Node::F : Node::E;
        if (digit()) {
          n.w = number();
          if (c == 'F' || c == 'E') {
            if (peek() != '.') bad_layout(orig_, std::string("edit item ") + c + " needs w.d");
            ++i_;
            if (!digit()) bad_layout(orig_, std::string("edit item ") + c + " needs w.d");
            n.d = number();
            if (c == 'E' && n.d < 1) bad_layout(orig_, "edit item E needs at least one digit");
          }
          if (c == 'A' && n.w == 0) bad_layout(orig_, "edit item A0");
          if (c == 'L' && n.w == 0) bad_layout(orig_, "edit item L0");
        }
        for (int32_t k = 0; k < r; ++k) push(n);
        return;
      }
      default:
        bad_layout(orig_, std::string("unknown edit item \"") + c + "\"");
    }
  }

  std::string_view orig_;
  std::vector<Node>& out_;
  std::string s_;
  std::size_t i_ = 0;
  std::size_t reversion_ = 0;
};

// The text of an edit item, for messages.
std::string node_text(const Node& n) {
  std::string s;
  switch (n.op) {
    case Node::A: s = "A"; break;
    case Node::I: s = "I"; break;
    case Node::F: s = "F"; break;
    case Node::E: s = "E"; break;
    case Node::L: s = "L"; break;
    case Node::X: append_int(s, n.w); s += "X"; return s;
    case Node::Slash: return "/";
  }
  if (n.w >= 0) append_int(s, n.w);
  if (n.d >= 0 && (n.op == Node::F || n.op == Node::E)) {
    s += '.';
    append_int(s, n.d);
  }
  return s;
}

const char* item_kind(Item::Kind k) {
  switch (k) {
    case Item::Kind::text: return "a text";
    case Item::Kind::i32: return "a 4-byte integer";
    case Item::Kind::i64: return "an 8-byte integer";
    case Item::Kind::f32: return "a 4-byte real";
    case Item::Kind::f64: return "an 8-byte real";
    case Item::Kind::logical: return "a logical";
  }
  return "an item";
}

const char* target_kind(Target::Kind k) {
  switch (k) {
    case Target::Kind::text: return "a text";
    case Target::Kind::i32: return "a 4-byte integer";
    case Target::Kind::i64: return "an 8-byte integer";
    case Target::Kind::f32: return "a 4-byte real";
    case Target::Kind::f64: return "an 8-byte real";
  }
  return "a target";
}

[[noreturn]] void mismatch(const Format& f, const Node& n, std::size_t index, const char* kind) {
  std::string m = "Layout ";
  m += quoted(f.descriptor());
  m += ": item ";
  append_int(m, static_cast<int64_t>(index) + 1);
  m += " is ";
  m += kind;
  m += ", which edit item ";
  m += node_text(n);
  m += " cannot take";
  stop_error(m);
}

[[noreturn]] void no_data_items(const Format& f) {
  std::string m = "Layout ";
  m += quoted(f.descriptor());
  m += ": more items than the layout has data items for";
  stop_error(m);
}

// ---------------------------------------------------------------------------
// Number rendering.  Every routine writes at p, which has room for the
// item's bound (see item_bound), and returns the end of what it wrote.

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

constexpr char kBlanks[33] = "                                ";

// Blanks in d[0, n).  Every write position has kSlack bytes of room past the
// item's bound, so a short fill is one fixed-size store; what it writes past
// n is overwritten by the field's content or lies beyond the record.
constexpr std::size_t kSlack = 32;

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

constexpr char kDigitPairs[201] =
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
char* put_special(char* p, double v, int32_t w) {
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
char* put_fixed_in(char* p, double v, int32_t w, int32_t d, char* buf, std::size_t size) {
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

char* put_fixed(char* p, double v, int32_t w, int32_t d) {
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
char* put_exp_in(char* p, double v, int32_t w, int32_t d, char* sci) {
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

char* put_exp(char* p, double v, int32_t w, int32_t d) {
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
char* put_list_real(char* out, double v, bool four_byte) {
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

// ---------------------------------------------------------------------------
// Record assembly: records are built in a stack block and appended to the
// destination string once per block, so a record costs one append.

class RecordSink {
 public:
  explicit RecordSink(std::string& out) : out_(out) {}
  ~RecordSink() { spill(); }
  RecordSink(const RecordSink&) = delete;
  RecordSink& operator=(const RecordSink&) = delete;

  static constexpr std::size_t kRoom = 1024;

  // Room for n characters (and the slack) at the returned pointer;
  // commit(end) afterwards.  Null when n is larger than the block: the caller
  // uses `big`.
  char* room(std::size_t n) {
    n += kSlack;
    if (static_cast<std::size_t>(buf_ + sizeof buf_ - p_) < n) {
      spill();
      if (n > sizeof buf_) return nullptr;
    }
    return p_;
  }
  void commit(char* end) { p_ = end; }
  void put(char c) {
    if (p_ == buf_ + sizeof buf_) spill();
    *p_++ = c;
  }
  void blanks(std::size_t n) {
    while (n > 0) {
      const std::size_t k = std::min(n, kRoom - kSlack);
      char* q = room(k);
      fill_small(q, k);
      p_ = q + k;
      n -= k;
    }
  }
  // For an item too large for the block: written straight to the string.
  std::string& big() {
    spill();
    return out_;
  }
  void spill() {
    out_.append(buf_, static_cast<std::size_t>(p_ - buf_));
    p_ = buf_;
  }

 private:
  std::string& out_;
  char buf_[kRoom];
  char* p_ = buf_;
};

// Most columns an edit item can write for an item.
inline std::size_t item_bound(const Node& nd, const Item& it) {
  switch (nd.op) {
    case Node::A: return nd.w < 0 ? it.text.size() : static_cast<std::size_t>(nd.w);
    case Node::I: return nd.w <= 0 ? 24 : static_cast<std::size_t>(nd.w);
    case Node::F: return (nd.w <= 0 ? 340 : static_cast<std::size_t>(nd.w)) + (nd.d > 0 ? nd.d : 16);
    case Node::E: return (nd.w <= 0 ? 40 : static_cast<std::size_t>(nd.w)) + (nd.d > 0 ? nd.d : 16);
    case Node::L: return nd.w < 0 ? 2 : static_cast<std::size_t>(nd.w);
    default: return 0;
  }
}

// Aw: the text right-aligned in w columns, or its first w characters; the
// whole text when w < 0.
[[gnu::always_inline]] inline char* put_text(char* p, std::string_view t, int32_t w) {
  if (w < 0) {
    copy_small(p, t.data(), t.size());
    return p + t.size();
  }
  const std::size_t uw = static_cast<std::size_t>(w);
  if (uw > t.size()) {
    fill_small(p, uw - t.size());
    copy_small(p + (uw - t.size()), t.data(), t.size());
  } else {
    copy_small(p, t.data(), uw);
  }
  return p + uw;
}

// Writes one item at p (with room for item_bound) and returns the end.
[[gnu::always_inline]] inline char* put_item(char* p, const Format& f, const Node& nd, const Item& it,
                                            std::size_t index) {
  switch (nd.op) {
    case Node::A: {
      if (it.kind != Item::Kind::text) mismatch(f, nd, index, item_kind(it.kind));
      return put_text(p, it.text, nd.w);
    }
    case Node::I:
      if (it.kind == Item::Kind::i32) return put_int(p, it.v.i32, nd.w < 0 ? 12 : nd.w);
      if (it.kind == Item::Kind::i64) return put_int(p, it.v.i64, nd.w < 0 ? 24 : nd.w);
      break;
    case Node::F:
      if (it.kind == Item::Kind::f32) return put_fixed(p, it.v.f32, nd.w < 0 ? 15 : nd.w, nd.w < 0 ? 7 : nd.d);
      if (it.kind == Item::Kind::f64) return put_fixed(p, it.v.f64, nd.w < 0 ? 25 : nd.w, nd.w < 0 ? 16 : nd.d);
      break;
    case Node::E:
      if (it.kind == Item::Kind::f32) return put_exp(p, it.v.f32, nd.w < 0 ? 15 : nd.w, nd.w < 0 ? 7 : nd.d);
      if (it.kind == Item::Kind::f64) return put_exp(p, it.v.f64, nd.w < 0 ? 25 : nd.w, nd.w < 0 ? 16 : nd.d);
      break;
    case Node::L: {
      if (it.kind != Item::Kind::logical) break;
      const std::size_t w = nd.w < 0 ? 2 : static_cast<std::size_t>(nd.w);
      std::memset(p, ' ', w - 1);
      p[w - 1] = it.v.logical ? 'T' : 'F';
      return p + w;
    }
    case Node::X:
    case Node::Slash:
      return p;
  }
  mismatch(f, nd, index, item_kind(it.kind));
}

// ---------------------------------------------------------------------------
// Reading: field conversions and storing into targets.

inline std::size_t text_len(const Target& t) { return t.len & ~Target::kArrayFlag; }

void store_text(const Target& t, std::string_view v) {
  const std::size_t len = text_len(t);
  char* dst;
  if (t.len & Target::kArrayFlag) {
    dst = static_cast<char*>(t.p);
  } else {
    auto& s = *static_cast<std::string*>(t.p);
    s.assign(len, ' ');
    dst = s.data();
  }
  const std::size_t n = std::min(len, v.size());
  if (n) std::memcpy(dst, v.data(), n);
  std::memset(dst + n, ' ', len - n);
}

template <class T>
bool parse_int(std::string_view f, T& value) {
  std::size_t i = 0;
  const std::size_t n = f.size();
  while (i < n && f[i] == ' ') ++i;
  if (i == n) {
    value = 0;
    return true;
  }
  bool neg = false;
  if (f[i] == '+' || f[i] == '-') {
    neg = f[i] == '-';
    ++i;
  }
  uint64_t acc = 0;
  bool any = false;
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<T>::max()) + (neg ? 1 : 0);
  for (; i < n; ++i) {
    const char c = f[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') return false;
    acc = acc * 10 + static_cast<uint64_t>(c - '0');
    if (acc > limit) return false;
    any = true;
  }
  if (!any) return false;
  value = neg ? static_cast<T>(-static_cast<int64_t>(acc - 1) - 1) : static_cast<T>(acc);
  return true;
}

bool ieq(std::string_view a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t k = 0; k < n; ++k) {
    char c = a[k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[k]) return false;
  }
  return true;
}

template <class T>
bool parse_real(std::string_view f, int d, T& value) {
  const std::size_t n = f.size();
  std::size_t i = 0;
  while (i < n && f[i] == ' ') ++i;
  if (i == n) {
    value = 0;
    return true;
  }
  std::size_t end = n;
  while (end > i && f[end - 1] == ' ') --end;
  bool neg = false;
  if (f[i] == '+' || f[i] == '-') {
    neg = f[i] == '-';
    ++i;
  }
  {
    const std::string_view word = f.substr(i, end - i);
    if (ieq(word, "INF") || ieq(word, "INFINITY")) {
      value = neg ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
      return true;
    }
    if (ieq(word, "NAN")) {
      value = std::numeric_limits<T>::quiet_NaN();
      return true;
    }
  }
  // Clean digit string: [-]digits[.digits]e<exponent>
  char stack[128];
  std::string heap;
  char* buf = stack;
  if (n + 32 > sizeof stack) {
    heap.resize(n + 32);
    buf = heap.data();
  }
  std::size_t m = 0;
  if (neg) buf[m++] = '-';
  bool point = false, digits = false, nonzero = false;
  int64_t lead = 0;  // decimal exponent of the first non-zero digit, plus one
  for (; i < end; ++i) {
    const char c = f[i];
    if (c == ' ') continue;
    if (c >= '0' && c <= '9') {
      buf[m++] = c;
      digits = true;
      if (c != '0') nonzero = true;
      if (!point && nonzero) ++lead;
      if (point && !nonzero) --lead;
    } else if (c == '.' && !point) {
      buf[m++] = '.';
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  int64_t exp10 = 0;
  if (i < end) {
    char c = f[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
      ++i;
      while (i < end && f[i] == ' ') ++i;
      if (i == end) return false;
      c = f[i];
    }
    bool eneg = false;
    if (c == '+' || c == '-') {
      eneg = c == '-';
      ++i;
    } else if (!(c >= '0' && c <= '9')) {
      return false;
    }
    bool edigits = false;
    for (; i < end; ++i) {
      const char e = f[i];
      if (e == ' ') continue;
      if (e < '0' || e > '9') return false;
      if (exp10 < 100000) exp10 = exp10 * 10 + (e - '0');
      edigits = true;
    }
    if (!edigits) return false;
    if (eneg) exp10 = -exp10;
  }
  if (!point) exp10 -= d;
  buf[m++] = 'e';
  {
    const auto r = std::to_chars(buf + m, buf + m + 24, exp10);
    m = static_cast<std::size_t>(r.ptr - buf);
  }
  T v{};
  const auto r = std::from_chars(buf, buf + m, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range && r.ptr == buf + m) {
    if (lead + exp10 < 0) {  // underflow: the nearest value is zero
      value = neg ? -T(0) : T(0);
      return true;
    }
    return false;  // overflow
  }
  if (r.ec != std::errc() || r.ptr != buf + m) return false;
  value = v;
  return true;
}

// Converts one field of a formatted read into its target.  Returns false (and
// fills `detail`) on a conversion error.
bool convert_field(const Format& f, const Node& nd, const Target& t, std::size_t index,
                   std::string_view field, std::string& detail) {
  switch (nd.op) {
    case Node::A: {
      if (t.kind != Target::Kind::text) mismatch(f, nd, index, target_kind(t.kind));
      const std::size_t len = text_len(t);
      if (nd.w < 0 || static_cast<std::size_t>(nd.w) < len) {
        store_text(t, field);
      } else {
        // The rightmost len of the w columns (columns past the record are blanks).
        const std::size_t start = static_cast<std::size_t>(nd.w) - len;
        store_text(t, start < field.size() ? field.substr(start) : std::string_view());
      }
      return true;
    }
    case Node::I: {
      bool ok;
      if (t.kind == Target::Kind::i32) {
        ok = parse_int(field, *static_cast<int32_t*>(t.p));
      } else if (t.kind == Target::Kind::i64) {
        ok = parse_int(field, *static_cast<int64_t*>(t.p));
      } else {
        mismatch(f, nd, index, target_kind(t.kind));
      }
      if (!ok) detail = quoted(field) + " in " + node_text(nd) + " is not an integer";
      return ok;
    }
    case Node::F:
    case Node::E: {
      bool ok;
      if (t.kind == Target::Kind::f32) {
        ok = parse_real(field, nd.w < 0 ? 7 : nd.d, *static_cast<float*>(t.p));
      } else if (t.kind == Target::Kind::f64) {
        ok = parse_real(field, nd.w < 0 ? 16 : nd.d, *static_cast<double*>(t.p));
      } else {
        mismatch(f, nd, index, target_kind(t.kind));
      }
      if (!ok) detail = quoted(field) + " in " + node_text(nd) + " is not a number";
      return ok;
    }
    case Node::L:
    case Node::X:
    case Node::Slash:
      break;
  }
  mismatch(f, nd, index, target_kind(t.kind));
}

int32_t read_width(const Node& nd, const Target& t) {
  if (nd.w >= 0) return nd.w;
  switch (nd.op) {
    case Node::A: return static_cast<int32_t>(text_len(t));
    case Node::I: return t.kind == Target::Kind::i64 ? 24 : 12;
    case Node::F:
    case Node::E: return t.kind == Target::Kind::f64 ? 25 : 15;
    default: return 0;
  }
}

// One formatted read; `next` yields records.
template <class Next>
Status formatted_read(Next&& next, const Format& f, std::initializer_list<Target> targets,
                      std::string& detail) {
  std::string_view rec;
  if (!next(rec)) return Status::end;
  const std::vector<Node>& nodes = f.nodes();
  const Target* t = targets.begin();
  const Target* const te = targets.end();
  std::size_t col = 0;
  std::size_t i = 0;
  bool took = false;
  for (;;) {
    if (i == nodes.size()) {
      if (t == te) return Status::ok;
      if (!took) no_data_items(f);
      if (!next(rec)) return Status::end;
      col = 0;
      took = false;
      i = f.reversion_point();
      continue;
    }
    const Node& nd = nodes[i++];
    if (nd.op == Node::X) {
      col += static_cast<std::size_t>(nd.w);
      continue;
    }
    if (nd.op == Node::Slash) {
      if (!next(rec)) return Status::end;
      col = 0;
      continue;
    }
    if (t == te) return Status::ok;
    const std::size_t w = static_cast<std::size_t>(read_width(nd, *t));
    const std::string_view field = columns(rec, col + 1, w);
    col += w;
    if (!convert_field(f, nd, *t, static_cast<std::size_t>(t - targets.begin()), field, detail))
      return Status::bad;
    ++t;
    took = true;
  }
}

// Free-form read.  Values are taken from as many records as needed.
template <class Next>
class ListReader {
 public:
  explicit ListReader(Next& next) : next_(next) {}

  Status run(std::initializer_list<Target> targets, std::string& detail) {
    if (targets.size() == 0) {
      // a read without targets still consumes one record
      std::string_view r;
      return next_(r) ? Status::ok : Status::end;
    }
    for (const Target& t : targets) {
      if (repeat_ == 0) {  // the copies of the last value are used up
        const Status s = next_value();
        if (s != Status::ok) return s;
        if (slash_) return Status::ok;
      }
      --repeat_;
      if (!repeat_null_ && !assign(t, value_, repeat_quoted_, detail)) return Status::bad;
    }
    return Status::ok;
  }

 private:
  static bool blank(char c) { return c == ' ' || c == '\t'; }
  static bool ends_token(char c) { return blank(c) || c == ',' || c == '/'; }

  // Finds the next value (or null value, or slash); sets repeat_ (at least
  // one unless a slash was found) and value_.
  Status next_value() {
    for (;;) {
      if (!have_) {
        if (!next_(rec_)) return Status::end;
        have_ = true;
        i_ = 0;
      }
      while (i_ < rec_.size() && blank(rec_[i_])) ++i_;
      if (i_ < rec_.size()) break;
      have_ = false;  // a line end separates like a blank
    }
    const char c = rec_[i_];
    if (c == '/') {
      slash_ = true;
      return Status::ok;
    }
    if (c == ',') {  // null value: the target keeps its value
      ++i_;
      set_null(1);
      return Status::ok;
    }
    int64_t r = 1;
    {
      std::size_t j = i_;
      while (j < rec_.size() && rec_[j] >= '0' && rec_[j] <= '9') ++j;
      if (j > i_ && j < rec_.size() && rec_[j] == '*') {
        int64_t v = 0;
        for (std::size_t k = i_; k < j; ++k) {
          v = v * 10 + (rec_[k] - '0');
          if (v > (int64_t{1} << 40)) break;
        }
        if (v > 0) {
          r = v;
          i_ = j + 1;
          if (i_ >= rec_.size() || ends_token(rec_[i_])) {  // r* : r null values
            set_null(r);
            separator();
            return Status::ok;
          }
        }
      }
    }
    if (rec_[i_] == '\'' || rec_[i_] == '"') {
      const char q = rec_[i_++];
      buf_.clear();
      for (;;) {
        if (i_ >= rec_.size()) {  // the text goes on in the next record
          if (!next_(rec_)) return Status::end;
          i_ = 0;
          continue;
        }
        const char ch = rec_[i_++];
        if (ch == q) {
          if (i_ < rec_.size() && rec_[i_] == q) {  // a doubled quote stands for one
            buf_.push_back(q);
            ++i_;
            continue;
          }
          break;
        }
        buf_.push_back(ch);
      }
      value_ = buf_;
      repeat_quoted_ = true;
    } else {
      const std::size_t start = i_;
      while (i_ < rec_.size() && !ends_token(rec_[i_])) ++i_;
      value_ = rec_.substr(start, i_ - start);
      if (r > 1) {  // copies outlive this record
        buf_.assign(value_);
        value_ = buf_;
      }
      repeat_quoted_ = false;
    }
    repeat_ = r;
    repeat_null_ = false;
    separator();
    return Status::ok;
  }

  void set_null(int64_t r) {
    repeat_ = r;
    repeat_null_ = true;
  }

  // After a value: blanks, then at most one comma.
  void separator() {
    while (i_ < rec_.size() && blank(rec_[i_])) ++i_;
    if (i_ < rec_.size() && rec_[i_] == ',') ++i_;
  }

  bool assign(const Target& t, std::string_view v, bool was_quoted, std::string& detail) {
    failed_ = t.kind;
    switch (t.kind) {
      case Target::Kind::text:
        store_text(t, v);
        return true;
      case Target::Kind::i32:
      case Target::Kind::i64: {
        bool ok = !was_quoted;
        if (ok) {
          ok = t.kind == Target::Kind::i32 ? parse_int(v, *static_cast<int32_t*>(t.p))
                                           : parse_int(v, *static_cast<int64_t*>(t.p));
        }
        if (!ok) {
          double probe;
          const bool real = !was_quoted && parse_real(v, 0, probe);
          detail = quoted(v) + (real ? " is not an integer" : " is not a number");
        }
        return ok;
      }
      case Target::Kind::f32:
      case Target::Kind::f64: {
        bool ok = !was_quoted;
        if (ok) {
          ok = t.kind == Target::Kind::f32 ? parse_real(v, 0, *static_cast<float*>(t.p))
                                           : parse_real(v, 0, *static_cast<double*>(t.p));
        }
        if (!ok) detail = quoted(v) + " is not a number";
        return ok;
      }
    }
    return false;
  }

  Next& next_;
  std::string_view rec_;
  std::size_t i_ = 0;
  bool have_ = false;
  bool slash_ = false;
  int64_t repeat_ = 0;
  bool repeat_null_ = false;
  bool repeat_quoted_ = false;
  std::string_view value_;
  std::string buf_;

 public:
  Target::Kind failed_ = Target::Kind::text;  // kind of the target a conversion failed for
};

// The operation named when a free-form read cannot convert a value.
const char* list_operation(Target::Kind k) {
  switch (k) {
    case Target::Kind::text: return "free-form read of a text";
    case Target::Kind::i32:
    case Target::Kind::i64: return "free-form read of an integer";
    case Target::Kind::f32:
    case Target::Kind::f64: return "free-form read of a real";
  }
  return "free-form read";
}

std::string layout_operation(const Format& f) {
  return "read with layout " + quoted(f.descriptor());
}

// A formatted read of a file whose end or conversion error is fatal unless
// the caller asked to be told of it; `record` is the file's count of records
// consumed, which the read advances.
template <class Next>
Status file_read(Next&& next, const Format& f, std::initializer_list<Target> targets,
                 unsigned tell, std::string_view file, const int64_t& record) {
  std::string detail;
  const Status s = formatted_read(next, f, targets, detail);
  if (s == Status::end && !(tell & tell_end))
    fatal(file, record + 1, layout_operation(f), "end of file");
  if (s == Status::bad && !(tell & tell_bad)) fatal(file, record, layout_operation(f), detail);
  return s;
}

// The registry of open output files: a list whose head is trivially
// destructible, so it is valid during every stage of the process exit.
OutFile* g_open_files = nullptr;
bool g_atexit = false;

void flush_at_exit() {
  if (!OutFile::flush_all()) ::_exit(1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Stops.

void stop() { finish(0, "Normal end."); }
void stop_error() { finish(1, "Stopped on error."); }
void stop_error(std::string_view message) { finish(1, message); }

void fatal(std::string_view file, int64_t record, std::string_view operation,
           std::string_view detail) {
  std::string m = "Fatal: ";
  m += file;
  if (record > 0) {
    m += ", record ";
    append_int(m, record);
  }
  m += ": ";
  m += operation;
  if (!detail.empty()) {
    m += ": ";
    m += detail;
  }
  finish(1, m);
}

// ---------------------------------------------------------------------------
// Text values.

std::string pad(std::string_view s, std::size_t len) {
  std::string r(len, ' ');
  if (!s.empty()) std::memcpy(r.data(), s.data(), std::min(len, s.size()));
  return r;
}

std::string join(std::initializer_list<std::string_view> pieces) {
  std::size_t n = 0;
  for (auto p : pieces) n += p.size();
  std::string r;
  r.reserve(n);
  for (auto p : pieces) r.append(p);
  return r;
}

bool same(std::string_view a, std::string_view b) {
  if (a.size() < b.size()) std::swap(a, b);
  if (a.compare(0, b.size(), b) != 0) return false;
  for (std::size_t k = b.size(); k < a.size(); ++k)
    if (a[k] != ' ') return false;
  return true;
}

std::string_view trim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

bool exists(const std::string& name) {
  if (name.empty()) return false;
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// ---------------------------------------------------------------------------
// Layouts.

Format::Format(std::string_view descriptor)
    : text_(descriptor), nodes_(std::make_unique<std::vector<Node>>()) {
  Parser p(text_, *nodes_);
  reversion_ = p.parse();
}

Format::~Format() = default;

const Format& layout(std::string_view descriptor) {
  // Parsed once per distinct descriptor text and kept for the run; the last
  // few used are checked first, so a loop with a literal costs one compare.
  static auto* cache = new std::map<std::string, std::unique_ptr<Format>, std::less<>>();
  static const Format* recent[4] = {nullptr, nullptr, nullptr, nullptr};
  static unsigned next_slot = 0;
  for (const Format* f : recent)
    if (f && f->descriptor() == descriptor) return *f;
  auto it = cache->find(descriptor);
  if (it == cache->end())
    it = cache->emplace(std::string(descriptor), std::make_unique<Format>(descriptor)).first;
  const Format* f = it->second.get();
  recent[next_slot++ & 3u] = f;
  return *f;
}

// ---------------------------------------------------------------------------
// Writes.

void format_to(std::string& out, const Format& f, std::initializer_list<Item> items) {
  RecordSink sink(out);
  const Node* const first = f.nodes().data();
  const Node* const last = first + f.nodes().size();
  const Item* it = items.begin();
  const Item* const end = items.end();
  std::size_t pending = 0;  // columns passed over by nX, written only if something follows
  const Node* np = first;
  bool took = false;
  for (;;) {
    if (np == last) {
      sink.put('\n');
      if (it == end) return;
      if (!took) no_data_items(f);
      np = first + f.reversion_point();
      pending = 0;
      took = false;
      continue;
    }
    const Node& nd = *np++;
    if (nd.op == Node::X) {
      pending += static_cast<std::size_t>(nd.w);
      continue;
    }
    if (nd.op == Node::Slash) {
      sink.put('\n');
      pending = 0;
      continue;
    }
    if (it == end) {
      sink.put('\n');
      return;
    }
    if (pending) {
      sink.blanks(pending);
      pending = 0;
    }
    const std::size_t index = static_cast<std::size_t>(it - items.begin());
    const std::size_t bound = item_bound(nd, *it);
    if (char* p = sink.room(bound)) {
      sink.commit(put_item(p, f, nd, *it, index));
    } else {
      std::string& big = sink.big();
      const std::size_t at = big.size();
      big.resize(at + bound + kSlack);
      char* e = put_item(big.data() + at, f, nd, *it, index);
      big.resize(static_cast<std::size_t>(e - big.data()));
    }
    ++it;
    took = true;
  }
}

std::string format(const Format& f, std::initializer_list<Item> items) {
  std::string out;
  format_to(out, f, items);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void list_to(std::string& out, std::initializer_list<Item> items) {
  std::size_t start = out.size();
  out.push_back(' ');
  bool any = false;
  bool prev_text = false;
  for (const Item& it : items) {
    std::size_t len = 0;
    switch (it.kind) {
      case Item::Kind::text: len = it.text.size(); break;
      case Item::Kind::i32: len = 12; break;
      case Item::Kind::i64: len = 24; break;
      case Item::Kind::f32: len = 15; break;
      case Item::Kind::f64: len = 25; break;
      case Item::Kind::logical: len = 2; break;
    }
    const bool text = it.kind == Item::Kind::text;
    std::size_t sep = (any && !(text && prev_text)) ? 1 : 0;
    if (any && (out.size() - start) + sep + len >= 80) {
      out.push_back('\n');
      start = out.size();
      out.push_back(' ');
      sep = 0;
    }
    if (sep) out.push_back(' ');
    char buf[32 + kSlack];
    switch (it.kind) {
      case Item::Kind::text: out.append(it.text); break;
      case Item::Kind::i32: out.append(buf, put_int(buf, it.v.i32, 12)); break;
      case Item::Kind::i64: out.append(buf, put_int(buf, it.v.i64, 24)); break;
      case Item::Kind::f32: out.append(buf, put_list_real(buf, it.v.f32, true)); break;
      case Item::Kind::f64: out.append(buf, put_list_real(buf, it.v.f64, false)); break;
      case Item::Kind::logical:
        out.push_back(' ');
        out.push_back(it.v.logical ? 'T' : 'F');
        break;
    }
    any = true;
    prev_text = text;
  }
  out.push_back('\n');
}

// ---------------------------------------------------------------------------
// Field conversions.

std::string_view columns(std::string_view line, std::size_t first, std::size_t width) {
  if (first == 0) first = 1;
  if (first > line.size()) return std::string_view();
  return line.substr(first - 1, width);
}

char* put_text_field(char* p, std::string_view text, int32_t w) { return put_text(p, text, w); }
char* put_int_field(char* p, int64_t value, int32_t w) { return put_int(p, value, w); }
char* put_fixed_field(char* p, double value, int32_t w, int32_t d) { return put_fixed(p, value, w, d); }
char* put_exp_field(char* p, double value, int32_t w, int32_t d) { return put_exp(p, value, w, d); }

bool to_int(std::string_view field, int32_t& value) { return parse_int(field, value); }
bool to_int(std::string_view field, int64_t& value) { return parse_int(field, value); }
bool to_real(std::string_view field, int d, float& value) { return parse_real(field, d, value); }
bool to_real(std::string_view field, int d, double& value) { return parse_real(field, d, value); }

// ---------------------------------------------------------------------------
// In-memory records.

namespace {

// A record source that gives `record` once, then end of file.
auto single_record(std::string_view record) {
  return [record, given = false](std::string_view& line) mutable {
    if (given) return false;
    given = true;
    line = record;
    return true;
  };
}

}  // namespace

Status read_record(std::string_view record, const Format& f, std::initializer_list<Target> targets) {
  auto next = single_record(record);
  std::string detail;
  return formatted_read(next, f, targets, detail);
}

Status list_record(std::string_view record, std::initializer_list<Target> targets) {
  auto next = single_record(record);
  std::string detail;
  ListReader<decltype(next)> reader(next);
  return reader.run(targets, detail);
}

// ---------------------------------------------------------------------------
// Output files.

OutFile::OutFile(const std::string& name) { open(name); }

OutFile::OutFile(int fd, const char* name, bool eager) : fd_(fd), owned_(false), eager_(eager), name_(name) {
  link();
}

OutFile::~OutFile() {
  if (fd_ >= 0) close();
}

OutFile& OutFile::console() {
  // Never destroyed: flushed by the stops and at process exit.
  static OutFile* c = new OutFile(1, "standard output", ::isatty(1) == 1);
  return *c;
}

OutFile& OutFile::error() {
  static OutFile* e = new OutFile(2, "error stream", true);
  return *e;
}

void OutFile::link() {
  if (!g_atexit) {
    g_atexit = true;
    std::atexit(flush_at_exit);
  }
  prev_ = nullptr;
  next_ = g_open_files;
  if (g_open_files) g_open_files->prev_ = this;
  g_open_files = this;
}

void OutFile::unlink() {
  if (prev_) {
    prev_->next_ = next_;
  } else if (g_open_files == this) {
    g_open_files = next_;
  }
  if (next_) next_->prev_ = prev_;
  prev_ = next_ = nullptr;
}

void OutFile::open(const std::string& name) {
  if (fd_ >= 0) close();
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fatal(name, 0, "cannot open for writing", reason(errno));
  fd_ = fd;
  owned_ = true;
  eager_ = false;
  name_ = name;
  buf_.clear();
  buf_.reserve(kFlushAt + 4096);
  link();
}

bool OutFile::flush_raw(std::string& why) noexcept {
  if (fd_ < 0 || buf_.empty()) {
    buf_.clear();
    return true;
  }
  int err = 0;
  const bool ok = write_all(fd_, buf_.data(), buf_.size(), err);
  buf_.clear();
  if (!ok) {
    try {
      why = reason(err);
    } catch (...) {
    }
  }
  return ok;
}

void OutFile::write_failed(const std::string& why) {
  // Report, save what the other files hold, and end: never through exit(),
  // which may already be running.
  std::string m = "Fatal: " + name_ + ": write failed: " + why;
  if (owned_) {
    ::close(fd_);
    fd_ = -1;
    unlink();
  }
  flush_all();
  error_line(m);
  ::_exit(1);
}

void OutFile::flush() {
  // what the console holds comes before a line on the error stream
  if (fd_ == 2 && !owned_ && !buf_.empty()) console().flush();
  std::string why;
  if (!flush_raw(why)) write_failed(why);
}

bool OutFile::flush_all() noexcept {
  bool ok = true;
  for (OutFile* f = g_open_files; f; f = f->next_) {
    std::string why;
    if (!f->flush_raw(why)) {
      ok = false;
      error_line("Fatal: " + f->name_ + ": write failed: " + why);
    }
  }
  return ok;
}

void OutFile::close() {
  if (fd_ < 0) return;
  flush();
  if (owned_) {
    if (::close(fd_) != 0 && errno != EINTR) {
      const int err = errno;
      fd_ = -1;
      unlink();
      write_failed(reason(err));
    }
    fd_ = -1;
    unlink();
  }
}

void OutFile::check_open() {
  if (fd_ < 0) stop_error("Write to an output file that is not open" +
                          (name_.empty() ? std::string() : ": " + name_));
}

void OutFile::written() {
  if (eager_ || buf_.size() >= kFlushAt) flush();
}

void OutFile::write(const Format& f, std::initializer_list<Item> items) {
  check_open();
  format_to(buf_, f, items);
  written();
}

void OutFile::list(std::initializer_list<Item> items) {
  check_open();
  list_to(buf_, items);
  written();
}

void OutFile::record(std::string_view text) {
  check_open();
  buf_.append(text);
  buf_.push_back('\n');
  written();
}

void OutFile::append_records(std::string_view block) {
  check_open();
  if (eager_ || buf_.size() + block.size() < kFlushAt) {
    buf_.append(block);
    written();
    return;
  }
  flush();
  int err = 0;
  if (!write_all(fd_, block.data(), block.size(), err)) write_failed(reason(err));
}

// ---------------------------------------------------------------------------
// Input files.

InFile::InFile(const std::string& name) { open(name); }
InFile::~InFile() = default;

InFile& InFile::console() {
  static InFile* c = [] {
    auto* f = new InFile();
    f->open_ = true;
    f->console_ = true;
    f->name_ = "standard input";
    return f;
  }();
  return *c;
}

void InFile::open(const std::string& name) {
  close();
  name_ = name;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fatal(name, 0, "cannot open for reading", reason(errno));
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    fatal(name, 0, "cannot open for reading", reason(EISDIR));
  }
  data_.clear();
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    data_.reserve(static_cast<std::size_t>(st.st_size) + 1);
  char block[1 << 16];
  for (;;) {
    const ssize_t k = ::read(fd, block, sizeof block);
    if (k < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      fatal(name, 0, "cannot read", reason(err));
    }
    if (k == 0) break;
    data_.append(block, static_cast<std::size_t>(k));
  }
  ::close(fd);
  open_ = true;
  console_ = false;
  pos_ = 0;
  record_ = 0;
}

void InFile::close() {
  if (console_) return;  // standard input stays available
  open_ = false;
  data_.clear();
  data_.shrink_to_fit();
  pos_ = 0;
  record_ = 0;
}

bool InFile::fill_line() {
  if (console_eof_) return false;
  OutFile::console().flush();  // the question is on the screen before the answer is read
  char block[4096];
  for (;;) {
    const ssize_t k = ::read(0, block, sizeof block);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      console_eof_ = true;
      return false;
    }
    data_.append(block, static_cast<std::size_t>(k));
    return true;
  }
}

bool InFile::next(std::string_view& line) {
  if (!open_) stop_error("Read from an input file that is not open" +
                         (name_.empty() ? std::string() : ": " + name_));
  if (console_) {
    // Fetch until a whole line (or the end of input) is in hand.
    while (data_.find('\n', pos_) == std::string::npos && fill_line()) {
    }
  }
  if (pos_ >= data_.size()) return false;
  const char* base = data_.data();
  const void* nl = std::memchr(base + pos_, '\n', data_.size() - pos_);
  const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) : data_.size();
  std::size_t stop = end;
  if (stop > pos_ && base[stop - 1] == '\r') --stop;
  line = std::string_view(base + pos_, stop - pos_);
  pos_ = nl ? end + 1 : end;
  ++record_;
  return true;
}

void InFile::backspace() {
  if (pos_ == 0) return;
  std::size_t e = pos_;
  if (data_[e - 1] == '\n') --e;  // e: end of the previous record
  std::size_t s = 0;
  if (e > 0) {
    const std::size_t nl = data_.rfind('\n', e - 1);
    s = nl == std::string::npos ? 0 : nl + 1;
  }
  pos_ = s;
  if (record_ > 0) --record_;
}

void InFile::rewind() {
  pos_ = 0;
  record_ = 0;
}

void InFile::fail(std::string_view operation, std::string_view detail) const {
  fatal(name_, record_, operation, detail);
}

Status InFile::read(const Format& f, std::initializer_list<Target> targets, unsigned tell) {
  auto next = [this](std::string_view& line) { return this->next(line); };
  return file_read(next, f, targets, tell, name_, record_);
}

Status InFile::list(std::initializer_list<Target> targets, unsigned tell) {
  std::string detail;
  auto next = [this](std::string_view& line) { return this->next(line); };
  ListReader<decltype(next)> reader(next);
  const Status s = reader.run(targets, detail);
  if (s == Status::end && !(tell & tell_end)) fatal(name_, record_ + 1, "free-form read", "end of file");
  if (s == Status::bad && !(tell & tell_bad))
    fatal(name_, record_, list_operation(reader.failed_), detail);
  return s;
}

// ---------------------------------------------------------------------------
// Scratch storage.

Scratch::Scratch() {
  file_ = std::tmpfile();
  if (!file_) stop_error("Fatal: scratch file: cannot create: " + reason(errno));
  buf_.reserve(OutFile::kFlushAt + 4096);
}

Scratch::~Scratch() { close(); }

void Scratch::spill() {
  if (buf_.empty()) return;
  if (std::fwrite(buf_.data(), 1, buf_.size(), file_) != buf_.size())
    stop_error("Fatal: scratch file: write failed: " + reason(errno));
  buf_.clear();
}

void Scratch::write(const Format& f, std::initializer_list<Item> items) {
  if (!file_) stop_error("Write to a scratch file that is closed");
  if (reading_) stop_error("Write to a scratch file after its rewind");
  format_to(buf_, f, items);
  if (buf_.size() >= OutFile::kFlushAt) spill();
}

void Scratch::rewind() {
  if (!file_) stop_error("Rewind of a scratch file that is closed");
  if (!reading_) {
    spill();
    if (std::fflush(file_) != 0) stop_error("Fatal: scratch file: write failed: " + reason(errno));
  }
  std::rewind(file_);
  reading_ = true;
  eof_ = false;
  buf_.clear();
  pos_ = 0;
  record_ = 0;
}

bool Scratch::next(std::string_view& line) {
  if (!reading_) return false;
  for (;;) {
    const char* base = buf_.data();
    const void* nl = pos_ < buf_.size() ? std::memchr(base + pos_, '\n', buf_.size() - pos_) : nullptr;
    if (nl) {
      const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
      line = std::string_view(base + pos_, end - pos_);
      pos_ = end + 1;
      ++record_;
      return true;
    }
    if (eof_) {
      if (pos_ >= buf_.size()) return false;
      line = std::string_view(base + pos_, buf_.size() - pos_);
      pos_ = buf_.size();
      ++record_;
      return true;
    }
    // Next block: keep the unfinished record, read behind it.
    buf_.erase(0, pos_);
    pos_ = 0;
    const std::size_t have = buf_.size();
    constexpr std::size_t kBlock = 1 << 20;
    buf_.resize(have + kBlock);
    const std::size_t got = std::fread(buf_.data() + have, 1, kBlock, file_);
    buf_.resize(have + got);
    if (got == 0) {
      if (std::ferror(file_)) stop_error("Fatal: scratch file: read failed: " + reason(errno));
      eof_ = true;
    }
  }
}

Status Scratch::read(const Format& f, std::initializer_list<Target> targets, unsigned tell) {
  if (!file_) stop_error("Read from a scratch file that is closed");
  if (!reading_) stop_error("Read from a scratch file before its rewind");
  auto next = [this](std::string_view& line) { return this->next(line); };
  return file_read(next, f, targets, tell, "scratch file", record_);
}

void Scratch::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  buf_.clear();
  reading_ = false;
}

}  // namespace rec
