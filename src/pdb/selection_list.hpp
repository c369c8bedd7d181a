// The selections of a run, "Selection.inp": line 1 a label, then one line per
// structure, its identifier followed by any of
//   chains=A,B   model=N   residues=A:1-300,B:5-90   altloc=B
// and the line "pairing sequence" to pair the two ends of a pathway by
// sequence; the list ends at a line beginning "====".  Read by the programs
// and handed to the structure library with each load (the library reads no
// parameter file itself).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/Identifier.hpp"
#include "pdb/Selection.hpp"

namespace pdb {

inline constexpr const char* kSelectionFile = "Selection.inp";

// The longest identifier a selection line may name.
inline constexpr std::size_t kMaxSelectionIdentifier = 64;

struct SelectionEntry {
  std::string id;  // as written, without blanks
  Selection selection;
  int64_t line = 0;  // its line of the file
};

struct SelectionList {
  std::vector<SelectionEntry> entries;  // in file order
  bool pairing_sequence = false;        // "pairing sequence" stands in the list

  // The entry of the structure `id` (compared without trailing blanks), or
  // null when the list does not name it.
  const SelectionEntry* entry(const names::Identifier& id) const;
  // Its selection, or null.
  const Selection* find(const names::Identifier& id) const {
    const SelectionEntry* e = entry(id);
    return e ? &e->selection : nullptr;
  }
};

// Tells on the error stream of every entry of `list` that names none of
// `ids`, the structures of the run (identifiers match as written, case
// included): such an entry chooses nothing.
void warn_unused_selections(const SelectionList& list, const std::vector<names::Identifier>& ids);

// The selection as its words of the list give it ("chains=A,B model=2"),
// "all" when it chooses nothing.
std::string selection_text(const Selection& selection);

// Reads `name` ("Selection.inp" for the programs); an empty list when the
// file does not exist.  A line the list cannot hold (an unknown word, a value
// out of its form or range, a structure listed twice, no "====" line) is a
// fatal read failure naming the file, the line and the value at fault.
SelectionList read_selection_list(const std::string& name = kSelectionFile);

}  // namespace pdb
