// Node-site selection: the node-atom list "PDB Nodes Atoms.inp" and the
// number of node atoms of a loaded structure.
#include <cstring>

#include "pdb/pdb.hpp"
#include "pdb/pdb_records.hpp"

namespace pdb {

namespace {
constexpr std::size_t kMaxNodeNames = 100;
}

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
  const AtomName* atoms = s.atom_name.data();
  const int32_t* classes = s.residue_class.data();
  const std::size_t n = s.residue_class.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (classes[i] <= 0) continue;
    for (const AtomName& listed : names) count += listed == atoms[i] ? 1 : 0;
  }
  if (count > INT32_MAX) {
    rec::stop_error(rec::join({"Error! [", detail::pdb_file(pdb_id), "] has ",
                               detail::int_text(count), " nodes, too many to number."}));
  }
  const auto node_count = static_cast<int32_t>(count);

  static const std::string blank3(3, ' ');
  echo.list({blank3});
  echo.write("(A,I)", {"The total nodes numbe is : ", node_count});
  return node_count;
}

}  // namespace pdb
