// Formatted and free-form writes: records assembled from items and edit
// items, appended to a string.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/records.hpp"
#include "common/records_detail.hpp"
#include "common/records_digits.hpp"

namespace rec {

using namespace detail;

namespace {

// The phrase, article included, that put_item hands to mismatch when an item does not suit its
// edit item.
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

// ---------------------------------------------------------------------------
// Record assembly: records are built in a stack block and appended to the
// destination string once per block, so a record costs one append.

class RecordSink {
 public:
  // Text still in the block is not in `out` yet: it gets there on a spill, at the latest in the
  // destructor, so `out` is complete only once the sink is gone.
  explicit RecordSink(std::string& out) : out_(out) {}
  ~RecordSink() { spill(); }
  RecordSink(const RecordSink&) = delete;
  RecordSink& operator=(const RecordSink&) = delete;

  static constexpr std::size_t kRoom = 1024;

  // Room for n characters (and the slack) at the returned pointer;
  // commit(end) afterwards.  Null when n is larger than the block: the caller
  // uses `big`.
  char* room(std::size_t n) {
    // The slack counts as part of the request, so the block serves at most kRoom - kSlack
    // characters at once. The spill comes before the size test, so earlier text is already in the
    // string when null is returned.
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
      // Pieces of at most kRoom - kSlack keep room() from returning null, so its result needs no
      // test here.
      const std::size_t k = std::min(n, kRoom - kSlack);
      char* q = room(k);
      fill_small(q, k);
      p_ = q + k;
      n -= k;
    }
  }
  // For an item too large for the block: written straight to the string.
  std::string& big() {
    // The block is emptied first, or the large item would land ahead of the columns that precede
    // it.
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
    // The largest 8-byte real has 309 digits before the point; 340 leaves places for the sign and
    // the point too, and the decimals are added, so F0.3 gives 343.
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
      // A negative width selects a default by the item's kind, here and for F and E below; these
      // are the widths list_to counts on as well.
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
  // Reached by the cases that break, when the item's kind does not suit the edit item. No value is
  // returned after it, so mismatch must not come back.
  mismatch(f, nd, index, item_kind(it.kind));
}

}  // namespace

// Walks the edit items and the items side by side: X and Slash use up no item, the others take one
// each. When the edit items run out with items left, a new record starts at the reversion point,
// so (I3) with 1 and 2 gives two records.
void format_to(std::string& out, const Format& f, std::initializer_list<Item> items) {
  RecordSink sink(out);
  const Node* const first = FormatAccess::nodes(f).data();
  const Node* const last = first + FormatAccess::nodes(f).size();
  const Item* it = items.begin();
  const Item* const end = items.end();
  std::size_t pending = 0;  // columns passed over by nX, written only if something follows
  const Node* np = first;
  bool took = false;
  for (;;) {
    if (np == last) {
      sink.put('\n');
      if (it == end) return;
      // A pass that took no item would be repeated without end, so it is refused here.
      if (!took) no_data_items(f);
      np = first + FormatAccess::reversion_point(f);
      // Columns still pending at the end of a record are dropped, so a trailing nX leaves no
      // blanks behind.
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
    // The items ran out at an edit item that needs one: the record ends here, and later edit
    // items, a Slash included, have no effect.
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
      // A text of 2000 characters under A comes here: the string grows by the bound and the slack,
      // the item is written in place, and the resize below cuts back to its true end.
      big.resize(at + bound + kSlack);
      char* e = put_item(big.data() + at, f, nd, *it, index);
      big.resize(static_cast<std::size_t>(e - big.data()));
    }
    ++it;
    took = true;
  }
}

// Only the final newline goes; those from a Slash or from reversion stay inside the result.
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
    // These lengths must match what the second switch writes, as the line break is decided before
    // the item is made.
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
    // Six 4-byte integers fill 78 columns (6 x 13); a seventh would reach 91, so it opens a new
    // record, whose leading blank replaces the separator.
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

// Single fields, for writers that lay out the records of one layout
// themselves.
char* put_text_field(char* p, std::string_view text, int32_t w) { return put_text(p, text, w); }
char* put_int_field(char* p, int64_t value, int32_t w) { return put_int(p, value, w); }
char* put_fixed_field(char* p, double value, int32_t w, int32_t d) { return put_fixed(p, value, w, d); }
char* put_exp_field(char* p, double value, int32_t w, int32_t d) { return put_exp(p, value, w, d); }

bool fits_fixed(double value, int32_t w, int32_t d) {
  char field[kMaxFitsWidth + kFieldSlack];
  // The width is tested before anything is written, since the array holds kMaxFitsWidth columns
  // and the slack. NaN and the infinities count as not fitting.
  if (w <= 0 || w > kMaxFitsWidth || !std::isfinite(value)) return false;
  const char* end = put_fixed(field, value, w, d);
  // Stars mark an overflow: 1234.567 fits F8.3, but 12345.678 needs 9 columns and does not.
  return std::find(static_cast<const char*>(field), end, '*') == end;
}

}  // namespace rec
