#include "pathway/Pairing.hpp"

#include <gemmi/qcp.hpp>
#include <gemmi/seqalign.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "common/Identifier.hpp"
#include "common/Pair_Names.hpp"
#include "common/records.hpp"
#include "pathway/Common_Range.hpp"
#include "pathway/Common_Residue.hpp"
#include "pdb/selection_list.hpp"

namespace tp {

namespace {

// The models holding a residue atom, in increasing order.
std::vector<int32_t> models_held(const Structure& s) {
  const pdb::Range& r = s.range;
  std::vector<int32_t> models;
  if (s.residue_class.size() == 0) return models;
  for (int32_t m = r.model_low; m <= r.model_high; ++m) {
    bool any = false;
    for (int32_t c = r.chain_low; c <= r.chain_high && !any; ++c)
      for (int32_t res = r.residue_low; res <= r.residue_high && !any; ++res)
        for (int32_t a = r.atom_low; a <= r.atom_high && !any; ++a)
          any = s.residue_class(m, c, res, a) > 0;
    if (any) models.push_back(m);
  }
  return models;
}

// The residues of one chain of one model, in residue number order.
struct ChainSequence {
  int32_t chain = 0;
  std::string name;
  std::vector<int32_t> numbers;
  std::vector<std::string> residues;  // residue names without blanks
};

std::vector<ChainSequence> sequences(const Structure& s, int32_t model) {
  const pdb::Range& r = s.range;
  std::vector<ChainSequence> chains;
  for (int32_t c = r.chain_low; c <= r.chain_high; ++c) {
    ChainSequence seq{c, s.chains.name(c), {}, {}};
    for (int32_t res = r.residue_low; res <= r.residue_high; ++res)
      for (int32_t a = r.atom_low; a <= r.atom_high; ++a) {
        if (s.residue_class(model, c, res, a) <= 0) continue;
        const pdb::ResidueName& n = s.residue_name(model, c, res, a);
        std::string_view name(n.data(), n.size());
        const std::size_t first = name.find_first_not_of(' ');
        seq.numbers.push_back(res);
        seq.residues.emplace_back(first == name.npos ? std::string_view() : rec::trim(name.substr(first)));
        break;
      }
    if (!seq.numbers.empty()) chains.push_back(std::move(seq));
  }
  return chains;
}

gemmi::Position position(const Structure& s, const pdb::NodeSite& at) {
  return gemmi::Position(s.coord_x(at.model, at.chain, at.residue, at.atom),
                         s.coord_y(at.model, at.chain, at.residue, at.atom),
                         s.coord_z(at.model, at.chain, at.residue, at.atom));
}

// The common node of the first structure's node atom at `at`, standing at
// `other` in the second: an atom of the same residue class and name there.
bool pairs_with(const Structure& a, const Structure& b, const pdb::NodeSite& at,
                const pdb::NodeSite& other) {
  if (!b.residue_class.contains(other.model, other.chain, other.residue, other.atom)) return false;
  const int32_t ca = a.residue_class(at.model, at.chain, at.residue, at.atom);
  const int32_t cb = b.residue_class(other.model, other.chain, other.residue, other.atom);
  return ca > 0 && ca == cb &&
         a.atom_name(at.model, at.chain, at.residue, at.atom) ==
             b.atom_name(other.model, other.chain, other.residue, other.atom);
}

bool node_atom(const std::vector<pdb::AtomName>& names, const pdb::AtomName& atom) {
  return std::find(names.begin(), names.end(), atom) != names.end();
}

// Two chains of the ends aligned: the identity over the shorter chain, the
// residue numbers paired, and the common nodes of these residues in the
// models the chains were taken from (the geometry of the chain choice).
struct ChainMatch {
  std::size_t i = 0, j = 0;  // chains of the first and the second end
  double identity = 0.0;
  std::map<int32_t, int32_t> residues;  // first's residue number -> second's
  std::vector<gemmi::Position> pa, pb;   // the common nodes in both ends
  gemmi::Position ca, cb;                // and their centres
};

// Whether two chains can reach kMinChainIdentity: no alignment matches more
// residues of one name than the scarcer chain holds, so the counts of each
// name bound the identity from above.
bool may_pair(const ChainSequence& x, const ChainSequence& y) {
  std::map<std::string, std::pair<int64_t, int64_t>> counts;
  for (const std::string& r : x.residues) ++counts[r].first;
  for (const std::string& r : y.residues) ++counts[r].second;
  int64_t bound = 0;
  for (const auto& [name, c] : counts) bound += std::min(c.first, c.second);
  const std::size_t shorter = std::min(x.residues.size(), y.residues.size());
  return shorter > 0 && 100.0 * static_cast<double>(bound) / static_cast<double>(shorter) >= kMinChainIdentity;
}

ChainMatch align(const ChainSequence& x, const ChainSequence& y, std::size_t i, std::size_t j) {
  ChainMatch m;
  m.i = i;
  m.j = j;
  static const gemmi::AlignmentScoring scoring = gemmi::prepare_blosum62_scoring();
  const gemmi::AlignmentResult result = gemmi::align_string_sequences(x.residues, y.residues, {}, scoring);
  const std::size_t shorter = std::min(x.residues.size(), y.residues.size());
  m.identity = shorter == 0 ? 0.0 : 100.0 * result.match_count / static_cast<double>(shorter);
  std::size_t p = 0, q = 0;  // positions in x and y
  for (const gemmi::AlignmentResult::Item& item : result.cigar) {
    const std::uint32_t len = item.len();
    if (item.op() == 'M') {
      for (std::uint32_t k = 0; k < len && p < x.numbers.size() && q < y.numbers.size(); ++k)
        m.residues.emplace(x.numbers[p++], y.numbers[q++]);
    } else if (item.op() == 'I') {
      p += len;
    } else {
      q += len;
    }
  }
  return m;
}

// The sites of the common nodes of a chain match in the model pair (ma, mb).
void match_sites(const Structure& a, const Structure& b, const std::vector<pdb::AtomName>& names,
                 const ChainSequence& x, const ChainSequence& y, const ChainMatch& m, int32_t ma,
                 int32_t mb, CommonSites& out) {
  const pdb::Range& r = a.range;
  for (const auto& [ra, rb] : m.residues)
    for (int32_t at = r.atom_low; at <= r.atom_high; ++at) {
      const pdb::NodeSite sa{ma, x.chain, ra, at}, sb{mb, y.chain, rb, at};
      if (!node_atom(names, a.atom_name(ma, x.chain, ra, at))) continue;
      if (!pairs_with(a, b, sa, sb)) continue;
      out.first.push_back(sa);
      out.second.push_back(sb);
    }
}

double rmsd_after_fit(const std::vector<gemmi::Position>& pa, const std::vector<gemmi::Position>& pb) {
  // One node fits exactly; two by their distance alone (the closed form, as
  // the iteration of the general fit does not settle on so few points).
  if (pa.size() < 2) return 0.0;
  if (pa.size() == 2) return std::fabs(pa[0].dist(pa[1]) - pb[0].dist(pb[1])) / 2.0;
  return gemmi::calculate_rmsd_of_superposed_positions(pa.data(), pb.data(), pa.size(), nullptr);
}

gemmi::Position centre(const std::vector<gemmi::Position>& p) {
  gemmi::Position c;
  for (const gemmi::Position& v : p) c += v;
  return p.empty() ? c : gemmi::Position(c / static_cast<double>(p.size()));
}

// The chain pairs of the ends: among the chain matches (each of at least
// kMinChainIdentity), one to one.  Chains of equal sequence (the copies of a
// homo-oligomer) are told apart by where they lie: each candidate partner of
// the first pairable chain of the first end superposes the second end on it,
// and the other chains pair with the nearest candidate (by the centre of
// their common nodes) in that frame; the choice that pairs the most chains,
// then with the lowest RMSD after superposition of all their nodes, is kept.
std::vector<const ChainMatch*> choose_chains(const std::vector<ChainMatch>& matches) {
  std::vector<const ChainMatch*> candidates;
  for (const ChainMatch& m : matches)
    if (!m.pa.empty()) candidates.push_back(&m);
  if (candidates.empty()) return {};
  const std::size_t seed_chain = candidates.front()->i;

  auto assign = [&](const gemmi::Transform& t) {
    std::vector<std::pair<double, const ChainMatch*>> by_distance;
    for (const ChainMatch* m : candidates)
      by_distance.emplace_back(m->ca.dist(t.apply(m->cb)), m);
    std::stable_sort(by_distance.begin(), by_distance.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<const ChainMatch*> chosen;
    for (const auto& entry : by_distance) {
      const ChainMatch* m = entry.second;
      const bool free = std::none_of(chosen.begin(), chosen.end(), [&](const ChainMatch* c) {
        return c->i == m->i || c->j == m->j;
      });
      if (free) chosen.push_back(m);
    }
    std::sort(chosen.begin(), chosen.end(), [](const ChainMatch* x, const ChainMatch* y) {
      return x->i != y->i ? x->i < y->i : x->j < y->j;
    });
    return chosen;
  };
  auto fit_of = [](const std::vector<const ChainMatch*>& chosen) {
    std::vector<gemmi::Position> pa, pb;
    for (const ChainMatch* m : chosen) {
      pa.insert(pa.end(), m->pa.begin(), m->pa.end());
      pb.insert(pb.end(), m->pb.begin(), m->pb.end());
    }
    return rmsd_after_fit(pa, pb);
  };

  std::vector<const ChainMatch*> best;
  double best_rmsd = 0.0;
  for (const ChainMatch* seed : candidates) {
    if (seed->i != seed_chain) continue;
    gemmi::Transform t;  // the identity for a seed too small to fit
    if (seed->pa.size() >= 3)
      t = gemmi::superpose_positions(seed->pa.data(), seed->pb.data(), seed->pa.size(), nullptr)
              .transform;
    std::vector<const ChainMatch*> chosen = assign(t);
    const double rmsd = fit_of(chosen);
    if (best.empty() || chosen.size() > best.size() ||
        (chosen.size() == best.size() && rmsd < best_rmsd)) {
      best = std::move(chosen);
      best_rmsd = rmsd;
    }
  }
  return best;
}

// A text right-aligned in `width` columns, or after one blank when longer.
std::string field(std::string_view text, std::size_t width) {
  if (text.size() >= width) return rec::join({" ", text});
  return rec::join({std::string(width - text.size(), ' '), text});
}

void write_pairing(std::string_view first_id, std::string_view second_id,
                   const std::vector<ChainSequence>& xa, const std::vector<ChainSequence>& xb,
                   const std::vector<const ChainMatch*>& chosen) {
  rec::OutFile out(pairing_file(first_id, second_id));
  out.record(rec::join({"Chains of ", first_id, " paired with chains of ", second_id,
                        " by sequence"}));
  //  1-8 chain A8   9-17 chain A9   18-27 identity % F10.2
  //  28-38, 39-49 residues of each chain I11   50-60 residues aligned I11
  static const rec::Format head("(A8,A9,A10,3A11)");
  static const rec::Format row("(2A,F10.2,3I11)");
  out.write(head, {"chain", "chain", "identity", "residues", "residues", "aligned"});
  // The identifiers as the chain names: right-aligned, or after a blank.
  const names::Identifier first_name(first_id), second_name(second_id);
  const std::string_view first = first_name.trimmed(), second = second_name.trimmed();
  out.write("(6A)", {field(first, 8), field(second, 9), field("%", 10), field(first, 11),
                     field(second, 11), field("pairs", 11)});
  for (const ChainMatch* m : chosen)
    out.write(row, {field(xa[m->i].name, 8), field(xb[m->j].name, 9), m->identity,
                    static_cast<int32_t>(xa[m->i].numbers.size()),
                    static_cast<int32_t>(xb[m->j].numbers.size()),
                    static_cast<int32_t>(m->residues.size())});
  //  1-8 chain A8   9-17 residue I9   18-23 name A6
  //  24-32 chain A9   33-41 residue I9   42-47 name A6
  out.record("Residues");
  static const rec::Format residue_head("(A8,A9,A6,A9,A9,A6)");
  static const rec::Format residue_row("(A,I9,A6,A,I9,A6)");
  out.write(residue_head, {"chain", "residue", "name", "chain", "residue", "name"});
  for (const ChainMatch* m : chosen) {
    const ChainSequence& x = xa[m->i];
    const ChainSequence& y = xb[m->j];
    for (const auto& [ra, rb] : m->residues) {
      const std::size_t p = static_cast<std::size_t>(
          std::lower_bound(x.numbers.begin(), x.numbers.end(), ra) - x.numbers.begin());
      const std::size_t q = static_cast<std::size_t>(
          std::lower_bound(y.numbers.begin(), y.numbers.end(), rb) - y.numbers.begin());
      out.write(residue_row, {field(x.name, 8), ra, field(x.residues[p], 6), field(y.name, 9), rb,
                              field(y.residues[q], 6)});
    }
  }
  out.close();
}

CommonSites sequence_pairing(std::string_view first_id, std::string_view second_id,
                             const Structure& a, const Structure& b) {
  rec::OutFile& con = rec::OutFile::console();
  const std::vector<pdb::AtomName> names = common_node_names();
  CommonSites sites;

  // The models paired: the one model of each end, or the models both hold.
  const std::vector<int32_t> ma = models_held(a), mb = models_held(b);
  std::vector<std::pair<int32_t, int32_t>> models;
  if (ma.size() == 1 && mb.size() == 1) {
    models.emplace_back(ma[0], mb[0]);
  } else {
    for (int32_t m : ma)
      if (std::find(mb.begin(), mb.end(), m) != mb.end()) models.emplace_back(m, m);
  }

  std::vector<ChainSequence> xa, xb;
  std::vector<ChainMatch> matches;
  if (!models.empty()) {
    xa = sequences(a, models[0].first);
    xb = sequences(b, models[0].second);
    for (std::size_t i = 0; i < xa.size(); ++i)
      for (std::size_t j = 0; j < xb.size(); ++j) {
        // Only chains that may reach the identity are aligned (a ribosome's
        // RNA and protein chains never are).
        if (!may_pair(xa[i], xb[j])) continue;
        ChainMatch m = align(xa[i], xb[j], i, j);
        if (m.identity < kMinChainIdentity) continue;
        CommonSites in_model;
        match_sites(a, b, names, xa[i], xb[j], m, models[0].first, models[0].second, in_model);
        for (std::size_t k = 0; k < in_model.size(); ++k) {
          m.pa.push_back(position(a, in_model.first[k]));
          m.pb.push_back(position(b, in_model.second[k]));
        }
        m.ca = centre(m.pa);
        m.cb = centre(m.pb);
        matches.push_back(std::move(m));
      }
  }
  const std::vector<const ChainMatch*> chosen = choose_chains(matches);

  // The common nodes in the first structure's node order: model, chain,
  // residue, atom slot.
  for (const auto& [model_a, model_b] : models)
    for (const ChainMatch* m : chosen)
      match_sites(a, b, names, xa[m->i], xb[m->j], *m, model_a, model_b, sites);
  {
    std::vector<std::size_t> order(sites.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    const auto key = [&](std::size_t k) {
      const pdb::NodeSite& s = sites.first[k];
      return std::array<int32_t, 4>{s.model, s.chain, s.residue, s.atom};
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return key(x) < key(y); });
    CommonSites sorted;
    for (std::size_t k : order) {
      sorted.first.push_back(sites.first[k]);
      sorted.second.push_back(sites.second[k]);
    }
    sites = std::move(sorted);
  }

  // The console: every chain pair, the chains left unpaired, the file.
  con.write("(A)", {rec::join({" Chains of ", first_id, " and ", second_id,
                               " paired by sequence (identity over the shorter chain):"})});
  static const rec::Format pair_line("(5A,F7.2,A,I6,A)");
  for (const ChainMatch* m : chosen)
    con.write(pair_line, {"   ", rec::shown(xa[m->i].name), " - ", rec::shown(xb[m->j].name), " :",
                          m->identity, " %,", static_cast<int32_t>(m->residues.size()),
                          " residues aligned"});
  for (int side = 0; side < 2; ++side) {
    const std::vector<ChainSequence>& x = side == 0 ? xa : xb;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const bool paired = std::any_of(chosen.begin(), chosen.end(), [&](const ChainMatch* m) {
        return (side == 0 ? m->i : m->j) == i;
      });
      if (!paired)
        con.write("(A)", {rec::join({"   chain ", rec::shown(x[i].name), " of ",
                                     side == 0 ? first_id : second_id,
                                     " : no chain of the other end at 90 % identity or more"})});
    }
  }
  write_pairing(first_id, second_id, xa, xb, chosen);
  con.write("(A)", {rec::join({"   written ", pairing_file(first_id, second_id)})});
  report_common_count(static_cast<int32_t>(sites.size()));
  return sites;
}

// The chain of the second end that pairs with each chain of the first by
// site: the one of the same name and segment identifier, the k-th copy of
// them (in chain index order) with the k-th.  The indices of the chain table
// depend on the order in which chains of several characters come in a file;
// their names do not.  One-character chains have the same index in both ends
// (A is 1), so the ends of PDB files pair as their indices always did.
std::map<int32_t, int32_t> chain_partners(const Structure& a, const Structure& b) {
  using Key = std::pair<std::string, std::string>;
  auto copies = [](const Structure& s) {
    std::map<Key, std::vector<int32_t>> by_name;
    for (int64_t c = s.range.chain_low; c <= s.range.chain_high; ++c) {
      const auto index = static_cast<int32_t>(c);
      if (s.chains.holds(index))
        by_name[{s.chains.name(index), s.chains.segid(index)}].push_back(index);
    }
    return by_name;
  };
  const std::map<Key, std::vector<int32_t>> in_a = copies(a), in_b = copies(b);
  std::map<int32_t, int32_t> partner;
  for (const auto& [key, chains] : in_a) {
    const auto it = in_b.find(key);
    if (it == in_b.end()) continue;
    for (std::size_t k = 0; k < chains.size() && k < it->second.size(); ++k)
      partner[chains[k]] = it->second[k];
  }
  return partner;
}

// The site rule: the atoms at the same chain (by name, chain_partners),
// residue number and atom slot in residues of the same name, in the model
// pairs `models`, in the first end's node order.  For two models of
// different numbers (`one_model_each`, a selection of one model of an
// ensemble) their atom names must be the same too, once; for the models of
// the same numbers each node name the first end's atom has counts.
CommonSites site_pairing(const Structure& a, const Structure& b, const RangeBlock& common_range,
                         const std::vector<std::pair<int32_t, int32_t>>& models,
                         bool one_model_each) {
  const std::vector<pdb::AtomName> names = common_node_names();
  const std::map<int32_t, int32_t> partner = chain_partners(a, b);
  CommonSites sites;
  for (const auto& [model_a, model_b] : models)
    for (const auto& [c, cb] : partner)
      for (int64_t r64 = common_range[2]; r64 <= common_range[6]; ++r64)
        for (int64_t a64 = common_range[3]; a64 <= common_range[7]; ++a64) {
          const auto r = static_cast<int32_t>(r64), at = static_cast<int32_t>(a64);
          const pdb::NodeSite sa{model_a, c, r, at}, sb{model_b, cb, r, at};
          if (!a.residue_class.contains(model_a, c, r, at) ||
              !b.residue_class.contains(model_b, cb, r, at))
            continue;
          const int32_t ca = a.residue_class(model_a, c, r, at);
          if (ca <= 0 || ca != b.residue_class(model_b, cb, r, at)) continue;
          if (a.residue_name(model_a, c, r, at) != b.residue_name(model_b, cb, r, at)) continue;
          const pdb::AtomName& atom = a.atom_name(model_a, c, r, at);
          if (one_model_each) {
            if (!pairs_with(a, b, sa, sb) || !node_atom(names, atom)) continue;
            sites.first.push_back(sa);
            sites.second.push_back(sb);
            continue;
          }
          for (const pdb::AtomName& name : names)
            if (atom == name) {
              sites.first.push_back(sa);
              sites.second.push_back(sb);
            }
        }
  return sites;
}

// One figure of a message: `v` in Fw.d without its leading blanks.
std::string figure(double v, int32_t d) {
  const std::string t = rec::format(rec::layout(rec::join({"(F24.", rec::int_text(d), ")"})), {v});
  return std::string(t.substr(t.find_first_not_of(' ')));
}

void warn_poor_pairing(std::string_view first_id, std::string_view second_id, const Structure& a,
                       const Structure& b, const CommonSites& sites, PairingRule rule) {
  const int32_t smaller = std::min(a.node_count(), b.node_count());
  const double share = smaller > 0 ? static_cast<double>(sites.size()) / smaller : 0.0;
  const double rmsd = superposed_rmsd(sites, a, b);
  if (share >= kPoorShare && !(rmsd > kPoorRmsd)) return;
  rec::OutFile::error().record(rec::join(
      {"Warning! [", names::Identifier(first_id).file(".pdb"), "] and [",
       names::Identifier(second_id).file(".pdb"), "] pair poorly: ",
       rec::int_text(static_cast<int64_t>(sites.size())), " common nodes, ",
       figure(100.0 * share, 1), " % of the ", rec::int_text(smaller),
       " nodes of the smaller end, and an RMSD of ", figure(rmsd, 3),
       " after a least-squares superposition of the common nodes (under 90 % or over 5 Angstrom ",
       "is a poor pairing, unless the two conformations differ that much); ",
       rule == PairingRule::site
           ? rec::join({"check that the chains and residue numbers of the two files correspond, "
                        "or pair the ends by sequence with a line \"pairing sequence\" in [",
                        pdb::kSelectionFile, "]."})
           : rec::join({"check the chains paired in ", pairing_file(first_id, second_id),
                        " and the selections of [", pdb::kSelectionFile, "]."})}));
}

}  // namespace

std::string pairing_file(std::string_view first_id, std::string_view second_id) {
  return names::pair_file(first_id, second_id, "_Pairing.dat");
}

double superposed_rmsd(const CommonSites& sites, const Structure& a, const Structure& b) {
  std::vector<gemmi::Position> pa, pb;
  for (std::size_t k = 0; k < sites.size(); ++k) {
    pa.push_back(position(a, sites.first[k]));
    pb.push_back(position(b, sites.second[k]));
  }
  return rmsd_after_fit(pa, pb);
}

CommonSites pair_ends(std::string_view first_id, std::string_view second_id, const Structure& a,
                      const Structure& b, PairingRule rule) {
  CommonSites sites;
  if (rule == PairingRule::sequence) {
    sites = sequence_pairing(first_id, second_id, a, b);
  } else {
    rec::remove_output(pairing_file(first_id, second_id));
    const RangeBlock range_a = range_block(a.range), range_b = range_block(b.range);
    RangeBlock common_range{};
    int32_t common_capacity = 0;
    commonrange(range_a, range_b, common_range, a.node_count(), b.node_count(), common_capacity);
    const std::vector<int32_t> ma = models_held(a), mb = models_held(b);
    std::vector<std::pair<int32_t, int32_t>> models;
    // Two ends of one model each, numbered differently (a selection of one
    // model of an ensemble): those two models pair.
    const bool one_model_each = ma.size() == 1 && mb.size() == 1 && ma[0] != mb[0];
    if (one_model_each) {
      models.emplace_back(ma[0], mb[0]);
    } else {
      for (int64_t m = common_range[0]; m <= common_range[4]; ++m)
        models.emplace_back(static_cast<int32_t>(m), static_cast<int32_t>(m));
    }
    sites = site_pairing(a, b, common_range, models, one_model_each);
    if (one_model_each)
      rec::OutFile::console().write(
          "(A)", {rec::join({" Models paired : MODEL ", rec::int_text(ma[0]), " of ", first_id,
                             " with MODEL ", rec::int_text(mb[0]), " of ", second_id})});
    report_common_count(static_cast<int32_t>(sites.size()));
  }
  if (!sites.empty()) warn_poor_pairing(first_id, second_id, a, b, sites, rule);
  return sites;
}

}  // namespace tp
