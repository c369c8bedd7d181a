// Chain and sheet identifiers: chain identifier <-> chain index, sheet
// identifier -> sheet number.
#include <algorithm>

#include "pdb/pdb.hpp"

namespace pdb {

// "A".."Z" -> 1..26, "0".."9" -> 27..36, blank -> 1 (as "A"), anything else 0.
int32_t chainindex(char chain_identifier) {
  const unsigned char c = static_cast<unsigned char>(chain_identifier);
  if (c >= 'A' && c <= 'Z') return static_cast<int32_t>(c) - 64;
  if (c >= '0' && c <= '9') return static_cast<int32_t>(c) - 21;
  if (c == ' ') return 1;
  return 0;
}

// Reverse of chainindex for the writers; a blank chain comes back as "A".
void chainname(char& chain_identifier_out, int32_t chain_index) {
  if (chain_index >= 1 && chain_index <= 26) {
    chain_identifier_out = static_cast<char>(chain_index + 64);
  } else if (chain_index >= 27 && chain_index <= 36) {
    chain_identifier_out = static_cast<char>(chain_index + 21);
  } else {
    chain_identifier_out = '?';
  }
}

// Walks the table from entry 1: a known identifier gives its entry, a new one
// takes the first empty ("***") entry; past `max_sheet` entries, 0.
int32_t sheetindex(std::string_view sheet_id, int32_t max_sheet,
                   std::vector<std::string>& sheet_names) {
  for (int32_t i = 1;; ++i) {
    if (i > max_sheet) return 0;
    const std::size_t at = static_cast<std::size_t>(i) - 1;
    // Entries the table has not grown to yet are empty.
    if (at >= sheet_names.size()) sheet_names.resize(at + 1, "***");
    std::string& entry = sheet_names[at];
    if (rec::same(entry, sheet_id)) return i;
    if (rec::same(entry, "***")) {
      entry.assign(3, ' ');
      entry.replace(0, std::min<std::size_t>(sheet_id.size(), 3), sheet_id.substr(0, 3));
      return i;
    }
  }
}

bool file_safe_identifier(std::string_view pdb_id) {
  if (rec::trim(pdb_id).size() > names::Identifier::kMaxLength) return false;
  for (char c : rec::trim(pdb_id)) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace pdb
