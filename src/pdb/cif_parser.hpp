// The one loop of an mmCIF text the structure library reads, parsed by
// gemmi's CIF parser.  The parser's headers do not compile as C++20 with
// every compiler, so this unit is built as C++17 and this header holds
// nothing newer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pdb::cif_parser {

// The columns of one loop, row by row.
struct Loop {
  std::size_t columns = 0, rows = 0;
  std::vector<bool> present;        // per column: the loop has it
  std::vector<std::string> values;  // rows x columns, unquoted; "" where absent or null
  std::vector<bool> null;           // rows x columns: '?' or '.', or absent
  const std::string& value(std::size_t row, std::size_t column) const {
    return values[row * columns + column];
  }
  bool has(std::size_t row, std::size_t column) const { return !null[row * columns + column]; }
};

enum class Found { loop, no_block, no_loop };

// The columns `tags` (the first one required, the others optional) of the
// loop whose tags begin with `prefix` ("_atom_site.") in the first data block
// of the mmCIF `text` of the file `name`.  A text the parser refuses throws
// std::runtime_error with the parser's message (naming the file and line).
Found read_loop(std::string_view text, const std::string& name, const std::string& prefix,
                const std::vector<std::string>& tags, Loop& out);

}  // namespace pdb::cif_parser
