// Node-site selection: the node-atom list "PDB Nodes Atoms.inp" and the
// number of node atoms of a loaded structure.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "pdb/pdb.hpp"
#include "pdb/pdb_records.hpp"

namespace pdb {

namespace {
constexpr std::size_t kMaxNodeNames = 100;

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
void warn_skipped_nodes(std::string_view pdb_id, const std::vector<AtomName>& names,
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
  detail::warn({"Warning! [", detail::pdb_file(pdb_id),
                "]: residues skipped with their node atoms, as HETATM records or names outside "
                "the residue table (name, residues): ", list, "."});
}

// Names of the list that match no atom, where an atom of another alignment
// of the same letters exists.
void warn_alignment(std::string_view pdb_id, const std::vector<AtomName>& names,
                    const std::vector<int64_t>& matches, const Structure& s) {
  std::vector<AtomName> present;
  const AtomName* atoms = s.atom_name.data();
  const int32_t* classes = s.residue_class.data();
  std::string list;
  for (std::size_t e = 0; e < names.size(); ++e) {
    if (matches[e] > 0 || bare(names[e]).empty()) continue;
    if (present.empty()) {
      for (std::size_t i = 0; i < s.residue_class.size(); ++i)
        if (classes[i] > 0 && std::find(present.begin(), present.end(), atoms[i]) == present.end())
          present.push_back(atoms[i]);
    }
    for (const AtomName& a : present) {
      if (bare(a) != bare(names[e])) continue;
      if (!list.empty()) list += ", ";
      list += rec::join({detail::quoted(names[e]), " (the file has ", detail::quoted(a), ")"});
      break;
    }
  }
  if (list.empty()) return;
  detail::warn({"Warning! [", std::string_view(kNodeListFile), "]: no atom of [",
                detail::pdb_file(pdb_id), "] is named ", list,
                "; a name stands in columns 1-4 as in columns 13-16 of an ATOM record."});
}

}  // namespace

bool read_node_atom_names(std::vector<AtomName>& names) {
  names.clear();
  if (!rec::exists(kNodeListFile)) return false;
  static const rec::Format a4("(A4)");
  rec::InFile in(kNodeListFile);
  AtomName name;
  for (;;) {
    // End of file before the "====" line is the fatal end-of-file failure.
    in.read(a4, {name});
    if (std::memcmp(name.data(), "====", 4) == 0) break;
    if (names.size() == kMaxNodeNames) {
      in.fail("reading the node atom names", "more than 100 names ahead of the \"====\" line");
    }
    names.push_back(name);
  }
  in.close();
  return true;
}

int32_t sitepdb(std::string_view pdb_id, const LoadOptions& options, const Structure& s) {
  const rec::Echo echo = options.echo();
  std::vector<AtomName> names;
  if (!read_node_atom_names(names)) {
    echo.list(
        {rec::pad(pdb_id, 4), "  Error! Can not find the [PDB Nodes Atoms.inp] file."});
    rec::stop_error();
  }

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
    rec::stop_error(rec::join({"Error! [", detail::pdb_file(pdb_id), "] has ",
                               detail::int_text(count), " nodes, too many to number."}));
  }
  const auto node_count = static_cast<int32_t>(count);

  static const std::string blank3(3, ' ');
  echo.list({blank3});
  echo.write("(A,I)", {"The total nodes numbe is : ", node_count});
  warn_skipped_nodes(pdb_id, names, s);
  warn_alignment(pdb_id, names, matches, s);
  return node_count;
}

}  // namespace pdb
