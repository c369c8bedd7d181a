#include "deformation/Deformation_Vectors.hpp"
#include "deformation/Program_Usage.hpp"

#include <cmath>
#include <new>
#include <stdexcept>

#include "common/Math_Subroutine.hpp"
#include "common/Parameters.hpp"
#include "common/Pair_Names.hpp"
#include "common/RMSD_Calculator.hpp"
#include "common/records.hpp"
#include "deformation/Deformation_Files.hpp"
#include "deformation/Superposition.hpp"
#include "pdb/node_list.hpp"
#include "pathway/Common_Range.hpp"
#include "pathway/Common_Residue.hpp"
#include "pathway/Pairing.hpp"
#include "pdb/selection_list.hpp"

namespace dv {

namespace {

const char* const kPathwayFile = "Transition_Pathway.inp";

// A console error line, then the error stop.
[[noreturn]] void refuse(std::initializer_list<std::string_view> pieces) {
  rec::stop_with_console_line(pieces);
}

// The text of a refused value, for a message.
std::string value_text(float v) {
  std::string t;
  rec::list_to(t, {v});
  const std::size_t b = t.find_first_not_of(' ');
  return b == std::string::npos ? t : std::string(rec::trim(t.substr(b, t.find('\n') - b)));
}

bool same_selection(const pdb::Selection& x, const pdb::Selection& y) {
  if (x.residues.size() != y.residues.size()) return false;
  for (std::size_t k = 0; k < x.residues.size(); ++k)
    if (x.residues[k].chain != y.residues[k].chain || x.residues[k].first != y.residues[k].first ||
        x.residues[k].last != y.residues[k].last)
      return false;
  return x.chains == y.chains && x.model == y.model && x.altloc == y.altloc;
}

// A count of modes in the 4 columns of an I4 field, or in as many as its
// digits need (where I4 would print ****).
std::string count_text(int32_t v) {
  const std::string t = rec::int_text(v);
  return std::string(t.size() < 4 ? 4 - t.size() : 0, ' ') + t;
}

}  // namespace

void read_settings(Settings& s) {
  cli::note_if_missing(usage(), kParameterFile);
  // Two label records, each holding a word, before every value.
  params::LabelledFile in(kParameterFile, 2, params::Labels::words);
  auto bad = [&](std::string_view what, std::string_view value) {
    refuse({"Error! Line ", rec::int_text(in.record()), " of [", kParameterFile, "]: ", what,
            " : ", value});
  };
  // A real above 0 and at most `high`.
  auto real = [&](float& v, std::string_view what, float high) {
    in.value(v);
    if (!std::isfinite(v) || !(v > 0.0f) || v > high) bad(what, value_text(v));
  };
  real(s.step.cutoff, "the cutoff must be a distance above 0 and at most 1000", 1000.0f);
  real(s.step.gamma, "the force constant must be above 0", 1.0e30f);
  in.value(s.step.modes_considered);
  if (s.step.modes_considered < 1)
    bad("the number of modes to consider must be at least 1",
        rec::int_text(s.step.modes_considered));
  real(s.step.step_fraction, "the step fraction must lie above 0 and at most 1", 1.0f);
  real(s.step.max_step_rmsd, "the largest step RMSD must lie above 0 and at most 100", 100.0f);
  int32_t flag = 0;
  in.value(flag);
  if (flag != 0 && flag != 1) bad("superpose must be 1 (yes) or 0 (no)", rec::int_text(flag));
  s.superpose = flag == 1;
  std::string line;  // the identifier is the first word of its line
  in.text(line, 80);
  s.source_id = names::Identifier(line).padded();
  if (s.superpose) tp::check_identifier(in.file(), s.source_id);
  float gain = 0.0f;
  if (in.optional_value(gain)) {
    if (!std::isfinite(gain) || !(gain >= 0.0f) || gain > 100.0f)
      bad("the smallest gain per iteration must lie from 0 to 100", value_text(gain));
    s.stop_rule = true;
    s.smallest_gain = gain;
  }
  in.close();
}

Ends run_ends(const tp::RunParameters& p, const Settings& s) {
  Ends e{p.first_id, p.second_id, s.superpose ? s.source_id : p.second_id};
  if (rec::same(e.first_id, e.second_id))
    refuse({"Error! The two structure identifiers of [", kPathwayFile, "] are the same (",
            e.first_id, "): the deformation files of both ends would share their names."});
  if (s.superpose && rec::same(e.source_id, e.second_id))
    refuse({"Error! The structure to superpose [", e.source_id, "] of [", kParameterFile,
            "] is the second structure of [", kPathwayFile,
            "]: its superposed copy would overwrite it. Give the copy another identifier."});
  return e;
}

const pdb::Selection* end_selection(const pdb::SelectionList& selections, const Ends& ends) {
  const names::Identifier second(ends.second_id), source(ends.source_id);
  const pdb::SelectionEntry* own = selections.entry(second);
  if (!(second == source)) {
    const pdb::SelectionEntry* of_source = selections.entry(source);
    if (of_source && !(own && same_selection(own->selection, of_source->selection)))
      refuse({"Error! [", pdb::kSelectionFile, "] line ", rec::int_text(of_source->line),
              " selects part of the structure to superpose [", ends.source_id,
              "]; pathway reads its superposed copy [", ends.second_id,
              "], so give the selection under the copy's identifier ", ends.second_id, "."});
  }
  return own ? &own->selection : nullptr;
}

void deformation_vectors(ModeSolver solver) {
  rec::OutFile& con = rec::OutFile::console();

  tp::RunParameters p;
  tp::read_parameters(p, usage());
  if (p.iteration_count <= 0 || p.iteration_count > 99)
    refuse({"Error! The number of deformation iterations on line 9 of [", kPathwayFile,
            "] must lie from 1 to 99 to make deformation vectors : ",
            rec::int_text(p.iteration_count)});
  Settings s;
  read_settings(s);
  const Ends ends = run_ends(p, s);


  // Both structures and their common nodes, found by pathway's own code so
  // that the node order is the one pathway reads the files in.
  tp::Structure a, b;
  const names::Identifier first(ends.first_id), second(ends.second_id), source(ends.source_id);
  cli::note_if_missing(usage(), pdb::kNodeListFile);
  const std::string source_file = pdb::Source::file(source).name();
  cli::note_if_missing(usage(), pdb::Source::file(first).name());
  const pdb::SelectionList selections = pdb::read_selection_list();
  pdb::warn_unused_selections(selections, {first, second, source});
  const pdb::Selection* second_selection = end_selection(selections, ends);
  tp::load_structure(first, kDeformationLoad, a, selections.find(first));
  cli::note_if_missing(usage(), source_file);
  tp::load_structure(source, kDeformationLoad, b, second_selection);
  // The superposed copy is the source's PDB records with moved coordinates,
  // or its mmCIF document with moved atom sites.
  const bool cif_source = source_file.ends_with(".cif") || source_file.ends_with(".cif.gz");
  if (s.superpose && !source_file.ends_with(".pdb") && !cif_source)
    refuse({"Error! The superposed copy of [", source_file,
            "] is made of its PDB records: give the structure to superpose as a plain PDB "
            "file (or an mmCIF file), or set superpose to 0."});
  const tp::RangeBlock range_b = tp::range_block(b.range);
  // The pairing files are named by the ends pathway reads.
  const tp::CommonSites sites = tp::pair_ends(
      ends.first_id, ends.second_id, a, b,
      selections.pairing_sequence ? tp::PairingRule::sequence : tp::PairingRule::site);
  const tp::CommonNodes& common_nodes = sites.first;
  const auto n = static_cast<int32_t>(common_nodes.size());
  if (n == 0)
    refuse({"Error! ", ends.first_id, " and ", ends.source_id,
            " have no common node: check their residue ranges, residue names and [",
            pdb::kNodeListFile, "]."});
  check_existing({ends.first_id, ends.second_id}, p.iteration_count, n);

  tp::CoordSet nodes_a, nodes_b;
  tp::common_coordinates(common_nodes, a, nodes_a);
  tp::common_coordinates(sites.second, b, nodes_b);

  // The second structure superposed on the first by its common nodes; its
  // nodes are then read back from the copy, as pathway will read them.
  // Console figure: the label as it stands, then the RMSD in 9 columns (F9.3).
  static const rec::Format rmsd_line("(A,F9.3)");
  if (s.superpose) {
    const Fit fit = kabsch(n, nodes_a, nodes_b);
    con.write("(A)", {rec::join({" Superposition of ", ends.source_id, " on ", ends.first_id,
                                 " by their common nodes",
                                 fit.reflection_avoided ? " (a reflection avoided)" : ""})});
    con.write(rmsd_line, {"   RMSD before the fit : ", geometry::rmsd(n, nodes_a.data(), nodes_b.data())});
    // An mmCIF copy stands as ID.cif, which the structure files' lookup
    // finds only without an ID.pdb: an earlier run's is removed.
    const std::string copy_file = second.file(cif_source ? ".cif" : ".pdb");
    if (cif_source) {
      rec::remove_output(second.file(".pdb"));
      write_superposed_cif(pdb::Source::file(source), copy_file, fit);
    } else {
      write_superposed_copy(source_file, copy_file, fit);
    }
    tp::Structure c;
    tp::load_structure(second, kDeformationLoad, c, second_selection);
    if (tp::range_block(c.range) != range_b)
      refuse({"Error! The superposed copy [", copy_file, "] does not read back as [",
              source_file, "] did."});
    tp::common_coordinates(sites.second, c, nodes_b);
    con.write(rmsd_line, {"   RMSD after  the fit : ", geometry::rmsd(n, nodes_a.data(), nodes_b.data())});
    con.write("(A)", {rec::join({"   written as ", copy_file})});
  }

  const float initial = geometry::rmsd(n, nodes_a.data(), nodes_b.data());
  con.write("(A)", {rec::join({" Adaptive elastic-network steps over ", rec::int_text(n),
                               " common nodes:"})});
  // The settings after their labels: cutoff and force constant F8.3, the
  // number of modes in 4 columns or more; then the step fraction F6.3 and the
  // largest step F8.3.
  con.write("(A,F8.3,A,F8.3,3A)",
            {"   cutoff", s.step.cutoff, ", force constant", s.step.gamma, ", the",
             count_text(s.step.modes_considered), " lowest non-trivial modes considered"});
  con.write("(A,F6.3,A,F8.3)",
            {"   step fraction", s.step.step_fraction, ", largest step RMSD", s.step.max_step_rmsd});
  if (s.stop_rule)
    con.write("(A,F8.3)", {"   smallest gain of an iteration", s.smallest_gain});
  con.write(rmsd_line, {"   initial gap         : ", initial});

  // Each iteration moves the first end towards the second, then the second
  // towards the first as it now stands.  The ends are kept as pathway will
  // build them: the nodes plus the displacements as written.
  tp::CoordSet end_a = nodes_a, end_b = nodes_b, written;
  std::vector<double> step;
  // A chosen mode on the console:
  //   1-10 mode number I10   11-24 eigenvalue F14.5   25-34 overlap F10.4
  static const rec::Format mode_head("(A)");
  static const rec::Format mode_line("(I10,F14.5,F10.4)");
  // With the stopping rule an iteration's two files are written together,
  // once it has closed enough of the gap; without, each as it is made.
  int32_t kept = 0;
  for (int32_t it = 1; it <= p.iteration_count; ++it) {
    const tp::CoordSet start_a = end_a, start_b = end_b;
    const float gap_before = geometry::rmsd(n, end_a.data(), end_b.data());
    std::string files[2], records[2];
    for (int side = 0; side < 2; ++side) {
      tp::CoordSet& moving = side == 0 ? end_a : end_b;
      const tp::CoordSet& target = side == 0 ? end_b : end_a;
      const std::string& id = side == 0 ? ends.first_id : ends.second_id;
      con.write("(A)", {rec::join({" Iteration ", rec::ace(it, 2), ", ", id, " towards ",
                                   side == 0 ? ends.second_id : ends.first_id, " :"})});
      con.flush();  // the line stands while the modes are found
      StepReport report;
      try {
        adaptive_step(s.step, solver, n, moving, target, step, report);
      } catch (const std::bad_alloc&) {
        refuse({"Error! The normal modes of ", id, " in iteration ", rec::ace(it, 2),
                " do not fit in memory: consider fewer modes or a shorter cutoff."});
      } catch (const std::invalid_argument& e) {
        refuse({"Error! The elastic network of ", id, " in iteration ", rec::ace(it, 2),
                " has no normal modes: ", e.what()});
      } catch (const std::runtime_error& e) {
        refuse({"Error! The normal modes of ", id, " in iteration ", rec::ace(it, 2),
                " were not found: ", e.what()});
      }
      files[side] = names::deformation_file(id, it);
      format_deformation(files[side], common_nodes, a, step, records[side], written);
      if (!s.stop_rule) write_deformation(files[side], records[side]);
      const tp::CoordSet before = moving;
      for (std::size_t q = 0; q < moving.size(); ++q) moving[q] = moving[q] + written[q];
      // "  ", the chosen and the considered modes in 4 columns or more (1-13
      // for counts below 10000: chosen 3-6, " of" 7-9, considered 10-13), the
      // text, the two cumulative overlaps F7.4 each.
      con.write("(5A,F7.4,A,F7.4)",
                {"  ", count_text(static_cast<int32_t>(report.chosen.size())), " of",
                 count_text(report.considered), " modes, cumulative overlap",
                 report.cumulative_overlap, " of", report.considered_overlap});
      con.write(mode_head, {"      mode    eigenvalue   overlap"});
      for (const ChosenMode& m : report.chosen)
        con.write(mode_line, {m.number, m.eigenvalue, m.overlap});
      // The step RMSD and the remaining gap, F8.3 each, after their labels.
      con.write("(A,F8.3,A,A,F8.3)",
                {"   step RMSD", geometry::rmsd(n, before.data(), moving.data()),
                 report.capped ? " (the largest allowed)" : "", ", remaining gap",
                 geometry::rmsd(n, end_a.data(), end_b.data())});
      if (!s.stop_rule) con.write("(A)", {rec::join({"   written ", files[side]})});
    }
    if (!s.stop_rule) continue;
    // The gain of the iteration, F8.3 after its label.
    const float gain = gap_before - geometry::rmsd(n, end_a.data(), end_b.data());
    if (!(gain >= s.smallest_gain)) {
      con.write("(3A,F8.3,A,F8.3,A)",
                {" Iteration ", rec::ace(it, 2), " closed", gain,
                 " of the gap, less than the smallest gain", s.smallest_gain,
                 ": its files are not written, and the run stops"});
      end_a = start_a;
      end_b = start_b;
      break;
    }
    con.write("(3A,F8.3,A)", {"   iteration ", rec::ace(it, 2), " closed", gain, " of the gap"});
    for (int side = 0; side < 2; ++side) {
      write_deformation(files[side], records[side]);
      con.write("(A)", {rec::join({"   written ", files[side]})});
    }
    kept = it;
  }
  con.write(rmsd_line, {" Gap left for the straight line of pathway : ",
                        geometry::rmsd(n, end_a.data(), end_b.data())});
  con.write(rmsd_line, {" Initial gap                                : ", initial});
  if (s.stop_rule)
    con.write("(3A,I0,A)", {" Iterations to give pathway on line 9 of [", kPathwayFile, "] : ", kept,
                            kept == 0 ? " (a straight line)" : ""});
  rec::stop();
}

}  // namespace dv
