/*
 * Locates the point on the pathway where the two end energies cross, then reports it. The search
 * picks a bracketing pair of steps from the finished energy table, halves the interval between
 * them while scoring each midpoint against both end networks, and leaves the result in a
 * TransitionState. The writer turns that result into console and log lines and, when a crossing
 * was found, a placed structure, so the search must run first.
 */
#include "pathway/Transition_State.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/Math_Subroutine.hpp"
#include "common/Pair_Names.hpp"
#include "common/RMSD_Calculator.hpp"
#include "common/records.hpp"
#include "pathway/TopEnergyStructure.hpp"

namespace tp {

void find_transition_state(const EnergyParameters& p, int32_t n, int32_t m,
                           const Intermediates& intermediates, const EnergyTable& table,
                           const PathPieces& path, TransitionState& ts) {
  ts = TransitionState{};
  const std::size_t w = 3 * static_cast<std::size_t>(n);
  const std::size_t mm = static_cast<std::size_t>(m);
  // Uses the energies already in the table, so scanning the steps sums nothing again.
  auto difference = [&](std::size_t s) {
    return end_energy_difference(p, table.eng1[s], table.eng2[s]);
  };
  // Only a rise from below zero counts, and the first one wins: differences -3, -1, 2 stop at s =
  // 1, reported as step 2. Writing s + 1 < mm avoids the unsigned wrap that mm - 1 would give for
  // zero steps.
  std::size_t s = 0;
  while (s + 1 < mm && !(difference(s) < 0.0f && difference(s + 1) >= 0.0f)) ++s;
  if (s + 1 >= mm) return;

  const float* steps = intermediates.data();
  const float* low = steps + s * w;
  const float* high = steps + (s + 1) * w;
  const float length = geometry::rmsd(n, low, high);
  // The bracket [lo, hi] of the way from step s to step s + 1: the end
  // energies differ by less than 0 at lo, by 0 or more at hi.
  float lo = 0.0f, hi = 1.0f;
  // Starting from step s + 1, already scored in the table, keeps ts valid even if no halving takes
  // place.
  ts.structure.assign(high, high + w);
  ts.eng1 = table.eng1[s + 1];
  ts.eng2 = table.eng2[s + 1];
  // Built once from the first and last steps, then shared by all midpoints.
  const EndNetworks networks(p, n, steps, steps + (mm - 1) * w);
  std::vector<float> mid_structure(w);
  // The fraction width times the RMSD between the two steps estimates the bracket's length. At 0.5
  // Å apart, 13 halvings are enough: 0.5 / 8192 is about 0.00006.
  while (ts.halvings < kMaxHalvings && !((hi - lo) * length <= kTransitionTolerance)) {
    const float mid = 0.5f * (lo + hi);
    if (!(mid > lo && mid < hi)) break;  // the fractions can be cut no finer
    ++ts.halvings;
    path_point(path, static_cast<int64_t>(s), mid, mid_structure.data());
    float e1 = 0.0f, e2 = 0.0f;
    networks.sum(mid_structure.data(), 0, 1, &e1, &e2);
    if (end_energy_difference(p, e1, e2) < 0.0f) {
      lo = mid;
    } else {
      hi = mid;
      // The swap saves a copy: the previous upper end becomes the scratch buffer that the next
      // midpoint overwrites.
      ts.structure.swap(mid_structure);
      mid_structure.resize(w);
      ts.eng1 = e1;
      ts.eng2 = e2;
    }
  }

  ts.found = true;
  ts.step = static_cast<int32_t>(s + 1);
  // The stored structure and energies belong to hi, so the reported fraction must be hi and not
  // the middle of the bracket.
  ts.way = hi;
  ts.energy = two_state_energy(p, ts.eng1, ts.eng2);
  // The rate as the table forms it: along the line from the first step to
  // the last.
  const float* a = steps;
  const float* b = steps + (mm - 1) * w;
  std::vector<float> d(w), disp(w);
  for (std::size_t q = 0; q < w; ++q) d[q] = b[q] - a[q];
  const float norm = geometry::dot_product(d.data(), d.data(), n);
  ts.rate = progress_rate(n, ts.structure.data(), a, d.data(), norm, disp.data());
  // The absolute value keeps the allowance positive for negative energies. At -20 the allowance is
  // 2, so steps at -23 and -17 are coarse, while -21 and -17 are not.
  const float allowed = kCoarseShare * std::fabs(ts.energy);
  ts.coarse = std::fabs(table.energy[s] - ts.energy) > allowed &&
              std::fabs(table.energy[s + 1] - ts.energy) > allowed;
}

void write_transition_state(const std::string& first_id, const std::string& second_id,
                            int32_t iteration_count, const Structure& first,
                            const CommonNodes& common_nodes, const Intermediates& intermediates,
                            const std::vector<float>& step_energies, const TransitionState& ts) {
  // The lines of the console and the log: where the crossing lies, its
  // energy and rate, and the warning of coarse steps.
  std::string lines;
  if (ts.found) {
    rec::format_to(lines, rec::layout("(A,I0,A,I0,A,F6.4,A)"),
                   {" Transition state between steps ", ts.step, " and ", ts.step + 1, ", ",
                    ts.way, " of the way: the two end energies cross"});
    rec::format_to(lines, rec::layout("(A,F0.7,A,F0.6)"),
                   {" Transition state energy : ", ts.energy, "  Rate : ", ts.rate});
    if (ts.coarse) {
      // ts.step counts from 1, the energies from 0.
      const std::size_t s = static_cast<std::size_t>(ts.step - 1);
      rec::format_to(lines, rec::layout("(A,I0,A,I0,A,F0.7,A,F0.7,A)"),
                     {" Warning! The energies of steps ", ts.step, " and ", ts.step + 1, " (",
                      step_energies[s], " and ", step_energies[s + 1],
                      ") differ from the transition state energy by more than 10%: "
                      "give a smaller RMSD interval (line 12 of [Transition_Pathway.inp])."});
    }
  } else {
    rec::format_to(lines, rec::layout("(A)"),
                   {" No transition state: the two end energies do not cross between two steps."});
  }
  rec::OutFile& con = rec::OutFile::console();
  con.append_records(lines);
  con.list({"  "});

  int32_t top = 1;
  float top_energy = 0.0f;
  top_step(step_energies, top, top_energy);
  rec::OutFile log(names::energy_file(first_id, second_id, iteration_count, ".log"));
  log.write("(A,I,F)", {" The top energy structure index :  ", top, top_energy});
  log.append_records(lines);
  log.close();
  // The log is already closed here, so it exists even without a crossing.
  if (!ts.found) return;

  // The structure, placed as a step is: its displacement from step 1.
  const auto n = static_cast<int32_t>(common_nodes.size());
  const int32_t m = held_steps(common_nodes, intermediates);
  const std::size_t w = 3 * static_cast<std::size_t>(n);
  NodeMotion motion;
  // The motion is computed over all the steps before its step pointer is redirected, which keeps
  // the colour values on the trajectory's scale.
  node_motion(n, m, intermediates, motion);
  // A two-step path of step 1 followed by the transition structure, so the writer can take the
  // displacement between them. The buffer must outlive the write, as motion only points to it.
  std::vector<float> two_steps(2 * w);
  std::copy(intermediates.data(), intermediates.data() + w, two_steps.begin());
  std::copy(ts.structure.begin(), ts.structure.end(), two_steps.begin() + static_cast<std::ptrdiff_t>(w));
  motion.steps = two_steps.data();
  std::vector<PlacedRecord> records;
  place_atoms(first, common_nodes, Placement::ca_only, records);

  write_placed_structure(
      names::pair_file(first_id, second_id, "_Transition_State"), first_id, first, records, n, 2,
      motion,
      {rec::format(rec::layout("(A,F0.7,A,F0.6)"),
                   {"REMARK  67   Transition state energy : ", ts.energy, "  Rate : ", ts.rate}),
       rec::format(rec::layout("(A,I0,A,I0,A,F6.4,A)"),
                   {"REMARK  67   between steps ", ts.step, " and ", ts.step + 1, ", ", ts.way,
                    " of the way"})});
}

}  // namespace tp
