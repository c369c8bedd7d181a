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

namespace {

unsigned char byte(std::string_view s, std::size_t k) { return static_cast<unsigned char>(s[k]); }

// The length of the well-formed UTF-8 sequence that `s` starts with (1 to 4),
// or 0 when it starts with none: a stray continuation byte, an overlong form,
// a surrogate, a code point above U+10FFFF, a byte above 0xF4, a sequence cut
// short.
std::size_t utf8_length(std::string_view s) {
  const unsigned char c = byte(s, 0);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    if (c == 0xe0) low = 0xa0;   // no overlong form
    if (c == 0xed) high = 0x9f;  // no surrogate
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    if (c == 0xf0) low = 0x90;   // no overlong form
    if (c == 0xf4) high = 0x8f;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (s.size() < n || byte(s, 1) < low || byte(s, 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (byte(s, k) < 0x80 || byte(s, k) > 0xbf) return 0;
  return n;
}

// The bytes a message takes as one piece at the start of `s`: a well-formed
// UTF-8 sequence, or else one byte.
std::size_t unit_length(std::string_view s) { return std::max<std::size_t>(utf8_length(s), 1); }

}  // namespace

std::string shown(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::string_view rest = s.substr(i);
    const std::size_t valid = utf8_length(rest), n = unit_length(rest);
    const unsigned char c = byte(rest, 0);
    // Not C0, DEL nor C1 (U+0080-U+009F, 0xC2 0x80-0x9F).
    const bool printable = valid == 1 ? c >= 0x20 && c != 0x7f
                                      : valid > 1 && !(c == 0xc2 && byte(rest, 1) < 0xa0);
    if (c == '\\') {
      r += "\\\\";
    } else if (printable) {
      r.append(rest.substr(0, n));
    } else {
      for (std::size_t k = 0; k < n; ++k) {
        r += "\\x";
        r.push_back(kHex[byte(rest, k) >> 4]);
        r.push_back(kHex[byte(rest, k) & 15]);
      }
    }
    i += n;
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

}  // namespace detail

std::string quoted(std::string_view v) {
  std::string s = "\"";
  if (v.size() > 60) {
    // Cut after at most 57 bytes, never inside a character.
    std::size_t cut = 0;
    while (cut + unit_length(v.substr(cut)) <= 57) cut += unit_length(v.substr(cut));
    s.append(shown(v.substr(0, cut)));
    s.append("...");
  } else {
    s.append(shown(v));
  }
  s.push_back('"');
  return s;
}

}  // namespace rec
