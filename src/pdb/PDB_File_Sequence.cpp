// Residue sequence listing: running node numbers in sequence order, the node
// table, the node_number grid and the "_Sequence.dat" listing.
#include <algorithm>

#include "pdb/pdb.hpp"
#include "pdb/pdb_records.hpp"

namespace pdb {

int64_t model_count(const NodeTable& sites, int32_t& low, int32_t& high) {
  std::vector<int32_t> models;
  for (const NodeSite& site : sites)
    if (std::find(models.begin(), models.end(), site.model) == models.end())
      models.push_back(site.model);
  if (models.empty()) return 0;
  low = *std::min_element(models.begin(), models.end());
  high = *std::max_element(models.begin(), models.end());
  return static_cast<int64_t>(models.size());
}

void sequpdb(const Source& source, const NodeList& list, const LoadOptions& options,
             int32_t node_count, Structure& s) {
  const Range& range = s.range;
  Grid<int32_t>& node_number = s.node_number;
  node_number.create(source.name(), range);
  const std::vector<AtomName>& names = list.names;

  // Nodes are numbered visiting model (outermost), chain, residue, atom slot
  // (innermost), and within one element in list order.  The grid is laid out
  // model fastest, so the matches are collected in storage order and then
  // sorted into visiting order.
  const auto extent = [](int32_t lo, int32_t hi) {
    return hi < lo ? int64_t{0} : int64_t{hi} - lo + 1;
  };
  const int64_t nm = extent(range.model_low, range.model_high);
  const int64_t nc = extent(range.chain_low, range.chain_high);
  const int64_t nr = extent(range.residue_low, range.residue_high);
  const int64_t na = extent(range.atom_low, range.atom_high);
  // The offsets from the lows of the element at storage index
  // ((a * nr + r) * nc + c) * nm + m.
  const auto offsets = [&](int64_t at) {
    return NodeSite{static_cast<int32_t>(at % nm), static_cast<int32_t>(at / nm % nc),
                    static_cast<int32_t>(at / (nm * nc) % nr),
                    static_cast<int32_t>(at / (nm * nc * nr))};
  };

  struct Match {
    int64_t order;  // position in visiting order
    int64_t at;     // storage index
    int32_t entry;  // list entry
  };
  std::vector<Match> matches;
  const AtomName* atoms = s.atom_name.data();
  const int32_t* classes = s.residue_class.data();
  const int64_t size = static_cast<int64_t>(s.residue_class.size());
  for (int64_t at = 0; at < size; ++at) {
    if (classes[at] <= 0) continue;
    for (std::size_t e = 0; e < names.size(); ++e) {
      if (names[e] != atoms[at]) continue;
      const NodeSite o = offsets(at);
      const int64_t order = ((o.model * nc + o.chain) * nr + o.residue) * na + o.atom;
      matches.push_back({order, at, static_cast<int32_t>(e)});
    }
  }
  std::sort(matches.begin(), matches.end(), [](const Match& x, const Match& y) {
    return x.order != y.order ? x.order < y.order : x.entry < y.entry;
  });

  if (static_cast<int64_t>(matches.size()) != node_count) {
    throw Error{Error::Kind::node_count_changed, source.name(), 0,
                rec::join({"[", list.file, "] gives ",
                           detail::int_text(static_cast<int64_t>(matches.size())), " nodes of [",
                           source.name(), "], but ", detail::int_text(node_count),
                           " were counted before."})};
  }

  const bool listing = options.sequence_file == SequenceFile::write;
  rec::OutFile out;
  if (listing) {
    out.open(source.id().file("_Sequence.dat"));
    out.write("(A)", {"     Sequence#   Model#   Chain#  Residue#   Atom#  "});
  }
  // (I12,4(4x,I5)):  1-12 node, 17-21 model, 26-30 chain index,
  //                  35-39 residue, 44-48 atom slot
  static const rec::Format row("(I12,4(4x,I5))");
  NodeTable& node_table = s.node_table;
  node_table.assign(matches.size(), NodeSite{});
  int32_t* numbers = node_number.data();
  int32_t k = 0;
  for (const Match& mt : matches) {
    ++k;
    const int64_t at = mt.at;
    const NodeSite o = offsets(at);
    NodeSite& site = node_table[static_cast<std::size_t>(k) - 1];
    site = {range.model_low + o.model, range.chain_low + o.chain, range.residue_low + o.residue,
            range.atom_low + o.atom};
    numbers[at] = k;
    if (listing) {
      out.write(row, {k, site.model, site.chain, site.residue, site.atom});
    }
  }
  if (listing) out.close();
}

}  // namespace pdb
