// Layout descriptors: parsing into a flat list of edit items, and the
// messages of items a layout cannot take.
#include <memory>
#include <string>
#include <vector>

#include "common/records.hpp"
#include "common/records_detail.hpp"

namespace rec {

namespace detail {

namespace {


[[noreturn]] void bad_layout(std::string_view descriptor, std::string_view why) {
  std::string m = "Invalid layout ";
  m += quoted(descriptor);
  m += ": ";
  m += why;
  stop_error(m);
}

// Parses the descriptor in one left-to-right pass: list and item call each other for nested groups
// and share the position i_. Syntax errors end in bad_layout, which does not return, so no caller
// has to handle a half-filled node list.
class Parser {
 public:
  Parser(std::string_view original, std::vector<Node>& out) : orig_(original), out_(out) {
    s_.reserve(original.size());
    // Blanks are dropped before parsing, so they separate nothing: "(I4 2X)" becomes "(I42X)" and
    // is read as I42 followed by X. Messages quote orig_, which keeps the text as written.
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
  // Repeats multiply when groups nest: 1000(1000(I1,I1)) would expand to 2000000 nodes, beyond
  // this limit of 1048576.
  static constexpr std::size_t kMaxNodes = 1 << 20;

  bool more() const { return i_ < s_.size(); }
  char peek() const { return more() ? s_[i_] : '\0'; }
  bool digit() const { return more() && s_[i_] >= '0' && s_[i_] <= '9'; }

  int32_t number() {
    int64_t v = 0;
    while (digit()) {
      v = v * 10 + (s_[i_++] - '0');
      // Checking after each digit keeps v far below the limit of int64_t and makes the cast to
      // int32_t lossless; 1000000 itself is still accepted.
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
        // Only the outermost parentheses may be empty. "()" yields no nodes: a formatted read with
        // it takes one record and cannot fill a target.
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
        // When list returns, the first copy of the group is already in out_, so only r - 1 more
        // are appended. The end index is fixed before copying because push makes out_ grow.
        const std::size_t start = out_.size();
        list(false);
        const std::size_t end = out_.size();
        for (int32_t k = 1; k < r; ++k)
          for (std::size_t j = start; j < end; ++j) push(out_[j]);
        // The last group directly inside the outer parentheses decides, and its start covers all
        // its repeats: (I4,2(F8.2)) gives the nodes I4, F8.2, F8.2 and reversion 1. Without such a
        // group the value stays 0, the start of the layout.
        if (top) reversion_ = start;
        return;
      }
      case 'X':
        // The count is kept in w, so 5X is one node, whereas 3/ becomes three nodes that each
        // advance one record.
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
        // -1 marks a width or digit count that was not given; read_width then chooses the width
        // from the target, and node_text leaves it out.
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

}  // namespace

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

// The index counts targets from zero, while the message counts from one.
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

}  // namespace detail

Format::Format(std::string_view descriptor)
    : text_(descriptor), nodes_(std::make_unique<std::vector<Node>>()) {
  detail::Parser p(text_, *nodes_);
  reversion_ = p.parse();
}

Format::~Format() = default;

// A miss refills the four slots in turn, whatever their recent use; a hit leaves the turn
// unchanged. The returned reference is valid only until its slot is refilled, so it must not be
// kept across later calls with other descriptors.
const Format& LayoutCache::get(std::string_view descriptor) {
  for (const auto& f : slots_)
    if (f && f->descriptor() == descriptor) return *f;
  std::unique_ptr<Format>& slot = slots_[next_++ % 4];
  slot = std::make_unique<Format>(descriptor);
  return *slot;
}

}  // namespace rec
