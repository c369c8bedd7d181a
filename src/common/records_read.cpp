// Reads: field conversions (text becomes numbers through std::from_chars,
// one correctly rounded conversion per value), formatted and free-form reads
// of records into targets.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "common/records.hpp"
#include "common/records_detail.hpp"

namespace rec {

using namespace detail;

namespace {

// The phrases carry their own article because they end a sentence built in not_what, such as " is
// out of range for a 4-byte integer"; convert_field also passes them to mismatch.
const char* target_kind(Target::Kind k) {
  switch (k) {
    case Target::Kind::string:
    case Target::Kind::chars: return "a text";
    case Target::Kind::i32: return "a 4-byte integer";
    case Target::Kind::i64: return "an 8-byte integer";
    case Target::Kind::f32: return "a 4-byte real";
    case Target::Kind::f64: return "an 8-byte real";
  }
  return "a target";
}



// Fits v to exactly t.len characters: longer text loses its right end, shorter text is padded with
// blanks. A string target is first resized to that length, whatever it held, while a chars target
// is written in place.
void store_text(const Target& t, std::string_view v) {
  const std::size_t len = t.len;
  char* dst;
  if (t.kind == Target::Kind::chars) {
    dst = static_cast<char*>(t.p);
  } else {
    auto& s = *static_cast<std::string*>(t.p);
    s.assign(len, ' ');
    dst = s.data();
  }
  const std::size_t n = std::min(len, v.size());
  // An empty view may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (n) std::memcpy(dst, v.data(), n);
  std::memset(dst + n, ' ', len - n);
}

// Outcome of a conversion: a value, text that is not a number of the kind,
// or a number beyond the range of the target.
enum class Conv { ok, bad, range };

// Reads an optional sign and decimal digits, skipping blanks anywhere, so "1 2" is 12. An entirely
// blank field is zero, but a sign with no digit is bad. On bad or range the target keeps its old
// value.
template <class T>
Conv parse_int(std::string_view f, T& value) {
  std::size_t i = 0;
  const std::size_t n = f.size();
  while (i < n && f[i] == ' ') ++i;
  if (i == n) {
    value = 0;
    return Conv::ok;
  }
  bool neg = false;
  if (f[i] == '+' || f[i] == '-') {
    neg = f[i] == '-';
    ++i;
  }
  uint64_t acc = 0;
  bool any = false, over = false;
  // The negative side reaches one further: for a 4-byte target the limit is 2147483647, or
  // 2147483648 after a minus sign.
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<T>::max()) + (neg ? 1 : 0);
  for (; i < n; ++i) {
    const char c = f[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') return Conv::bad;
    any = true;
    // The scan goes on after the limit is passed so that a later stray character still makes the
    // field bad rather than out of range.
    if (over) continue;
    acc = acc * 10 + static_cast<uint64_t>(c - '0');
    over = acc > limit;
  }
  if (!any) return Conv::bad;
  if (over) return Conv::range;
  // Negating acc - 1 and then subtracting 1 reaches the most negative value without forming its
  // positive counterpart, which the signed type cannot hold. For "-0", acc - 1 wraps to all ones,
  // converts to -1, and the result is 0.
  value = neg ? static_cast<T>(-static_cast<int64_t>(acc - 1) - 1) : static_cast<T>(acc);
  return Conv::ok;
}

// The words NaN, Inf and Infinity are not numbers: no read gives a value
// that is not finite.
template <class T>
Conv parse_real(std::string_view f, int d, T& value) {
  const std::size_t n = f.size();
  std::size_t i = 0;
  while (i < n && f[i] == ' ') ++i;
  if (i == n) {
    value = 0;
    return Conv::ok;
  }
  std::size_t end = n;
  while (end > i && f[end - 1] == ' ') --end;
  bool neg = false;
  if (f[i] == '+' || f[i] == '-') {
    neg = f[i] == '-';
    // A plus sign is dropped here because std::from_chars does not accept one in front of a
    // number.
    ++i;
  }
  // Clean digit string: [-]digits[.digits]e<exponent>
  char stack[128];
  std::string heap;
  char* buf = stack;
  // The rebuilt text holds at most the field's own characters plus 'e' and an exponent, so 32
  // spare characters cover the 24 offered to std::to_chars below.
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
      // Only the magnitude matters here: "123.4" gives lead 3 and "0.00123" gives -2. It is used
      // after the conversion to tell underflow from overflow, which std::from_chars reports with
      // the same error code.
      if (!point && nonzero) ++lead;
      if (point && !nonzero) --lead;
    } else if (c == '.' && !point) {
      buf[m++] = '.';
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return Conv::bad;
  int64_t exp10 = 0;
  if (i < end) {
    char c = f[i];
    // Whichever exponent letter was used, the rebuilt text gets 'e', the one std::from_chars
    // understands. The letter may also be missing if a sign is present: "1.5+3" is 1500.
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
      ++i;
      while (i < end && f[i] == ' ') ++i;
      if (i == end) return Conv::bad;
      c = f[i];
    }
    bool eneg = false;
    if (c == '+' || c == '-') {
      eneg = c == '-';
      ++i;
    } else if (!(c >= '0' && c <= '9')) {
      return Conv::bad;
    }
    bool edigits = false;
    for (; i < end; ++i) {
      const char e = f[i];
      if (e == ' ') continue;
      if (e < '0' || e > '9') return Conv::bad;
      // Growth stops once the exponent has six digits, which keeps the integer small however long
      // the text is; such an exponent is far beyond either real type anyway. Later characters are
      // still checked.
      if (exp10 < 100000) exp10 = exp10 * 10 + (e - '0');
      edigits = true;
    }
    if (!edigits) return Conv::bad;
    if (eneg) exp10 = -exp10;
  }
  // Without a written point, the last d digits are decimals, and an explicit exponent applies on
  // top. With d = 3, "12345" becomes 12345e-3 = 12.345, and "12345E2" becomes 12345e-1 = 1234.5.
  if (!point) exp10 -= d;
  buf[m++] = 'e';
  {
    const auto r = std::to_chars(buf + m, buf + m + 24, exp10);
    m = static_cast<std::size_t>(r.ptr - buf);
  }
  T v{};
  const auto r = std::from_chars(buf, buf + m, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range && r.ptr == buf + m) {
    // "1E-400" has lead 1 and exponent -400, so the sum is negative and the result is a zero with
    // the field's sign; "1E400" gives 401 and is reported as out of range.
    if (lead + exp10 < 0) {  // underflow: the nearest value is zero
      value = neg ? -T(0) : T(0);
      return Conv::ok;
    }
    return Conv::range;  // overflow
  }
  if (r.ec != std::errc() || r.ptr != buf + m) return Conv::bad;
  value = v;
  return Conv::ok;
}

// What a value that failed to convert into a target of kind `k` is.
std::string not_what(Conv c, Target::Kind k) {
  if (c == Conv::range) return std::string(" is out of range for ") + target_kind(k);
  const bool integer = k == Target::Kind::i32 || k == Target::Kind::i64;
  return integer ? " is not an integer" : " is not a number";
}

// Converts one field of a formatted read into its target.  Returns false (and
// fills `detail`) on a conversion error.
bool convert_field(const Format& f, const Node& nd, const Target& t, std::size_t index,
                   std::string_view field, std::string& detail) {
  switch (nd.op) {
    case Node::A: {
      if (!t.is_text()) mismatch(f, nd, index, target_kind(t.kind));
      const std::size_t len = t.len;
      // An item without a width, or narrower than the target, is stored from the left and padded.
      if (nd.w < 0 || static_cast<std::size_t>(nd.w) < len) {
        store_text(t, field);
      } else {
        // The rightmost len of the w columns (columns past the record are blanks).
        const std::size_t start = static_cast<std::size_t>(nd.w) - len;
        // Reading 5 columns "HELLO" into 3 characters starts at offset 2 and stores "LLO". The
        // field may be shorter than nd.w when the record ends early, hence the check before
        // substr.
        store_text(t, start < field.size() ? field.substr(start) : std::string_view());
      }
      return true;
    }
    case Node::I: {
      Conv c;
      if (t.kind == Target::Kind::i32) {
        c = parse_int(field, *static_cast<int32_t*>(t.p));
      } else if (t.kind == Target::Kind::i64) {
        c = parse_int(field, *static_cast<int64_t*>(t.p));
      } else {
        // c has no value on this path, so the code below relies on mismatch not returning.
        mismatch(f, nd, index, target_kind(t.kind));
      }
      if (c != Conv::ok) detail = quoted(field) + " in " + node_text(nd) + not_what(c, t.kind);
      return c == Conv::ok;
    }
    case Node::F:
    case Node::E: {
      Conv c;
      if (t.kind == Target::Kind::f32) {
        // Without a width, the item has no usable d, so a default number of implied decimals
        // applies: 7 here and 16 for an 8-byte real. A written point overrides it.
        c = parse_real(field, nd.w < 0 ? 7 : nd.d, *static_cast<float*>(t.p));
      } else if (t.kind == Target::Kind::f64) {
        c = parse_real(field, nd.w < 0 ? 16 : nd.d, *static_cast<double*>(t.p));
      } else {
        mismatch(f, nd, index, target_kind(t.kind));
      }
      if (c != Conv::ok) detail = quoted(field) + " in " + node_text(nd) + not_what(c, t.kind);
      return c == Conv::ok;
    }
    // formatted_read handles X and Slash itself and never passes them here, so in practice only L
    // arrives, and it is a mismatch for every target.
    case Node::L:
    case Node::X:
    case Node::Slash:
      break;
  }
  mismatch(f, nd, index, target_kind(t.kind));
}

// Columns an item takes: its own width, or a default that depends on the target when the format
// gives none. For A, that is the target's length.
int32_t read_width(const Node& nd, const Target& t) {
  if (nd.w >= 0) return nd.w;
  switch (nd.op) {
    case Node::A: return static_cast<int32_t>(t.len);
    case Node::I: return t.kind == Target::Kind::i64 ? 24 : 12;
    case Node::F:
    case Node::E: return t.kind == Target::Kind::f64 ? 25 : 15;
    default: return 0;
  }
}

// Free-form read.  Values are taken from as many records as needed.
class ListReader {
 public:
  explicit ListReader(RecordSource next) : next_(next) {}

  // Fills targets in order, calling next_value only when no copies remain, so "3*5" serves three
  // targets from one scan. Targets filled before an error or the end of input keep their new
  // values. Copies left over after the last target are dropped with the reader.
  Status run(std::initializer_list<Target> targets, std::string& detail) {
    if (targets.size() == 0) {
      // a read without targets still consumes one record
      std::string_view r;
      return next_(r) ? Status::ok : Status::end;
    }
    for (const Target& t : targets) {
      if (repeat_ == 0) {  // the copies of the last value are used up
        // Set before the scan so that an error in the token itself, such as a repeat count without
        // a value, is also reported against this target.
        failed_ = t.kind;
        const Status s = next_value(detail);
        if (s != Status::ok) return s;
        // A slash ends the read successfully; this target and those after it keep their old
        // values.
        if (slash_) return Status::ok;
      }
      --repeat_;
      if (!assign(t, value_, repeat_quoted_, detail)) return Status::bad;
    }
    return Status::ok;
  }

 private:
  static bool blank(char c) { return c == ' ' || c == '\t'; }
  // Quotes are not in this list, so an apostrophe inside an unquoted word, as in don't, stays part
  // of the value.
  static bool ends_token(char c) { return blank(c) || c == ',' || c == '/'; }

  // Finds the next value (or slash); sets repeat_ (at least one unless a
  // slash was found) and value_.  Blanks, commas and line ends all separate
  // values, any number of them: there are no null values.
  Status next_value(std::string& detail) {
    for (;;) {
      if (!have_) {
        if (!next_(rec_)) return Status::end;
        have_ = true;
        i_ = 0;
      }
      while (i_ < rec_.size() && (blank(rec_[i_]) || rec_[i_] == ',')) ++i_;
      if (i_ < rec_.size()) break;
      have_ = false;  // a line end separates like a blank
    }
    const char c = rec_[i_];
    if (c == '/') {
      slash_ = true;
      return Status::ok;
    }
    int64_t r = 1;
    {
      std::size_t j = i_;
      while (j < rec_.size() && rec_[j] >= '0' && rec_[j] <= '9') ++j;
      // Digits count as a repeat only when '*' follows directly; otherwise they are left in place
      // and read as the value.
      if (j > i_ && j < rec_.size() && rec_[j] == '*') {
        int64_t v = 0;
        for (std::size_t k = i_; k < j; ++k) {
          v = v * 10 + (rec_[k] - '0');
          // Stops before v can overflow. The count is then cut short but still above 2^40.
          if (v > (int64_t{1} << 40)) break;
        }
        // A zero count is not treated as a repeat: "0*5" stays whole as the value, which a numeric
        // target then rejects.
        if (v > 0) {
          if (j + 1 >= rec_.size() || ends_token(rec_[j + 1])) {  // r* without its value
            detail = quoted(rec_.substr(i_, j + 1 - i_)) + " is a repeat count without a value";
            return Status::bad;
          }
          r = v;
          i_ = j + 1;
        }
      }
    }
    // Inside quotes, blanks, commas and slashes are ordinary characters.
    if (rec_[i_] == '\'' || rec_[i_] == '"') {
      const char q = rec_[i_++];
      buf_.clear();
      for (;;) {
        if (i_ >= rec_.size()) break;  // the end of the record ends the text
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
      // value_ views buf_, so buf_ must stay untouched until all copies are assigned. That holds
      // because run scans again only when repeat_ is zero.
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
    separator();
    return Status::ok;
  }

  // After a value: blanks, then at most one comma.
  void separator() {
    while (i_ < rec_.size() && blank(rec_[i_])) ++i_;
    if (i_ < rec_.size() && rec_[i_] == ',') ++i_;
  }

  bool assign(const Target& t, std::string_view v, bool was_quoted, std::string& detail) {
    // Repeated here because a target served by a remaining copy skips the assignment in run.
    failed_ = t.kind;
    switch (t.kind) {
      case Target::Kind::string:
      case Target::Kind::chars:
        store_text(t, v);
        return true;
      case Target::Kind::i32:
      case Target::Kind::i64: {
        Conv c = Conv::bad;
        // Quoted text is never converted to a number: '12' for an integer target stays bad.
        if (!was_quoted)
          c = t.kind == Target::Kind::i32 ? parse_int(v, *static_cast<int32_t*>(t.p))
                                          : parse_int(v, *static_cast<int64_t*>(t.p));
        if (c == Conv::ok) return true;
        double probe;
        // Parsing again as a real only picks the wording: "1.5" is reported as not an integer,
        // "abc" as not a number.
        const bool real = c == Conv::bad && !was_quoted && parse_real(v, 0, probe) == Conv::ok;
        detail = quoted(v) + (real || c == Conv::range ? not_what(c, t.kind) : " is not a number");
        return false;
      }
      case Target::Kind::f32:
      case Target::Kind::f64: {
        Conv c = Conv::bad;
        // With d = 0 no decimals are implied, so "12" reads as 12.
        if (!was_quoted)
          c = t.kind == Target::Kind::f32 ? parse_real(v, 0, *static_cast<float*>(t.p))
                                          : parse_real(v, 0, *static_cast<double*>(t.p));
        if (c != Conv::ok) detail = quoted(v) + not_what(c, t.kind);
        return c == Conv::ok;
      }
    }
    return false;
  }

  RecordSource next_;
  std::string_view rec_;
  std::size_t i_ = 0;
  // False before the first record and once rec_ is used up; next_value then asks the source for
  // another.
  bool have_ = false;
  bool slash_ = false;
  int64_t repeat_ = 0;
  bool repeat_quoted_ = false;
  // Views rec_ for a single unquoted value, and buf_ for quoted or repeated ones.
  std::string_view value_;
  std::string buf_;

 public:
  Target::Kind failed_ = Target::Kind::string;  // kind of the target a conversion failed for
};


}  // namespace

namespace detail {

// Walks the format nodes and the targets together, with col as the number of columns already
// passed in the current record. The first record is taken even when there are no targets.
Status formatted_read(RecordSource next, const Format& f, std::initializer_list<Target> targets,
                      std::string& detail) {
  std::string_view rec;
  if (!next(rec)) return Status::end;
  const std::vector<Node>& nodes = FormatAccess::nodes(f);
  const Target* t = targets.begin();
  const Target* const te = targets.end();
  std::size_t col = 0;
  std::size_t i = 0;
  bool took = false;
  for (;;) {
    if (i == nodes.size()) {
      if (t == te) return Status::ok;
      // A full pass that filled no target would repeat without progress, so it is stopped here
      // instead of reading on.
      if (!took) no_data_items(f);
      if (!next(rec)) return Status::end;
      col = 0;
      took = false;
      // With targets still to fill, the format resumes at its reversion point on a new record,
      // from column one.
      i = FormatAccess::reversion_point(f);
      continue;
    }
    const Node& nd = nodes[i++];
    if (nd.op == Node::X) {
      // May move beyond the end of the record; columns then returns an empty field, which reads as
      // blanks.
      col += static_cast<std::size_t>(nd.w);
      continue;
    }
    if (nd.op == Node::Slash) {
      if (!next(rec)) return Status::end;
      col = 0;
      continue;
    }
    // Checked only at a data item, so X and Slash items that follow the last filled one still act.
    // With one target, a format of an integer item and then a slash reads a second record, and
    // gives end if there is none.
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

Status list_read(RecordSource next, std::initializer_list<Target> targets, std::string& detail,
                 Target::Kind& failed) {
  ListReader reader(next);
  const Status s = reader.run(targets, detail);
  failed = reader.failed_;
  return s;
}

}  // namespace detail

// Columns count from 1, and 0 is taken as 1. The result is cut at the end of the line: columns 5
// to 8 of "ABCDEF" are "EF". The check on first is needed because substr throws for a start beyond
// the end.
std::string_view columns(std::string_view line, std::size_t first, std::size_t width) {
  if (first == 0) first = 1;
  if (first > line.size()) return std::string_view();
  return line.substr(first - 1, width);
}

// A blank field succeeds with 0. False covers both malformed and out-of-range text, and leaves
// value unchanged.
bool to_int(std::string_view field, int32_t& value) { return parse_int(field, value) == Conv::ok; }
bool to_int(std::string_view field, int64_t& value) { return parse_int(field, value) == Conv::ok; }
bool to_real(std::string_view field, int d, float& value) {
  return parse_real(field, d, value) == Conv::ok;
}
bool to_real(std::string_view field, int d, double& value) {
  return parse_real(field, d, value) == Conv::ok;
}

// Text that does not start with a letter is read as a plain decimal integer, blank included.
// Otherwise base-36 numbering continues where width decimal digits end: for width 4, 9999 is
// followed by "A000" = 10000, "ZZZZ" is 1223055 and "a000" is 1223056.
bool to_hybrid36(std::string_view field, std::size_t width, int32_t& value) {
  std::size_t b = 0, e = field.size();
  while (b < e && field[b] == ' ') ++b;
  while (e > b && field[e - 1] == ' ') --e;
  const std::string_view v = field.substr(b, e - b);
  const bool upper = !v.empty() && v[0] >= 'A' && v[0] <= 'Z';
  const bool lower = !v.empty() && v[0] >= 'a' && v[0] <= 'z';
  if (!upper && !lower) return to_int(field, value);
  // Base-36 text of exactly `width` digits, all of one letter case.
  if (v.size() != width || width > 6) return false;
  int64_t n = 0;
  for (char c : v) {
    int64_t d = 0;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (upper && c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    else if (lower && c >= 'a' && c <= 'z') d = c - 'a' + 10;
    else return false;
    n = n * 36 + d;
  }
  // These become 36^(width-1), the weight of the leading digit, and 10^width, the first number
  // that no longer fits in decimal.
  int64_t power36 = 1, power10 = 1;
  for (std::size_t k = 1; k < width; ++k) power36 *= 36;
  for (std::size_t k = 0; k < width; ++k) power10 *= 10;
  // "A0..0" (10 * 36^(w-1)) stands for 10^w; lower case follows upper case.
  n = n - 10 * power36 + power10;
  // Upper-case text has 26 possible leading letters, each covering power36 numbers, so lower case
  // starts that much higher.
  if (lower) n += 26 * power36;
  // Reachable with width 6: "a00000" still fits, but "zzzzzz" would be 3145241151.
  if (n > INT32_MAX) return false;
  value = static_cast<int32_t>(n);
  return true;
}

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

// Only one record is available, so a format that needs a second one gives Status::end. The error
// detail is dropped; callers see just the status.
Status read_record(std::string_view record, const Format& f, std::initializer_list<Target> targets) {
  auto next = single_record(record);
  std::string detail;
  return formatted_read(RecordSource(next), f, targets, detail);
}

// Having fewer values than targets gives Status::end, unless a slash ends the list first.
Status list_record(std::string_view record, std::initializer_list<Target> targets) {
  auto next = single_record(record);
  std::string detail;
  return ListReader(RecordSource(next)).run(targets, detail);
}

}  // namespace rec
