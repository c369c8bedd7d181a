// Internals of the record library shared by its source files: the parsed form
// of a layout, the texts of its messages, and the record sources of reads.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/records.hpp"

namespace rec {

// One edit item of a parsed descriptor.  Repeat counts and groups are expanded
// when the descriptor is parsed, so a write or read walks a flat list.
struct Format::Node {
  enum Op : std::uint8_t { A, I, F, E, L, X, Slash };
  Op op;
  int32_t w;  // width; -1: taken from the item (A: its length; I, F, E, L: kind)
  int32_t d;  // decimals (F) or significant digits (E); -1 with w = -1
};

namespace detail {

using Node = Format::Node;

// The parsed form of a layout: its edit items, and where a record after the
// first starts again when the items run out.
struct FormatAccess {
  static const std::vector<Node>& nodes(const Format& f) { return *f.nodes_; }
  static std::size_t reversion_point(const Format& f) { return f.reversion_; }
};

// Message texts.
void append_int(std::string& out, int64_t v);
// A value as it stands in a diagnostic: quoted, cut when long (rec::quoted).
using rec::quoted;
// The reason of a failed system call, for a diagnostic.
std::string reason(int err);
// "Fatal: NAME: write failed: WHY", the name shown escaped.
std::string write_failed_text(std::string_view name, std::string_view why);
// The text of an edit item.
std::string node_text(const Node& n);

// Programming errors of a write or a read: an item the edit item cannot take,
// items left over when the layout has no data item.
[[noreturn]] void mismatch(const Format& f, const Node& n, std::size_t index, const char* kind);
[[noreturn]] void no_data_items(const Format& f);

// A line on the error stream at once (the caller flushes the console first,
// so that what it holds comes before); never throws: a write that fails is
// lost.
void error_line(std::string_view text) noexcept;

// Where a read takes its records from: next(line) gives the next record, or
// false at the end.
class RecordSource {
 public:
  template <class Next>
    requires(!std::is_same_v<Next, RecordSource>)
  explicit RecordSource(Next& next)
      : self_(&next), fn_([](void* s, std::string_view& l) { return (*static_cast<Next*>(s))(l); }) {}
  bool operator()(std::string_view& line) const { return fn_(self_, line); }

 private:
  void* self_;
  bool (*fn_)(void*, std::string_view&);
};

// A formatted read; on a conversion error `detail` says what is wrong.
Status formatted_read(RecordSource next, const Format& f, std::initializer_list<Target> targets,
                      std::string& detail);
// A free-form read; on a conversion error `detail` says what is wrong and
// `failed` is the kind of the target.
Status list_read(RecordSource next, std::initializer_list<Target> targets, std::string& detail,
                 Target::Kind& failed);

}  // namespace detail
}  // namespace rec
