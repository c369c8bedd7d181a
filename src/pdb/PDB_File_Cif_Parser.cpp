// The one loop of an mmCIF text the structure library reads, parsed by
// gemmi's CIF parser (built as C++17: see cif_parser.hpp).
#include "pdb/cif_parser.hpp"

#include <gemmi/cif.hpp>

namespace pdb::cif_parser {

Found read_loop(std::string_view text, const std::string& name, const std::string& prefix,
                const std::vector<std::string>& tags, Loop& out) {
  gemmi::cif::Document doc = gemmi::cif::read_memory(text.data(), text.size(), name.c_str());
  if (doc.blocks.empty()) return Found::no_block;
  // The first tag is required, the others optional ("?" before the name).
  std::vector<std::string> wanted;
  for (std::size_t c = 0; c < tags.size(); ++c) wanted.push_back(c == 0 ? tags[c] : "?" + tags[c]);
  gemmi::cif::Table table = doc.blocks[0].find(prefix, wanted);
  if (!table.ok()) return Found::no_loop;
  out.columns = tags.size();
  out.rows = table.length();
  out.present.assign(out.columns, false);
  for (std::size_t c = 0; c < out.columns; ++c) out.present[c] = table.has_column(static_cast<int>(c));
  out.values.assign(out.rows * out.columns, std::string());
  out.null.assign(out.rows * out.columns, true);
  for (std::size_t r = 0; r < out.rows; ++r) {
    gemmi::cif::Table::Row row = table[static_cast<int>(r)];
    for (std::size_t c = 0; c < out.columns; ++c) {
      if (!out.present[c]) continue;
      const std::string& v = row[c];
      if (gemmi::cif::is_null(v)) continue;
      out.null[r * out.columns + c] = false;
      out.values[r * out.columns + c] = gemmi::cif::as_string(v);
    }
  }
  return Found::loop;
}

}  // namespace pdb::cif_parser
