// Text values, and the pieces of the library's message texts.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "common/records.hpp"
#include "common/records_detail.hpp"

namespace rec {

std::string pad(std::string_view s, std::size_t len) {
  std::string r(len, ' ');
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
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

// Trailing blanks do not count: "AB" equals "AB  " but not "AB C". The longer text is put first,
// so only its tail needs the blank check.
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

std::string int_text(int64_t value) {
  static const Format kInt("(I24)");
  const std::string s = format(kInt, {value});
  // I24 is wider than the longest 8-byte integer (20 characters with its sign), so a digit or sign
  // is found in the field.
  return s.substr(s.find_first_not_of(' '));
}

std::string shown(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r;
  r.reserve(s.size());
  for (const char c : s) {
    // Without the unsigned type, a byte above 0x7f could be negative, pass the test below and
    // index kHex out of range.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      r += "\\x";
      r.push_back(kHex[u >> 4]);
      r.push_back(kHex[u & 15]);
    } else {
      r.push_back(c);
    }
  }
  return r;
}

namespace detail {

void append_int(std::string& out, int64_t v) {
  // Twenty characters are the most an 8-byte integer needs, so the conversion cannot run out of
  // room.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::string quoted(std::string_view v) {
  std::string s = "\"";
  // The limit counts characters before escaping: 61 become 57 and three dots, but escapes can make
  // the result longer.
  if (v.size() > 60) {
    s.append(shown(v.substr(0, 57)));
    s.append("...");
  } else {
    s.append(shown(v));
  }
  s.push_back('"');
  return s;
}

}  // namespace detail
}  // namespace rec
