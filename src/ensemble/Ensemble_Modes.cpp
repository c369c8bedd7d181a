/*
 * Finds the principal components of an ensemble made of the models of one or more structures. The
 * run reads the list of identifiers, loads the structures in turn and lets SharedNodes gather the
 * nodes that all members have, with their coordinates. These are superposed onto their mean, and
 * the components and projections come from the result; on request the components are also compared
 * with the normal modes of the first member. SharedNodes carries the state of the loading phase:
 * its candidates are fixed by the first member, and each later one can only strike some out. The
 * tables and the plot are written after all calculations have succeeded.
 */
#include "ensemble/Ensemble_Modes.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "common/Echo.hpp"
#include "common/records.hpp"
#include "ensemble/Program_Usage.hpp"
#include "modes/ANM_Modes.hpp"
#include "modes/Mode_Parameters.hpp"
#include "modes/Node_Table.hpp"
#include "network/Parameters.hpp"
#include "pathway/Common_Range.hpp"
#include "pathway/Common_Residue.hpp"
#include "pathway/Transition_Pathway.hpp"
#include "pdb/node_list.hpp"

namespace ens {

namespace {

using rec::int_text;

// How ensemble_modes loads its structures: pathway's slots and hydrogen slot
// (so that its common nodes are pathway's), no sequence listing, no header
// records; the console lines of the load copied into the log.
constexpr pdb::LoadOptions kEnsembleLoad{1, pdb::HydrogenSlot::own, pdb::SequenceFile::none,
                                         pdb::Headers::skip, nullptr};

// A console error line, then the error stop.
[[noreturn]] void refuse(std::initializer_list<std::string_view> pieces) {
  rec::stop_with_console_line(pieces);
}

// Order by chain, then residue, then atom. The model takes no part, so sites compare by their
// place in the structure alone.
bool walk_order(const pdb::NodeSite& a, const pdb::NodeSite& b) {
  return std::tie(a.chain, a.residue, a.atom) < std::tie(b.chain, b.residue, b.atom);
}

bool same_site(const pdb::NodeSite& a, const pdb::NodeSite& b) {
  return a.chain == b.chain && a.residue == b.residue && a.atom == b.atom;
}

// The refusal of an ensemble beyond the bounds, with its members (so far)
// and its nodes (common so far).
[[noreturn]] void too_large(std::size_t members, std::size_t nodes) {
  refuse({"Error! The ensemble of ", int_text(static_cast<int64_t>(members)), " members of ",
          int_text(static_cast<int64_t>(nodes)), " common nodes is too large: at most ",
          int_text(kMaxValues), " coordinates in all, and members or coordinates at most ",
          int_text(kMaxDense), "."});
}

// The x, y and z values of a coordinate set apart.
void split(const Coordinates& c, std::vector<double>& x, std::vector<double>& y,
           std::vector<double>& z) {
  // The set holds n values of x, then n of y, then n of z: 300 values split at 100 and 200.
  const auto n = static_cast<std::ptrdiff_t>(c.size() / 3);
  x.assign(c.begin(), c.begin() + n);
  y.assign(c.begin() + n, c.begin() + 2 * n);
  z.assign(c.begin() + 2 * n, c.end());
}

// The outputs of a run for the first identifier.
struct Outputs {
  std::string components, nodes, projections, plot, overlaps, log;
  explicit Outputs(const names::Identifier& id)
      : components(id.file("_PCA.dat")),
        nodes(id.file("_PCA_Nodes.dat")),
        projections(id.file("_PCA_Projection.dat")),
        plot(id.file("_PCA_Projection.svg")),
        overlaps(id.file("_PCA_ANM_Overlap.dat")),
        log(id.file("_PCA.log")) {}
};

}  // namespace

// The expected order is a label, the identifiers one to a line, a line starting with ====, a
// second label, and the number of components. Too few or too many identifiers, a repeated one, or
// a component count out of range ends the run here, before any structure is loaded.
Input read_input() {
  cli::note_if_missing(usage(), kInputFile);
  rec::InFile in(kInputFile);
  Input input;
  std::string record;
  in.read("(A)", {rec::Target(record, 120)});  // the label
  std::set<std::string> seen;
  for (;;) {
    in.read("(A)", {rec::Target(record, 80)});
    if (record.compare(0, 4, "====") == 0) break;
    const names::Identifier id(record);
    tp::check_identifier(in, id.padded());
    if (!seen.insert(id.padded()).second)
      refuse({"Error! The structure identifier [", rec::shown(id.trimmed()), "] on line ",
              int_text(in.record_number()), " of [", kInputFile,
              "] stands on an earlier line too: its models would count twice."});
    input.ids.push_back(id);
    // Tested after the identifier is added, so a list of exactly kMaxIdentifiers passes and the
    // next one is refused.
    if (input.ids.size() > kMaxIdentifiers)
      refuse({"Error! [", kInputFile, "] lists more than ", int_text(kMaxIdentifiers),
              " structure identifiers."});
  }
  if (input.ids.empty())
    refuse({"Error! [", kInputFile, "] lists no structure identifier before its ==== line."});
  in.read("(A)", {rec::Target(record, 120)});  // the label
  in.list({rec::Target(input.components)});
  // The projection plot draws components 1 and 2, hence the lower bound.
  if (input.components < 2 || input.components > kMaxComponents)
    rec::stop_error(rec::join({"Error! The number of principal components in [", kInputFile,
                               "], record ", int_text(in.record_number()), ", is ",
                               int_text(input.components), ": use 2 to ",
                               int_text(kMaxComponents)}));
  in.close();
  return input;
}

// The models that hold at least one node, ascending and each once: sites of models 2, 1, 1, 2 give
// 1, 2. A model without nodes does not become a member.
std::vector<int32_t> member_models(const pdb::Structure& s) {
  std::vector<int32_t> models;
  for (const pdb::NodeSite& site : s.node_table) models.push_back(site.model);
  // std::unique removes only neighbouring repeats, so the list must be sorted first.
  std::sort(models.begin(), models.end());
  models.erase(std::unique(models.begin(), models.end()), models.end());
  return models;
}

SharedNodes::SharedNodes(const pdb::Structure& first, int32_t model,
                         std::vector<pdb::AtomName> names, int64_t max_values)
    : first_(first), model_(model), names_(std::move(names)), max_values_(max_values) {
  // Pairing the model with itself yields all of its nodes that bear one of the names, the widest
  // set the ensemble can share.
  tp::common_model_nodes(first, model, first, model, tp::range_block(first.range), names_,
                         candidates_);
  // A name listed twice finds its atoms twice: each site counts once.
  candidates_.erase(std::unique(candidates_.begin(), candidates_.end(), same_site),
                    candidates_.end());
  // One flag for each candidate. Striking out a flag, rather than erasing the site, keeps the
  // indexes of the coordinates already taken valid.
  kept_.assign(candidates_.size(), 1);
  // The box of the candidates' chains, residues and atom slots: no site
  // outside it can stay.
  box_ = tp::range_block(first.range);
  if (!candidates_.empty()) {
    // The bounds start reversed, so the first candidate sets both ends of each.
    box_[1] = box_[2] = box_[3] = INT32_MAX;
    box_[5] = box_[6] = box_[7] = INT32_MIN;
    for (const pdb::NodeSite& c : candidates_) {
      const int32_t v[3] = {c.chain, c.residue, c.atom};
      for (int i = 0; i < 3; ++i) {
        box_[i + 1] = std::min(box_[i + 1], v[i]);
        box_[i + 5] = std::max(box_[i + 5], v[i]);
      }
    }
  }
  add(first, model);
}

bool SharedNodes::add(const pdb::Structure& s, int32_t model) {
  // Checked before anything is changed, so a refused member leaves the object as it was. The bound
  // counts all candidates, not just those still kept, because each member's array has room for
  // all: a tenth member with 1000 candidates is tested as 10 * 3 * 1000 = 30000.
  if (static_cast<int64_t>(taken_.size() + 1) * 3 * static_cast<int64_t>(candidates_.size()) >
      max_values_)
    return false;
  const tp::RangeBlock b = tp::range_block(s.range);
  tp::RangeBlock both{};
  bool empty = false;
  // The overlap of the two boxes takes the higher low and the lower high: residues 5 to 90 and 20
  // to 120 give 20 to 90. If any of the three has none, the pair stays empty and all candidates
  // are struck out.
  for (int i = 1; i < 4; ++i) {
    both[i] = std::max(box_[i], b[i]);
    both[i + 4] = std::min(box_[i + 4], b[i + 4]);
    empty = empty || both[i] > both[i + 4];
  }
  tp::CommonNodes pair;
  if (!empty) tp::common_model_nodes(first_, model_, s, model, both, names_, pair);
  // Both lists are in walk order: a candidate stays when the pair holds it.
  std::size_t q = 0;
  // Merges the two sorted lists in one pass, with q never moving back. If the candidates are atoms
  // 1, 2 and 4 of a residue and the pair holds 1 and 4, q stops at 4 while 2 is tested, and 2 is
  // struck out.
  for (std::size_t k = 0; k < candidates_.size(); ++k) {
    const pdb::NodeSite& site = candidates_[k];
    while (q < pair.size() && walk_order(pair[q], site)) ++q;
    // A flag is only ever cleared here, so a node absent from one member stays out whatever later
    // members hold.
    if (!(q < pair.size() && same_site(pair[q], site))) kept_[k] = 0;
  }
  const std::size_t n = candidates_.size();
  // Sized for all candidates, with zeros for those struck out, so index k means the same node in
  // every member's array.
  std::vector<float> c(3 * n, 0.0f);
  for (std::size_t k = 0; k < n; ++k)
    if (kept_[k]) {
      // A shared node has the same chain, residue and atom indexes in both structures, so the
      // candidate's own indexes read the coordinates from s.
      const pdb::NodeSite& site = candidates_[k];
      c[k] = s.coord_x(model, site.chain, site.residue, site.atom);
      c[n + k] = s.coord_y(model, site.chain, site.residue, site.atom);
      c[2 * n + k] = s.coord_z(model, site.chain, site.residue, site.atom);
    }
  taken_.push_back(std::move(c));
  return true;
}

// The answer can shrink with each member added, so it is final only after the last one.
tp::CommonNodes SharedNodes::sites() const {
  tp::CommonNodes out;
  for (std::size_t k = 0; k < candidates_.size(); ++k)
    if (kept_[k]) out.push_back(candidates_[k]);
  return out;
}

// Packs the arrays down to the surviving nodes. This waits until all members are in, because a
// member taken early still holds values for nodes that a later one struck out.
std::vector<Coordinates> SharedNodes::coordinates() const {
  const std::size_t n = candidates_.size();
  std::vector<std::size_t> kept;
  for (std::size_t k = 0; k < n; ++k)
    if (kept_[k]) kept.push_back(k);
  // The blocks of x, y and z are kept but become shorter. With 4 candidates of which 0 and 3
  // survive, y of candidate 3 moves from 4 + 3 = 7 to 2 + 1 = 3.
  std::vector<Coordinates> out(taken_.size(), Coordinates(3 * kept.size(), 0.0));
  for (std::size_t m = 0; m < taken_.size(); ++m)
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t j = 0; j < kept.size(); ++j)
        out[m][a * kept.size() + j] = taken_[m][a * n + kept[j]];
  return out;
}

void ensemble_modes() {
  rec::OutFile& con = rec::OutFile::console();
  const Input input = read_input();
  // The parameter files of the overlap, read before any structure.
  const bool with_modes = modes::stage_requested();
  modes::StageParameters mode_parameters;
  network::Parameters network_parameters;
  if (with_modes) {
    mode_parameters = modes::read_parameters();
    network_parameters = network::read_parameters(usage());
  }
  const names::Identifier& id = input.ids.front();
  const Outputs out(id);
  // What an earlier run left for this identifier must not pass for this one's.
  for (const std::string* name :
       {&out.components, &out.nodes, &out.projections, &out.plot, &out.overlaps, &out.log})
    rec::remove_output(*name);

  // Opened after the loop above, which removes a log of the same name too.
  rec::OutFile log(out.log);
  const rec::Echo echo(&log);

  // Every structure, and its models as members.  The first structure stays
  // loaded (the common nodes are its atoms); each other one only until its
  // members' coordinates are taken.
  std::vector<Member> members;
  pdb::Structure first, other;
  std::optional<SharedNodes> shared;
  cli::note_if_missing(usage(), pdb::kNodeListFile);
  for (std::size_t i = 0; i < input.ids.size(); ++i) {
    cli::note_if_missing(usage(), input.ids[i].file(".pdb"));
    pdb::Structure& s = i == 0 ? first : other;
    // The previous structure is let go before the next is loaded, so no more than two are held at
    // a time.
    if (i > 0) other = pdb::Structure();
    tp::load_structure(input.ids[i], pdb::logged(kEnsembleLoad, log), s);
    const std::vector<int32_t> models = member_models(s);
    for (const int32_t m : models) {
      // Listed before its coordinates are taken, so the count in a refusal includes the member
      // that went over the bound.
      members.push_back({i, m});
      if (shared) {
        if (!shared->add(s, m)) too_large(members.size(), shared->sites().size());
      } else {
        // The node names are read once, when the first member turns up, and then serve the whole
        // ensemble.
        std::vector<pdb::AtomName> names;
        if (!pdb::read_node_atom_names(names)) {
          con.list({"  Error! Can not find the [PDB Nodes Atoms.inp] file. "});
          rec::stop_error();
        }
        shared.emplace(s, m, std::move(names));
      }
    }
    if (models.empty())
      echo.write("(3A)", {" [", input.ids[i].file(".pdb"), "] holds no node: no member"});
    else if (models.size() == 1)
      echo.write("(3A,I0)", {" [", input.ids[i].file(".pdb"), "] : 1 member, model ", models.front()});
    else
      echo.write("(3A,I0,A,I0,A,I0)",
                 {" [", input.ids[i].file(".pdb"), "] : ", static_cast<int64_t>(models.size()),
                  " members, models ", models.front(), " to ", models.back()});
  }
  const auto m = static_cast<int64_t>(members.size());
  // Members are models, not files, so one file with three models is enough. This refusal also
  // comes before shared is used below, which is empty when no member was found.
  if (m < 3)
    refuse({"Error! The ensemble of [", kInputFile, "] has ", int_text(m),
            " members: principal components need at least 3 (models of the structures)."});

  const tp::CommonNodes nodes = shared->sites();
  const auto n = static_cast<int64_t>(nodes.size());
  echo.write("(A,I0,A,I0)", {" Common nodes of the ", m, " members : ", n});
  if (n < 3)
    refuse({"Error! The ", int_text(m), " members of [", kInputFile, "] share ", int_text(n),
            " nodes: principal components need at least 3; check their residue ranges, residue "
            "names and [",
            pdb::kNodeListFile, "]."});
  // The second test bounds the side of the dense matrix, which can be taken over members or over
  // coordinates, whichever is fewer: 20 members of 500 nodes make 30000 values but a side of only
  // 20.
  if (m * 3 * n > kMaxValues || std::min(m, 3 * n) > kMaxDense) too_large(members.size(), nodes.size());

  std::vector<Coordinates> coordinates = shared->coordinates();
  // Labels and coordinates are taken out first, after which the structures can be released to free
  // memory for the calculation.
  const std::vector<modes::NodeLabel> labels = modes::node_labels(first, nodes);
  shared.reset();
  first = pdb::Structure();
  other = pdb::Structure();

  // The iterative superposition: the change of the mean of every step.
  echo.write("(A)", {" Iterative superposition onto the mean :"});
  // Shows the heading before a calculation that may take a while.
  con.flush();
  const Superposed sup = iterpose(coordinates, static_cast<int32_t>(n));
  // The superposed members now stand in sup, so the unfitted ones need not be held any longer.
  coordinates.clear();
  for (std::size_t s = 0; s < sup.changes.size(); ++s)
    echo.write("(A,I4,A,E12.4)",
               {"   step", static_cast<int32_t>(s + 1), ", RMSD change of the mean", sup.changes[s]});
  // Reaching the step limit is only a warning; the run goes on with the last superposition.
  if (!sup.converged)
    rec::OutFile::error().record(rec::join(
        {"Warning! The superposition of [", id.trimmed(), "] did not converge in ",
         int_text(kMaxIterposeSteps), " steps: the components are those of the last step."}));

  const Components comp = principal_components(sup, input.components);
  // There can be fewer components than asked for, so the loops and tables below go by this number.
  const std::size_t k = comp.variances.size();
  echo.write("(A,I0,A,I0,A,A)",
             {" Principal components : ", static_cast<int64_t>(k), " of ", input.components,
              " asked for", comp.from_gram ? " (from the members' Gram matrix)" : ""});
  echo.write("(A,E22.15)", {"   total variance (A^2)  ", comp.total_variance});
  echo.write("(A)", {"   component              variance  fraction"});
  for (std::size_t i = 0; i < k; ++i)
    echo.write("(I12,E22.15,F10.4)", {static_cast<int32_t>(i + 1), comp.variances[i],
                                      comp.variances[i] / comp.total_variance});
  const std::vector<double> proj = projections(sup, comp);

  // The normal modes of the first member as superposed, and the overlaps,
  // found before anything is written.
  modes::ModeSet anm;
  std::vector<double> table;
  std::size_t anm_modes = 0;
  if (with_modes) {
    std::vector<double> x, y, z;
    // The modes are computed from the superposed coordinates, not the loaded ones: the overlaps
    // are dot products of directions, which mean something only when both sets are in the same
    // orientation.
    split(sup.members.front(), x, y, z);
    echo.write("(A,I0,A,F0.3,A,E12.5)",
               {" Normal modes of the first member : ", mode_parameters.modes,
                " non-trivial modes, cutoff ", network_parameters.cutoff, ", force constant ",
                network_parameters.force_constant});
    con.flush();
    try {
      anm = modes::anm_modes(x, y, z, network_parameters.cutoff,
                             network_parameters.force_constant, mode_parameters.modes);
    } catch (const std::bad_alloc&) {
      // Caught ahead of std::exception, from which std::bad_alloc derives; in the other order this
      // advice would never be shown.
      refuse({"Error! The normal modes of the first member of [", id.trimmed(),
              "] do not fit in memory: ask fewer modes in [", modes::kParameterFile, "]."});
    } catch (const std::exception& e) {
      refuse({"Error! No normal modes of the first member of [", id.trimmed(), "]: ", e.what()});
    }
    table = overlaps(comp, anm);
    // The set counts the zero modes among its values, so they are taken off: 26 values with 6 zero
    // modes leave 20 columns in the table.
    anm_modes = anm.values.size() - static_cast<std::size_t>(anm.zero_count);
    echo.write("(A,I0,A,I0)", {"   zero modes ", anm.zero_count, ", non-trivial modes found ",
                               static_cast<int64_t>(anm_modes)});
    const std::vector<double> cumulative = cumulative_overlaps(table, k);
    echo.write("(A,I0,A)", {"   component  cumulative overlap with the ", static_cast<int64_t>(anm_modes),
                            " modes"});
    for (std::size_t i = 0; i < k; ++i)
      echo.write("(I12,F12.4)", {static_cast<int32_t>(i + 1), cumulative[i]});
  }

  write_components(out.components, id, comp);
  {
    std::vector<double> x, y, z;
    // The node file gets the mean coordinates, not those of any one member.
    split(sup.mean, x, y, z);
    modes::write_nodes(out.nodes, x, y, z, &labels);
  }
  write_projections(out.projections, id, input.ids, members, comp, proj);
  write_projection_plot(out.plot, id, comp, proj);
  if (with_modes) write_overlaps(out.overlaps, id, comp, table, anm_modes);
  echo.write("(3A)", {" The principal components are written to [", out.components, "]"});
  // The log is closed explicitly because the next call ends the run and does not return here.
  log.close();
  rec::stop();
}

}  // namespace ens
