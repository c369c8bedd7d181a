// The mmCIF document writer of the structure library, laid out by gemmi's
// CIF document writer (built as C++17: see cif_writer.hpp).
#include "pdb/cif_writer.hpp"

#include <sstream>
#include <utility>

#include <gemmi/cif.hpp>
#include <gemmi/to_cif.hpp>

namespace pdb::cif_writer {

// With a block name this appends a complete data block, the pairs ahead of the loop; with an empty
// one it appends only rows, continuing a loop whose head is already in `out`. `values` runs row by
// row and is consumed.
void append_loop(std::string& out, const std::string& block,
                 const std::vector<std::pair<std::string, std::string>>& pairs,
                 const std::vector<std::string>& tags, std::vector<std::string>&& values) {
  // A named block is still written when it has no rows.
  if (values.empty() && block.empty()) return;
  gemmi::cif::Loop loop;
  loop.tags = tags;
  loop.values = std::move(values);
  std::ostringstream text;
  if (!block.empty()) {
    gemmi::cif::Block b(block);
    for (const auto& [name, value] : pairs) b.set_pair(name, value);
    b.items.emplace_back(gemmi::cif::LoopArg{});
    b.items.back().loop = std::move(loop);
    gemmi::cif::write_cif_block_to_stream(text, b, gemmi::cif::Style::Simple);
    out += text.str();
    return;
  }
  // The rows alone: the loop as gemmi writes it, less its head ("loop_" and
  // a line per tag).
  gemmi::cif::write_out_loop(text, loop, gemmi::cif::Style::Simple);
  const std::string s = text.str();
  // "loop_" is 5 characters and each tag adds a newline and itself: for "_a.x" and "_a.y" head is
  // 15, and the newline after the last tag puts the rows at 16.
  std::size_t head = 5;
  for (const std::string& tag : tags) head += 1 + tag.size();
  if (s.size() > head + 1) out.append(s, head + 1, std::string::npos);
}

// Every tag must be present. On a false return `out` is untouched; text gemmi cannot parse throws
// instead.
bool replace_loop_values(const std::string& text, const std::string& name,
                         const std::string& prefix, const std::vector<std::string>& tags,
                         const std::vector<std::string>& values, std::string& out) {
  gemmi::cif::Document doc = gemmi::cif::read_memory(text.data(), text.size(), name.c_str());
  if (doc.blocks.empty()) return false;
  gemmi::cif::Table table = doc.blocks[0].find(prefix, tags);
  if (!table.ok() || values.size() != table.length() * tags.size()) return false;
  for (std::size_t r = 0; r < table.length(); ++r) {
    gemmi::cif::Table::Row row = table[static_cast<int>(r)];
    // Cells take the strings as raw CIF, so quoting must already be done; with 3 tags, row 2,
    // column 1 is values[7].
    for (std::size_t c = 0; c < tags.size(); ++c) row[c] = values[r * tags.size() + c];
  }
  std::ostringstream written;
  gemmi::cif::write_cif_to_stream(written, doc, gemmi::cif::Style::Pdbx);
  out = written.str();
  return true;
}

}  // namespace pdb::cif_writer
