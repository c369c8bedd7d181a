#include "pathway/Energy_evaluation.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#include "common/Cell_Grid.hpp"
#include "common/Math_Subroutine.hpp"
#include "common/Parameters.hpp"
#include "common/Pair_Names.hpp"
#include "common/RMSD_Calculator.hpp"
#include "common/Threads.hpp"
#include "common/records.hpp"
#include "pathway/Energy_Plot.hpp"
#include "pathway/Program_Usage.hpp"

namespace tp {

namespace {

// Largest pair list kept in memory (16 bytes a pair, 256 MB); a denser
// network is summed by visiting every pair.
constexpr int64_t kMaxPairs = int64_t{1} << 24;

// Squared distance of nodes i and j, in 8-byte reals (for pre-selection only).
double squared_distance(const float* p, std::size_t n, std::size_t i, std::size_t j) {
  const double dx = static_cast<double>(p[i]) - p[j];
  const double dy = static_cast<double>(p[n + i]) - p[n + j];
  const double dz = static_cast<double>(p[2 * n + i]) - p[2 * n + j];
  return dx * dx + dy * dy + dz * dz;
}

// Runs steps(first, last) over the steps 0 .. m - 1 on the worker threads,
// eight or more consecutive steps of about `work` operations each to a
// chunk.  Each step keeps its own order of operations, so its results do
// not depend on the threads.
template <class Steps>
void for_each_step(int32_t m, std::size_t work, Steps&& steps) {
  const std::size_t count = static_cast<std::size_t>(m);
  const std::size_t per_chunk = 8 * std::clamp<std::size_t>((std::size_t{1} << 16) / (work + 1), 1, 8);
  threads::parallel_chunks((count + per_chunk - 1) / per_chunk, [&](std::size_t k) {
    steps(k * per_chunk, std::min(count, (k + 1) * per_chunk));
  });
}

}  // namespace

void read_energy_function(EnergyParameters& p) {
  cli::note_if_missing(usage(), "Energy_Function.inp");
  // Two label records, each holding a word, before every value; every
  // value a finite number.
  params::LabelledFile in("Energy_Function.inp", 2, params::Labels::words);
  for (float* v : {&p.spring, &p.cutoff, &p.coupling, &p.offset}) {
    in.value(*v);
    if (!std::isfinite(*v))
      in.file().fail("free-form read of a real", "the value is not a finite number");
  }
  in.close();
}

bool contact_pairs(int32_t n, const float* first, const float* last, float cutoff,
                   ContactPairs& pairs) {
  const std::size_t nn = static_cast<std::size_t>(n);
  pairs = ContactPairs{};
  if (!(cutoff >= 0.0f)) return true;  // no distance is within a negative cutoff

  // The reach of the exact test da <= cutoff in 4-byte reals.  Where two
  // nodes differ by more than r >= 1e-18 along an axis, that difference, its
  // square (at least 1e-36, clear of the 4-byte underflow), the sums and the
  // root each round by at most 2^-24 of themselves, so the distance exceeds
  // r * (1 - 2.1e-7), and so the cutoff whenever r >= 1.001 cutoff.  Closer
  // nodes can have squares that flush to zero and pass a cutoff of zero:
  // the reach is never below 1e-18.
  const double reach = std::max(static_cast<double>(cutoff) * 1.001, 1.0e-18);
  geometry::CellGrid grid_first, grid_last;
  grid_first.build(n, first, first + nn, first + 2 * nn, reach);
  if (grid_first.placed() != n) return false;  // not finite
  grid_last.build(n, last, last + nn, last + 2 * nn, reach);
  if (grid_last.placed() != n) return false;
  struct Found {
    int32_t j;
    float d_first, d_last;
  };
  // Well above the square of any distance that passes the exact test.
  const double far = static_cast<double>(cutoff) * cutoff * 1.01 + 1.0e-30;
  // Ranges of nodes i on the worker threads, each with its own pairs; they
  // join in node order.  At most 64 ranges: each marks the nodes it has seen
  // in an array of n.
  const int32_t kChunkNodes = std::max(256, n / 64 + 1);
  const std::size_t chunk_count = static_cast<std::size_t>((n + kChunkNodes - 1) / kChunkNodes);
  std::vector<ContactPairs> parts(chunk_count);
  // Pairs found by all ranges together: past kMaxPairs the whole list would
  // be too long, and every range stops.
  std::atomic<int64_t> total{0};
  threads::ordered_chunks(
      chunk_count,
      [&](std::size_t c, std::string&) {
        ContactPairs& part = parts[c];
        std::vector<Found> found;
        std::vector<int32_t> seen(nn, -1);  // the node i for which j was last looked at
        const int32_t first_node = static_cast<int32_t>(c) * kChunkNodes;
        const int32_t last_node = std::min(n, first_node + kChunkNodes);
        for (int32_t i = first_node; i < last_node; ++i) {
          found.clear();
          const std::size_t ui = static_cast<std::size_t>(i);
          // Every node j > i of the 27 cells around i in either structure, once.
          auto look_at = [&](int32_t j) {
            if (j <= i) return;
            const std::size_t uj = static_cast<std::size_t>(j);
            if (seen[uj] == i) return;
            seen[uj] = i;
            // Pairs far outside the cutoff in both structures are dropped on the
            // squared distance; the rest take the exact test.
            if (squared_distance(first, nn, ui, uj) > far && squared_distance(last, nn, ui, uj) > far)
              return;
            const float da = node_distance(first, nn, ui, uj);
            const float db = node_distance(last, nn, ui, uj);
            if (da <= cutoff || db <= cutoff) found.push_back({j, da, db});
          };
          grid_first.for_each_candidate(i, look_at);
          grid_last.for_each_candidate(i, look_at);
          std::sort(found.begin(), found.end(),
                    [](const Found& x, const Found& y) { return x.j < y.j; });
          if (total += static_cast<int64_t>(found.size()); total > kMaxPairs) return;
          for (const Found& f : found) {
            part.i.push_back(i);
            part.j.push_back(f.j);
            part.d_first.push_back(f.d_first);
            part.d_last.push_back(f.d_last);
          }
        }
      },
      [&](std::size_t c, std::string&) {
        if (total > kMaxPairs) return false;
        ContactPairs& part = parts[c];
        auto append = [](auto& to, auto& from) {
          to.insert(to.end(), from.begin(), from.end());
          std::decay_t<decltype(from)>().swap(from);
        };
        append(pairs.i, part.i);
        append(pairs.j, part.j);
        append(pairs.d_first, part.d_first);
        append(pairs.d_last, part.d_last);
        return true;
      });
  if (total > kMaxPairs) {
    pairs = ContactPairs{};
    return false;
  }
  return true;
}

EndNetworks::EndNetworks(const EnergyParameters& p, int32_t n, const float* first,
                         const float* last)
    : n_(n), first_(first), last_(last), cutoff_(p.cutoff), half_spring_(0.5f * p.spring),
      pairs_(), listed_(contact_pairs(n, first, last, p.cutoff, pairs_)) {}

std::size_t EndNetworks::work() const {
  const std::size_t nn = static_cast<std::size_t>(n_);
  return listed_ ? pairs_.j.size() : nn * nn / 2;
}

void EndNetworks::sum(const float* steps, std::size_t first, std::size_t last, float* eng1,
                      float* eng2) const {
  const std::size_t nn = static_cast<std::size_t>(n_);
  const std::size_t w = 3 * nn;
  const float cutoff = cutoff_;
  const float half_spring = half_spring_;
  if (listed_) {
    // Eight steps at a time, one to a lane: their coordinates are
    // interleaved node by node (x of the eight steps, then y, then z), so
    // that every operation of the pair loop acts on the eight steps at once,
    // each lane with the operations and the order of a single step's loop.
    // A pair outside one network adds +0.0 to that network's sum, and adding
    // +0.0 to a sum that starts at +0.0 changes no bit of it, so each sum is
    // that of its network's terms in pair order.
    constexpr std::size_t L = 8;
    const std::size_t np = pairs_.j.size();
    const int32_t* pi = pairs_.i.data();
    const int32_t* pj = pairs_.j.data();
    const float* da = pairs_.d_first.data();
    const float* db = pairs_.d_last.data();
    // Reused by the chunks a thread makes: no allocation a chunk.
    thread_local std::vector<float> lanes;
    lanes.resize(3 * L * nn);
    for (std::size_t s0 = first; s0 < last; s0 += L) {
      // Lanes past the last step repeat it; their sums are not kept.
      for (std::size_t g = 0; g < L; ++g) {
        const float* ps = steps + std::min(s0 + g, last - 1) * w;
        for (std::size_t k = 0; k < nn; ++k)
          for (std::size_t c = 0; c < 3; ++c) lanes[(3 * k + c) * L + g] = ps[c * nn + k];
      }
      float e1[L] = {}, e2[L] = {};
      for (std::size_t q = 0; q < np; ++q) {
        const float* ti = lanes.data() + 3 * L * static_cast<std::size_t>(pi[q]);
        const float* tj = lanes.data() + 3 * L * static_cast<std::size_t>(pj[q]);
        const float d1 = da[q], d2 = db[q];
        const bool keep1 = d1 <= cutoff, keep2 = d2 <= cutoff;
        for (std::size_t g = 0; g < L; ++g) {
          const float dx = ti[g] - tj[g], dy = ti[L + g] - tj[L + g], dz = ti[2 * L + g] - tj[2 * L + g];
          const float d = std::sqrt((dy * dy + dx * dx) + dz * dz);
          const float u = d - d1, v = d - d2;
          const float t1 = u * u * half_spring, t2 = v * v * half_spring;
          e1[g] += keep1 ? t1 : 0.0f;
          e2[g] += keep2 ? t2 : 0.0f;
        }
      }
      for (std::size_t g = 0; g < L && s0 + g < last; ++g) {
        eng1[s0 + g] = e1[g];
        eng2[s0 + g] = e2[g];
      }
    }
    return;
  }
  // Every pair, the end distances recomputed for every step.
  const float* a = first_;
  const float* b = last_;
  for (std::size_t s = first; s < last; ++s) {
    const float* ps = steps + s * w;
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

void network_energies(const EnergyParameters& p, int32_t n, int32_t m,
                      const Intermediates& intermediates, std::vector<float>& eng1,
                      std::vector<float>& eng2) {
  const std::size_t w = 3 * static_cast<std::size_t>(n);
  eng1.assign(static_cast<std::size_t>(m), 0.0f);
  eng2.assign(static_cast<std::size_t>(m), 0.0f);
  const EndNetworks networks(p, n, intermediates.data(),
                             intermediates.data() + static_cast<std::size_t>(m - 1) * w);
  for_each_step(m, networks.work(), [&](std::size_t first, std::size_t last) {
    networks.sum(intermediates.data(), first, last, eng1.data(), eng2.data());
  });
}

float progress_rate(int32_t n, const float* ps, const float* first, const float* d, float norm,
                    float* disp) {
  const std::size_t w = 3 * static_cast<std::size_t>(n);
  for (std::size_t q = 0; q < w; ++q) disp[q] = ps[q] - first[q];
  // Coinciding end steps have no line to progress along: Rate 0.
  return norm == 0.0f ? 0.0f : geometry::dot_product(disp, d, n) / norm;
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
  for (std::size_t s = 0; s < mm; ++s)
    table.energy[s] = two_state_energy(p, table.eng1[s], table.eng2[s]);

  const float* a = intermediates.data();
  const float* b = intermediates.data() + (mm - 1) * w;
  std::vector<float> d(w);
  for (std::size_t q = 0; q < w; ++q) d[q] = b[q] - a[q];
  const float norm = geometry::dot_product(d.data(), d.data(), n);
  table.rate.assign(mm, 0.0f);
  table.diversity.assign(mm, 0.0f);
  threads::parallel_chunks(mm, [&](std::size_t s) {
    std::vector<float> disp(w), line(w);
    const float* ps = intermediates.data() + s * w;
    const float rate = progress_rate(n, ps, a, d.data(), norm, disp.data());
    for (std::size_t q = 0; q < w; ++q) line[q] = rate * d[q] + a[q];
    table.rate[s] = rate;
    table.diversity[s] = geometry::rmsd(n, line.data(), ps);
  });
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
                      int32_t iteration_count, EnergyTable& table, std::vector<float>& step_energies,
                      const TransitionMark* transition) {
  rec::OutFile out(names::energy_file(first_id, second_id, iteration_count, ".dat"));
  std::string text;
  format_energy_table(table, text);
  out.append_records(text);
  out.close();
  energy_plot(first_id, second_id, iteration_count, table, transition);
  step_energies = std::move(table.energy);
}

}  // namespace tp
