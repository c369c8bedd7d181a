// Node-site selection: the number of node atoms of a loaded structure, and
// the warnings of node atoms that give no node.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "pdb/pdb.hpp"
#include "pdb/pdb_records.hpp"

namespace pdb {

namespace {

// The name without its blanks on either side.
std::string_view bare(const AtomName& name) {
  std::string_view v(name.data(), name.size());
  const std::size_t first = v.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return v.substr(first, v.find_last_not_of(' ') - first + 1);
}

// Skipped residues (HETATM records, names outside the residue table) that
// hold a node atom: their atoms gave no nodes.  Per residue name, the
// residues holding its most frequent node atom.
void warn_skipped_nodes(std::string_view file, const std::vector<AtomName>& names,
                        const Structure& s) {
  std::vector<std::pair<ResidueName, int64_t>> lost;  // in residue name order
  for (const SkippedAtoms& k : s.skipped) {
    if (std::find(names.begin(), names.end(), k.atom) == names.end()) continue;
    if (lost.empty() || lost.back().first != k.residue) {
      lost.push_back({k.residue, 0});
    }
    lost.back().second = std::max(lost.back().second, k.residues);
  }
  if (lost.empty()) return;
  std::string list;
  for (const auto& [residue, count] : lost) {
    if (!list.empty()) list += ", ";
    list += rec::join({detail::quoted(residue), " ", detail::int_text(count)});
  }
  detail::warn({"Warning! [", file,
                "]: residues skipped with their node atoms, as HETATM records or names outside "
                "the residue table (name, residues): ", list, "."});
}

// Names of the list that match no atom, where an atom of another alignment
// of the same letters exists.
void warn_alignment(std::string_view file, const NodeList& list,
                    const std::vector<int64_t>& matches, const Structure& s) {
  const std::vector<AtomName>& names = list.names;
  std::vector<AtomName> present;
  const AtomName* atoms = s.atom_name.data();
  const int32_t* classes = s.residue_class.data();
  std::string shown;
  for (std::size_t e = 0; e < names.size(); ++e) {
    if (matches[e] > 0 || bare(names[e]).empty()) continue;
    if (present.empty()) {
      for (std::size_t i = 0; i < s.residue_class.size(); ++i)
        if (classes[i] > 0 && std::find(present.begin(), present.end(), atoms[i]) == present.end())
          present.push_back(atoms[i]);
    }
    for (const AtomName& a : present) {
      if (bare(a) != bare(names[e])) continue;
      if (!shown.empty()) shown += ", ";
      shown += rec::join({detail::quoted(names[e]), " (the file has ", detail::quoted(a), ")"});
      break;
    }
  }
  if (shown.empty()) return;
  detail::warn({"Warning! [", list.file, "]: no atom of [", file, "] is named ", shown,
                "; a name stands in columns 1-4 as in columns 13-16 of an ATOM record."});
}

}  // namespace

int32_t sitepdb(const Source& source, const NodeList& list, const LoadOptions& options,
                const Structure& s) {
  const rec::Echo echo = options.echo();
  const std::vector<AtomName>& names = list.names;

  // Every (grid element, list entry) pair of equal names counts once; the
  // order of the visit does not change a count, so the grid is read as laid out.
  int64_t count = 0;
  std::vector<int64_t> matches(names.size(), 0);  // per list entry
  const AtomName* atoms = s.atom_name.data();
  const int32_t* classes = s.residue_class.data();
  const std::size_t n = s.residue_class.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (classes[i] <= 0) continue;
    for (std::size_t e = 0; e < names.size(); ++e) matches[e] += names[e] == atoms[i] ? 1 : 0;
  }
  for (int64_t m : matches) count += m;
  if (count > INT32_MAX) {
    throw Error{Error::Kind::too_many_nodes, source.name(), 0,
                rec::join({"has ", detail::int_text(count), " nodes, too many to number."})};
  }
  const auto node_count = static_cast<int32_t>(count);

  static const std::string blank3(3, ' ');
  echo.list({blank3});
  echo.write("(A,I)", {"The total nodes numbe is : ", node_count});
  warn_skipped_nodes(source.name(), names, s);
  warn_alignment(source.name(), list, matches, s);
  return node_count;
}

}  // namespace pdb
