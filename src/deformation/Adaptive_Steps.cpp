/*
 * Moves one set of nodes part of the way towards another along a few normal modes of its own
 * network. adaptive_step gets the modes from the solver, projects the coordinate difference on the
 * non-trivial ones and lets choose_by_overlap pick those that matter. The chosen projections are
 * summed into a step, which is shortened if its RMSD is too large. Mode vectors run node by node
 * (x, y, z of node 0, then node 1), while coordinate sets hold all x, then all y, then all z, so
 * the data is rearranged on the way in and out.
 */
#include "deformation/Adaptive_Steps.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>


namespace dv {

std::vector<int32_t> choose_by_overlap(const std::vector<double>& overlaps) {
  std::vector<int32_t> order(overlaps.size());
  std::iota(order.begin(), order.end(), 0);
  // Ranked by size because the sign of a mode is arbitrary. The stable sort keeps the lower index
  // first on a tie.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return std::abs(overlaps[static_cast<std::size_t>(a)]) >
           std::abs(overlaps[static_cast<std::size_t>(b)]);
  });
  double all = 0.0;
  for (int32_t k : order) all += overlaps[static_cast<std::size_t>(k)] * overlaps[static_cast<std::size_t>(k)];
  // For overlaps 0.6, -0.7 and 0.2 the squares add up to 0.89 and 0.81 of that is 0.7209. Taking
  // -0.7 gives 0.49, adding 0.6 gives 0.85, so indices 1 and 0 are returned.
  const double wanted = kOverlapShare * kOverlapShare * all;  // squared
  std::vector<int32_t> chosen;
  double sum = 0.0;
  for (int32_t k : order) {
    // With all overlaps zero nothing is chosen.
    if (all == 0.0 || sum >= wanted) break;
    chosen.push_back(k);
    sum += overlaps[static_cast<std::size_t>(k)] * overlaps[static_cast<std::size_t>(k)];
  }
  return chosen;
}

void adaptive_step(const StepSettings& settings, ModeSolver solver, int32_t n,
                   const tp::CoordSet& moving, const tp::CoordSet& target,
                   std::vector<double>& step, StepReport& report) {
  const std::size_t nn = static_cast<std::size_t>(n);
  const std::size_t dim = 3 * nn;
  report = StepReport{};
  step.assign(dim, 0.0);

  std::vector<double> x(nn), y(nn), z(nn);
  for (std::size_t j = 0; j < nn; ++j) {
    x[j] = moving[j];
    y[j] = moving[nn + j];
    z[j] = moving[2 * nn + j];
  }
  const modes::ModeSet set =
      solver(x, y, z, settings.cutoff, settings.gamma, settings.modes_considered);

  // The difference in the modes' layout: row 3j + c is coordinate c of node j.
  std::vector<double> d(dim);
  double norm2 = 0.0;
  for (std::size_t j = 0; j < nn; ++j)
    for (std::size_t c = 0; c < 3; ++c) {
      // Both values are widened before the subtraction, so the difference is not rounded to 4
      // bytes.
      const double v = double{target[c * nn + j]} - double{moving[c * nn + j]};
      d[3 * j + c] = v;
      norm2 += v * v;
    }
  const double norm = std::sqrt(norm2);

  const std::size_t first = static_cast<std::size_t>(std::max(0, set.zero_count));
  // The solver may give fewer modes than asked for; if it gives none beyond the zero modes, the
  // loop below does not run.
  const std::size_t last =
      std::min(set.values.size(), first + static_cast<std::size_t>(settings.modes_considered));
  std::vector<double> projections, overlaps;
  for (std::size_t k = first; k < last; ++k) {
    const double* u = set.vectors.data() + k * dim;
    double p = 0.0;
    for (std::size_t q = 0; q < dim; ++q) p += u[q] * d[q];
    projections.push_back(p);
    // This is the cosine between mode and difference, given mode vectors of unit length. Equal
    // structures have norm 0; their overlaps become 0 and the step stays zero.
    overlaps.push_back(norm > 0.0 ? p / norm : 0.0);
  }
  report.considered = static_cast<int32_t>(overlaps.size());
  for (double o : overlaps) report.considered_overlap += o * o;
  report.considered_overlap = std::sqrt(report.considered_overlap);

  double chosen2 = 0.0;
  for (int32_t i : choose_by_overlap(overlaps)) {
    const std::size_t k = first + static_cast<std::size_t>(i);
    const double o = overlaps[static_cast<std::size_t>(i)];
    // The number counts the zero modes as well: with six of them, the first candidate is number 7.
    report.chosen.push_back({static_cast<int32_t>(k + 1), set.values[k], o});
    chosen2 += o * o;
    const double* u = set.vectors.data() + k * dim;
    const double a = double{settings.step_fraction} * projections[static_cast<std::size_t>(i)];
    for (std::size_t q = 0; q < dim; ++q) step[q] += a * u[q];
  }
  report.cumulative_overlap = std::sqrt(chosen2);

  // Back to the layout of a coordinate set, shortened when too long.
  std::vector<double> s(dim);
  double s2 = 0.0;
  for (std::size_t j = 0; j < nn; ++j)
    for (std::size_t c = 0; c < 3; ++c) {
      s[c * nn + j] = step[3 * j + c];
      s2 += step[3 * j + c] * step[3 * j + c];
    }
  // The mean is over nodes, not over the 3n coordinates.
  const double step_rmsd = n > 0 ? std::sqrt(s2 / static_cast<double>(n)) : 0.0;
  if (step_rmsd > double{settings.max_step_rmsd}) {
    // One factor for all coordinates keeps the direction: an RMSD of 4 with a limit of 1 scales by
    // 0.25. The overlaps in the report are not changed by this.
    const double scale = double{settings.max_step_rmsd} / step_rmsd;
    for (double& v : s) v *= scale;
    report.capped = true;
  }
  step = std::move(s);
}

}  // namespace dv
