#include "pathway/Intermediate_Structures.hpp"

#include <string>

#include "common/Threads.hpp"
#include "common/records.hpp"
#include "pathway/Min_RMSD.hpp"

namespace tp {

int64_t substeps(float x, float rmsd_interval) {
  if (x >= rmsd_interval) {
    const float q = x / rmsd_interval;
    if (!(q < 2147483648.0f)) return kTooManySteps;  // also an infinite quotient
    return static_cast<int32_t>(q);
  }
  return 1;
}

int64_t deformation_steps(int32_t iteration_count, float rmsd_interval,
                          const RmsdTable& rmsd_table, int side) {
  // At most 2^31 - 1 pieces of at most 2^31 steps: the sum fits.
  int64_t total = 0;
  for (int32_t i = 1; i <= iteration_count; ++i)
    total += substeps(rmsd_table[static_cast<std::size_t>(i)][static_cast<std::size_t>(side)],
                      rmsd_interval);
  return total;
}

int64_t planned_steps(int32_t iteration_count, float rmsd_interval, const RmsdTable& rmsd_table) {
  const int64_t total = deformation_steps(iteration_count, rmsd_interval, rmsd_table, 0) +
                        substeps(rmsd_table[0][1], rmsd_interval) + 1 +
                        deformation_steps(iteration_count, rmsd_interval, rmsd_table, 1);
  return total < kTooManySteps ? total : kTooManySteps;
}

void path_pieces(int32_t iteration_count, float rmsd_interval, const CoordSet& nodes_a,
                 const CoordSet& nodes_b, const Deformations& deform_a,
                 const Deformations& deform_b, const RmsdTable& rmsd_table, PathPieces& path) {
  const std::size_t w = nodes_a.size();
  path.width = w;
  path.pieces.clear();
  build_deformed(iteration_count, nodes_a, deform_a, path.deformed_a);
  build_deformed(iteration_count, nodes_b, deform_b, path.deformed_b);
  const float* last_a = path.deformed_a.data() + static_cast<std::size_t>(iteration_count) * w;
  const float* last_b = path.deformed_b.data() + static_cast<std::size_t>(iteration_count) * w;
  auto at = [w](const auto& v, int32_t i) { return v.data() + static_cast<std::size_t>(i) * w; };

  // The first structure's deformations, in order, from step 0.
  int64_t pos = 0;
  for (int32_t i = 1; i <= iteration_count; ++i) {
    const int64_t n = substeps(rmsd_table[static_cast<std::size_t>(i)][0], rmsd_interval);
    path.pieces.push_back({at(deform_a, i - 1), at(path.deformed_a, i - 1), n, pos, true, false});
    pos += n;
  }
  // The gap, from the deformed end of the first structure to that of the
  // second, its far end included.
  path.gap_vector.resize(w);
  for (std::size_t q = 0; q < w; ++q) path.gap_vector[q] = last_b[q] - last_a[q];
  const int64_t gap_n = substeps(rmsd_table[0][1], rmsd_interval);
  path.pieces.push_back({path.gap_vector.data(), last_a, gap_n, pos, true, true});
  pos += gap_n + 1;
  // The second structure's deformations, reversed: its structure 1 is the
  // last step, and so on backwards.
  pos += deformation_steps(iteration_count, rmsd_interval, rmsd_table, 1) - 1;
  for (int32_t i = 1; i <= iteration_count; ++i) {
    const int64_t n = substeps(rmsd_table[static_cast<std::size_t>(i)][1], rmsd_interval);
    path.pieces.push_back({at(deform_b, i - 1), at(path.deformed_b, i - 1), n, pos, false, false});
    pos -= n;
  }
}

namespace {

// The fraction c / n of a piece, in 4-byte reals; `t` of the way on to
// c + 1.
float fraction(int64_t c, float t, int64_t n) {
  return (static_cast<float>(c) + t) / static_cast<float>(n);
}

}  // namespace

void path_point(const PathPieces& path, int64_t s, float t, float* out) {
  // The piece that holds both steps: a backward piece holding step s + 1
  // (whose c + 1 is step s), else the forward piece holding step s.
  const PathPieces::Piece* hold = nullptr;
  float f = 0.0f;
  for (const PathPieces::Piece& p : path.pieces) {
    const int64_t c = p.forward ? s - p.first : p.first - (s + 1);
    if (c < 0 || c > (p.far_end ? p.n : p.n - 1)) continue;
    if (p.forward && hold) continue;  // a backward piece takes precedence
    hold = &p;
    f = p.forward ? fraction(c, t, p.n) : fraction(c, 1.0f - t, p.n);
    if (!p.forward) break;
  }
  if (!hold) return;
  for (std::size_t q = 0; q < path.width; ++q) out[q] = f * hold->d[q] + hold->base[q];
}

void interstru(int32_t iteration_count, int32_t step_count, float rmsd_interval,
               const CoordSet& nodes_a, const CoordSet& nodes_b,
               const Deformations& deform_a, const Deformations& deform_b,
               const RmsdTable& rmsd_table, Intermediates& intermediates) {
  const std::size_t w = nodes_a.size();

  // The counts of the three phases, by the rule of the step planning.
  const int64_t a_count = deformation_steps(iteration_count, rmsd_interval, rmsd_table, 0);
  const int64_t b_count = deformation_steps(iteration_count, rmsd_interval, rmsd_table, 1);
  const int64_t gap_n = substeps(rmsd_table[0][1], rmsd_interval);
  const int64_t g_count = gap_n + 1;

  rec::OutFile& con = rec::OutFile::console();
  static const std::string blank29(29, ' ');
  const int64_t total = a_count + g_count + b_count;
  if (total != step_count) {
    con.write("(A)", {blank29});
    con.write("(A,I6)", {"Error! The total steps in the transition pathway, [Nstp] :", step_count});
    con.write("(A,I6)", {"       The total steps in the transition pathway, [j]    :", total});
    rec::stop_error();
  }

  // A new array: every value is written below, each step by the thread that
  // computes it.
  Intermediates().swap(intermediates);
  intermediates.resize(w * static_cast<std::size_t>(step_count));
  PathPieces path;
  path_pieces(iteration_count, rmsd_interval, nodes_a, nodes_b, deform_a, deform_b, rmsd_table,
              path);
  for (const PathPieces::Piece& p : path.pieces) {
    const int64_t last = p.far_end ? p.n : p.n - 1;
    threads::parallel_chunks(static_cast<std::size_t>(last + 1), [&](std::size_t uc) {
      const auto c = static_cast<int64_t>(uc);
      const float f = fraction(c, 0.0f, p.n);
      float* step =
          intermediates.data() + static_cast<std::size_t>(p.first + (p.forward ? c : -c)) * w;
      for (std::size_t q = 0; q < w; ++q) step[q] = f * p.d[q] + p.base[q];
    });
  }

  static const std::string dashes = "|--------------------------------------------|";
  con.write("(A)", {blank29});
  con.write("(A)", {dashes});
  con.write("(A,I3)", {"| Transition steps [Struc. A]: ", static_cast<int32_t>(a_count)});
  con.write("(A,I3)", {"| Transition steps [Gap]     : ", static_cast<int32_t>(g_count)});
  con.write("(A,I3)", {"| Transition steps [Struc. B]: ", static_cast<int32_t>(b_count)});
  con.write("(A)", {dashes});
  con.write("(A)", {blank29});
}

}  // namespace tp
