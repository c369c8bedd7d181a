// The part of a read structure a selection keeps: the atoms outside it are
// left out of every later stage (nodes, common nodes, written structures) as
// atoms of no residue are.
#include <algorithm>
#include <string>
#include <vector>

#include "pdb/pdb.hpp"
#include "pdb/pdb_records.hpp"
#include "pdb/selection_list.hpp"

namespace pdb {

namespace {

// Joins the names with single blanks for an error message; an empty list gives "none", so the
// message still reads as a sentence.
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) {
    if (!text.empty()) text += ' ';
    text += rec::shown(n);
  }
  return text.empty() ? std::string("none") : text;
}

}  // namespace

// Works by setting the residue class of each atom outside the selection to 0 in place. The ranges,
// names and coordinates stay as they are. sequpdb passes over elements whose class is not
// positive, so this has to run before it numbers the nodes.
void select_sites(const Source& source, const Selection& selection, Structure& s) {
  const Range& r = s.range;
  Grid<int32_t>& cls = s.residue_class;
  // With an empty grid the function returns before any check, so a selection naming an absent
  // chain raises no error here.
  if (cls.size() == 0) return;
  const std::string where = rec::join({"The selection of [", source.id().trimmed(), "] in [",
                                       kSelectionFile, "] "});
  auto fail = [&](std::initializer_list<std::string_view> pieces) {
    throw Error{Error::Kind::bad_selection, source.name(), 0,
                rec::join({where, rec::join(pieces)})};
  };

  // What the structure holds: its models, and the chains of the chosen model.
  std::vector<int32_t> models;
  std::vector<std::string> chains;  // in chain order
  for (int32_t c = r.chain_low; c <= r.chain_high; ++c)
    for (int32_t m = r.model_low; m <= r.model_high; ++m) {
      // A chain counts as present in a model only if some atom there has a positive class; the
      // search stops at the first one.
      bool any = false;
      for (int32_t res = r.residue_low; res <= r.residue_high && !any; ++res)
        for (int32_t a = r.atom_low; a <= r.atom_high && !any; ++a) any = cls(m, c, res, a) > 0;
      if (!any) continue;
      if (std::find(models.begin(), models.end(), m) == models.end()) models.push_back(m);
      const std::string& name = s.chains.name(c);
      // Model 0 stands for all models. With model 2 chosen, a chain found only in model 1 is not
      // listed, and check_chain then rejects it.
      if ((selection.model == 0 || m == selection.model) &&
          std::find(chains.begin(), chains.end(), name) == chains.end())
        chains.push_back(name);
    }
  // The chain loop is the outer one, so models may be found out of order; the message below takes
  // front and back as lowest and highest.
  std::sort(models.begin(), models.end());
  if (selection.model != 0 &&
      std::find(models.begin(), models.end(), selection.model) == models.end())
    fail({"chooses model ", rec::int_text(selection.model), ", which [", source.name(),
          "] does not hold (its residues lie in ",
          models.empty() ? std::string("no model")
                         : rec::join({"models ", rec::int_text(models.front()), " to ",
                                      rec::int_text(models.back())}),
          ")."});
  auto check_chain = [&](const std::string& name) {
    if (std::find(chains.begin(), chains.end(), name) == chains.end())
      fail({"names chain ", rec::quoted(name), ", which [", source.name(),
            selection.model == 0 ? "" : rec::join({"] model ", rec::int_text(selection.model)}),
            selection.model == 0 ? "]" : "", " does not hold (its chains: ", listed(chains), ")."});
  };
  for (const std::string& name : selection.chains) check_chain(name);
  for (const Selection::Span& span : selection.residues) check_chain(span.chain);

  // Every atom outside the selection is left out; each span must keep a residue.
  std::vector<bool> span_used(selection.residues.size(), false);
  for (int32_t c = r.chain_low; c <= r.chain_high; ++c) {
    const std::string& name = s.chains.name(c);
    const bool chain_kept = selection.chains.empty() ||
                            std::find(selection.chains.begin(), selection.chains.end(), name) !=
                                selection.chains.end();
    for (int32_t res = r.residue_low; res <= r.residue_high; ++res) {
      bool kept = chain_kept;
      // Chains and spans must both agree. With chains A and B and the single span A 10 to 20,
      // residue 15 of A stays, residue 25 of A goes, and so does all of B.
      if (kept && !selection.residues.empty()) {
        kept = false;
        for (std::size_t k = 0; k < selection.residues.size(); ++k) {
          const Selection::Span& span = selection.residues[k];
          if (span.chain == name && res >= span.first && res <= span.last) kept = true;
        }
      }
      for (int32_t m = r.model_low; m <= r.model_high; ++m) {
        const bool model_kept = kept && (selection.model == 0 || m == selection.model);
        for (int32_t a = r.atom_low; a <= r.atom_high; ++a) {
          int32_t& v = cls(m, c, res, a);
          // Atoms without a positive class are passed over before the marking below, so a span
          // covering only a gap in the numbering stays unused.
          if (v <= 0) continue;
          if (!model_kept) {
            v = 0;
            continue;
          }
          // There is no early exit, because spans may overlap: residue 18 marks both 10 to 20 and
          // 15 to 30.
          for (std::size_t k = 0; k < selection.residues.size(); ++k) {
            const Selection::Span& span = selection.residues[k];
            if (span.chain == name && res >= span.first && res <= span.last) span_used[k] = true;
          }
        }
      }
    }
  }
  for (std::size_t k = 0; k < selection.residues.size(); ++k)
    if (!span_used[k]) {
      const Selection::Span& span = selection.residues[k];
      fail({"chooses residues ", rec::int_text(span.first), " to ", rec::int_text(span.last),
            " of chain ", rec::quoted(span.chain), ", of which [", source.name(),
            "] holds none."});
    }
}

}  // namespace pdb
