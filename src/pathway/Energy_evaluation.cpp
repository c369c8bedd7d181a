#include "pathway/Energy_evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "common/Math_Subroutine.hpp"
#include "common/RMSD_Calculator.hpp"
#include "common/records.hpp"
#include "pathway/PDB_Trajectory_Writing.hpp"

namespace tp {

namespace {

// Largest pair list kept in memory (16 bytes a pair, 256 MB); a denser
// network is summed by visiting every pair.
constexpr int64_t kMaxPairs = int64_t{1} << 24;

// A real of a parameter file that must be a finite number.
void finite_or_fail(const rec::InFile& in, float v) {
  if (!std::isfinite(v)) in.fail("free-form read of a real", "the value is not a finite number");
}

// Squared distance of nodes i and j, in 8-byte reals (for pre-selection only).
double squared_distance(const float* p, std::size_t n, std::size_t i, std::size_t j) {
  const double dx = static_cast<double>(p[i]) - p[j];
  const double dy = static_cast<double>(p[n + i]) - p[n + j];
  const double dz = static_cast<double>(p[2 * n + i]) - p[2 * n + j];
  return dx * dx + dy * dy + dz * dz;
}

// Nodes of one end structure sorted into cubic cells at least `width` wide.
struct CellGrid {
  double lo[3] = {0, 0, 0};
  double width = 1.0;
  int64_t cells[3] = {1, 1, 1};
  std::vector<int64_t> first;     // first node of every cell (its index into `nodes`)
  std::vector<int32_t> nodes;     // node numbers, cell by cell, ascending within a cell
  std::vector<int64_t> cell_of;   // cell of every node

  int64_t cell_index(int64_t cx, int64_t cy, int64_t cz) const {
    return (cz * cells[1] + cy) * cells[0] + cx;
  }

  // False when a coordinate is not finite.
  bool build(int32_t n, const float* p, float cutoff) {
    const std::size_t nn = static_cast<std::size_t>(n);
    double hi[3];
    for (int k = 0; k < 3; ++k) {
      lo[k] = 0.0;
      hi[k] = 0.0;
      for (std::size_t i = 0; i < nn; ++i) {
        const double v = p[k * nn + i];
        if (!std::isfinite(v)) return false;
        if (i == 0 || v < lo[k]) lo[k] = v;
        if (i == 0 || v > hi[k]) hi[k] = v;
      }
    }
    double extent = 0.0;
    for (int k = 0; k < 3; ++k) extent = std::max(extent, hi[k] - lo[k]);
    // A little wider than the cutoff, so that rounding never hides a pair;
    // wider still when the cells would outnumber the nodes by far.
    width = std::max({static_cast<double>(cutoff) * 1.001, extent * 1.0e-3, 1.0e-30});
    for (;;) {
      int64_t total = 1;
      for (int k = 0; k < 3; ++k) {
        cells[k] = static_cast<int64_t>((hi[k] - lo[k]) / width) + 1;
        total *= cells[k];
      }
      if (total <= 2 * static_cast<int64_t>(n) + 64) break;
      width *= 2.0;
    }
    const int64_t total = cells[0] * cells[1] * cells[2];
    cell_of.resize(nn);
    std::vector<int64_t> count(static_cast<std::size_t>(total) + 1, 0);
    for (std::size_t i = 0; i < nn; ++i) {
      int64_t c[3];
      for (int k = 0; k < 3; ++k) {
        c[k] = static_cast<int64_t>((p[k * nn + i] - lo[k]) / width);
        c[k] = std::clamp<int64_t>(c[k], 0, cells[k] - 1);
      }
      cell_of[i] = cell_index(c[0], c[1], c[2]);
      ++count[static_cast<std::size_t>(cell_of[i]) + 1];
    }
    for (std::size_t c = 1; c < count.size(); ++c) count[c] += count[c - 1];
    first = count;
    nodes.resize(nn);
    for (std::size_t i = 0; i < nn; ++i)
      nodes[static_cast<std::size_t>(count[static_cast<std::size_t>(cell_of[i])]++)] =
          static_cast<int32_t>(i);
    return true;
  }

  // Appends every node j > i of the 27 cells around node i.
  void candidates(int32_t i, std::vector<int32_t>& out) const {
    const int64_t c = cell_of[static_cast<std::size_t>(i)];
    const int64_t cx = c % cells[0], cy = (c / cells[0]) % cells[1], cz = c / (cells[0] * cells[1]);
    for (int64_t z = std::max<int64_t>(cz - 1, 0); z <= std::min(cz + 1, cells[2] - 1); ++z)
      for (int64_t y = std::max<int64_t>(cy - 1, 0); y <= std::min(cy + 1, cells[1] - 1); ++y)
        for (int64_t x = std::max<int64_t>(cx - 1, 0); x <= std::min(cx + 1, cells[0] - 1); ++x) {
          const std::size_t cell = static_cast<std::size_t>(cell_index(x, y, z));
          for (int64_t q = first[cell]; q < first[cell + 1]; ++q) {
            const int32_t j = nodes[static_cast<std::size_t>(q)];
            if (j > i) out.push_back(j);
          }
        }
  }
};

}  // namespace

void read_energy_function(EnergyParameters& p) {
  rec::InFile in("Energy_Function.inp");
  std::string label;
  auto labels = [&] {
    for (int i = 0; i < 2; ++i) in.list({rec::Target(label, 120)});
  };
  float* values[4] = {&p.spring, &p.cutoff, &p.coupling, &p.offset};
  for (int v = 0; v < 4; ++v) {
    labels();
    in.list({*values[v]});
    finite_or_fail(in, *values[v]);
  }
  in.close();
}

bool contact_pairs(int32_t n, const float* first, const float* last, float cutoff,
                   ContactPairs& pairs) {
  const std::size_t nn = static_cast<std::size_t>(n);
  pairs = ContactPairs{};
  if (!(cutoff >= 0.0f)) return true;  // no distance is within a negative cutoff

  CellGrid grid_first, grid_last;
  if (!grid_first.build(n, first, cutoff) || !grid_last.build(n, last, cutoff)) return false;
  struct Found {
    int32_t j;
    float d_first, d_last;
  };
  std::vector<int32_t> cand;
  std::vector<Found> found;
  std::vector<int32_t> seen(nn, -1);  // the node i for which j was last looked at
  // Well above the square of any distance that passes the exact test.
  const double far = static_cast<double>(cutoff) * cutoff * 1.01 + 1.0e-30;
  for (int32_t i = 0; i < n; ++i) {
    cand.clear();
    grid_first.candidates(i, cand);
    grid_last.candidates(i, cand);
    found.clear();
    const std::size_t ui = static_cast<std::size_t>(i);
    for (int32_t j : cand) {
      const std::size_t uj = static_cast<std::size_t>(j);
      if (seen[uj] == i) continue;
      seen[uj] = i;
      // Pairs far outside the cutoff in both structures are dropped on the
      // squared distance; the rest take the exact test.
      if (squared_distance(first, nn, ui, uj) > far && squared_distance(last, nn, ui, uj) > far)
        continue;
      const float da = node_distance(first, nn, ui, uj);
      const float db = node_distance(last, nn, ui, uj);
      if (da <= cutoff || db <= cutoff) found.push_back({j, da, db});
    }
    std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.j < y.j; });
    if (static_cast<int64_t>(pairs.j.size() + found.size()) > kMaxPairs) {
      pairs = ContactPairs{};
      return false;
    }
    for (const Found& f : found) {
      pairs.i.push_back(i);
      pairs.j.push_back(f.j);
      pairs.d_first.push_back(f.d_first);
      pairs.d_last.push_back(f.d_last);
    }
  }
  return true;
}

void network_energies(const EnergyParameters& p, int32_t n, int32_t m,
                      const Intermediates& intermediates, std::vector<float>& eng1,
                      std::vector<float>& eng2) {
  const std::size_t nn = static_cast<std::size_t>(n);
  const std::size_t w = 3 * nn;
  const float* a = intermediates.data();
  const float* b = intermediates.data() + static_cast<std::size_t>(m - 1) * w;
  const float cutoff = p.cutoff;
  const float half_spring = 0.5f * p.spring;
  eng1.assign(static_cast<std::size_t>(m), 0.0f);
  eng2.assign(static_cast<std::size_t>(m), 0.0f);

  ContactPairs pairs;
  if (contact_pairs(n, a, b, cutoff, pairs)) {
    // A pair outside one network adds nothing to that network's sum: its
    // term is masked to +0.0, and adding +0.0 to a sum that starts at +0.0
    // changes no bit of it, so each sum is that of its network's terms in
    // pair order.
    const std::size_t np = pairs.j.size();
    const int32_t* pi = pairs.i.data();
    const int32_t* pj = pairs.j.data();
    const float* da = pairs.d_first.data();
    const float* db = pairs.d_last.data();
    auto masked = [](float v, bool keep) {
      uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      bits &= 0u - static_cast<uint32_t>(keep);
      std::memcpy(&v, &bits, sizeof v);
      return v;
    };
    for (std::size_t s = 0; s < static_cast<std::size_t>(m); ++s) {
      const float* px = intermediates.data() + s * w;
      const float* py = px + nn;
      const float* pz = py + nn;
      float e1 = 0.0f, e2 = 0.0f;
      for (std::size_t q = 0; q < np; ++q) {
        const std::size_t i = static_cast<std::size_t>(pi[q]), j = static_cast<std::size_t>(pj[q]);
        const float dx = px[i] - px[j], dy = py[i] - py[j], dz = pz[i] - pz[j];
        const float d = std::sqrt((dy * dy + dx * dx) + dz * dz);
        const float u = d - da[q], v = d - db[q];
        e1 += masked(u * u * half_spring, da[q] <= cutoff);
        e2 += masked(v * v * half_spring, db[q] <= cutoff);
      }
      eng1[s] = e1;
      eng2[s] = e2;
    }
    return;
  }
  // Every pair, the end distances recomputed for every step.
  for (std::size_t s = 0; s < static_cast<std::size_t>(m); ++s) {
    const float* ps = intermediates.data() + s * w;
    float e1 = 0.0f, e2 = 0.0f;
    for (std::size_t i = 0; i + 1 < nn; ++i)
      for (std::size_t j = i + 1; j < nn; ++j) {
        const float d = node_distance(ps, nn, i, j);
        const float da = node_distance(a, nn, i, j);
        const float db = node_distance(b, nn, i, j);
        if (da <= cutoff) {
          const float t = d - da;
          e1 += t * t * half_spring;
        }
        if (db <= cutoff) {
          const float t = d - db;
          e2 += t * t * half_spring;
        }
      }
    eng1[s] = e1;
    eng2[s] = e2;
  }
}

void energy_table(const EnergyParameters& p, int32_t n, int32_t m,
                  const Intermediates& intermediates, EnergyTable& table) {
  network_energies(p, n, m, intermediates, table.eng1, table.eng2);
  finish_energy_table(p, n, m, intermediates, table);
}

void finish_energy_table(const EnergyParameters& p, int32_t n, int32_t m,
                         const Intermediates& intermediates, EnergyTable& table) {
  const std::size_t nn = static_cast<std::size_t>(n);
  const std::size_t w = 3 * nn;
  const std::size_t mm = static_cast<std::size_t>(m);

  table.energy.assign(mm, 0.0f);
  for (std::size_t s = 0; s < mm; ++s) {
    const float e1 = table.eng1[s];
    const float e2 = table.eng2[s] - p.offset;
    const float t = e1 - e2;
    table.energy[s] = 0.5f * ((e1 + e2) - std::sqrt(t * t + p.coupling * (4.0f * p.coupling)));
  }

  const float* a = intermediates.data();
  const float* b = intermediates.data() + (mm - 1) * w;
  std::vector<float> d(w), disp(w), line(w);
  for (std::size_t q = 0; q < w; ++q) d[q] = b[q] - a[q];
  const float norm = dotpduct3d(d.data(), d.data(), n);
  table.rate.assign(mm, 0.0f);
  table.diversity.assign(mm, 0.0f);
  for (std::size_t s = 0; s < mm; ++s) {
    const float* ps = intermediates.data() + s * w;
    for (std::size_t q = 0; q < w; ++q) disp[q] = ps[q] - a[q];
    // Coinciding end steps have no line to progress along: Rate 0.
    const float rate = norm == 0.0f ? 0.0f : dotpduct3d(disp.data(), d.data(), n) / norm;
    for (std::size_t q = 0; q < w; ++q) line[q] = rate * d[q] + a[q];
    table.rate[s] = rate;
    table.diversity[s] = rmsd(n, line.data(), ps);
  }
}

void format_energy_table(const EnergyTable& table, std::string& out) {
  static const rec::Format heading("(A)");
  //  1-5 step I5, then Rate, diversity, Energy, Eng1, Eng2 as F12.6 in
  //  columns 6-17, 22-33, 38-49, 54-65, 70-81 (the last 4x writes nothing)
  static const rec::Format row("(I5, 5(F12.6,4x) )");
  rec::format_to(out, heading,
                 {"        Step    Rate      diversity          Energy         Eng1           Eng2"});
  for (std::size_t s = 0; s < table.energy.size(); ++s)
    rec::format_to(out, row,
                   {static_cast<int32_t>(s + 1), table.rate[s], table.diversity[s],
                    table.energy[s], table.eng1[s], table.eng2[s]});
}

void energyevaluating(const std::string& first_id, const std::string& second_id,
                      int32_t common_count, int32_t step_count, int32_t iteration_count,
                      const Intermediates& intermediates, std::vector<float>& step_energies) {
  EnergyParameters p;
  read_energy_function(p);
  EnergyTable table;
  energy_table(p, common_count, step_count, intermediates, table);

  rec::OutFile out(pair_file_name(first_id, second_id,
                                  rec::join({"_Energy Evaluation[", ace(iteration_count, 2), "].dat"})));
  format_energy_table(table, out.buffer());
  out.close();
  step_energies = std::move(table.energy);
}

}  // namespace tp
