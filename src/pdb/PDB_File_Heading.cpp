// Header record capture: HEADER/TITLE, REMARK 350 and HELIX/SHEET/TURN
// records ahead of the first atom, verbatim, for the structure writers.
#include "pdb/pdb.hpp"
#include "pdb/pdb_records.hpp"

namespace pdb {
namespace {

// Record group of a header line (record name columns 1-6, remark number
// columns 8-10); only groups 1, 2 and 5 are captured, so the groups 3, 4, 6
// and 7 (DBREF.., HET.., SSBOND.., SITE..) need not be told apart from "none".
int32_t captured_group(std::string_view name, std::string_view remark) {
  if (rec::same(name, "HEADER") || rec::same(name, "TITLE")) return 1;
  if (rec::same(name, "REMARK") && rec::same(remark, "350")) return 2;
  if (rec::same(name, "HELIX") || rec::same(name, "SHEET") || rec::same(name, "TURN")) return 5;
  return 0;
}

std::string_view group_title(int32_t group) {
  switch (group) {
    case 1:
      return "HEADER and TITLE";
    case 2:
      return "REMARK 350";
    default:
      return "HELIX, SHEET and TURN";
  }
}

}  // namespace

void headpdb(const StructureText& text, const LoadOptions& options, Structure& s) {
  HeaderLines& header_lines = s.header_lines;
  HeaderCounts& header_counts = s.header_counts;
  header_counts.fill(0);
  std::array<int64_t, kHeaderGroups + 1> dropped{};

  const std::string& file = text.name();
  detail::Records in(text);
  std::string_view line;
  // An mmCIF text has no header records to copy.
  while (!text.cif() && in.next(line)) {
    const std::string_view name = rec::columns(line, 1, 6);    // 1-6  A6
    const std::string_view remark = rec::columns(line, 8, 3);  // 8-10 A3
    if (detail::ends_header(name)) break;
    const int32_t group = captured_group(name, remark);
    if (group == 0) continue;
    int32_t& count = header_counts[static_cast<std::size_t>(group)];
    if (count >= kHeaderCapacity) {
      ++dropped[static_cast<std::size_t>(group)];
      continue;
    }
    ++count;
    // (A80): the line blank-padded or cut to 80 columns.
    std::vector<std::string>& lines = header_lines[static_cast<std::size_t>(group)];
    const std::size_t at = static_cast<std::size_t>(count) - 1;
    if (at < lines.size()) {
      lines[at] = rec::pad(line, 80);
    } else {
      lines.push_back(rec::pad(line, 80));  // counters grow one by one: at == size
    }
  }

  for (int32_t g = 1; g <= kHeaderGroups; ++g) {
    const int64_t n = dropped[static_cast<std::size_t>(g)];
    if (n == 0) continue;
    options.echo().write(
        "(A)",
        {rec::join({"Warning! [", file, "] holds ", detail::int_text(n + kHeaderCapacity), " ",
                    group_title(g), " records ahead of the first atom; only the first ",
                    detail::int_text(kHeaderCapacity), " are kept."})});
  }
}

}  // namespace pdb
