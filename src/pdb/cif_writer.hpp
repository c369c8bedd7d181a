// The layout of an mmCIF document the structure library writes, by gemmi's
// CIF document writer.  Like cif_parser.hpp, its unit is built as C++17 (the
// headers of gemmi 0.5 do not compile as C++20 with every compiler) and this
// header holds nothing newer.  The values arrive as text: the record library
// has turned every number into its characters, and the writer only lays out
// the document.
#pragma once

#include <string>
#include <vector>

namespace pdb::cif_writer {

// Appends to `out` rows of the loop of `tags` (full names, "_atom_site.id"),
// `values` holding the rows one after the other, each value as it stands in
// the file (quoted where it must be).  With a block name, the document
// begins first: "data_" + block, each pair of `pairs` (name, value), then the
// loop's head; without one (an empty name) only the rows, which continue the
// loop of an earlier call.
void append_loop(std::string& out, const std::string& block,
                 const std::vector<std::pair<std::string, std::string>>& pairs,
                 const std::vector<std::string>& tags, std::vector<std::string>&& values);

// The mmCIF `text` of the file `name`, written anew as `out` by gemmi's
// document writer with the columns `tags` (the loop's tags without `prefix`,
// "_atom_site.") of the loop of the first data block replaced by `values`
// (rows x tags, row by row, each value as it stands in the file).  Throws
// what the parser throws for a text it refuses; false when the block has no
// loop of those columns or `values` does not fill them.
bool replace_loop_values(const std::string& text, const std::string& name,
                         const std::string& prefix, const std::vector<std::string>& tags,
                         const std::vector<std::string>& values, std::string& out);

}  // namespace pdb::cif_writer
