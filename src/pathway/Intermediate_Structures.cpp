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

namespace {

// Whether a piece ends with its far end (c = n) or just before it.
enum class FarEnd : uint8_t { included, excluded };

// Adds the n + 1 (FarEnd::included) or n structures f * d + base, f = c / n,
// of one piece to the steps from position `pos` on, `dir` = +1 or -1 apart.
void piece(std::size_t w, int64_t n, FarEnd far_end, const float* d, const float* base,
           Intermediates& out, int64_t& pos, int64_t dir) {
  const int64_t last = far_end == FarEnd::included ? n : n - 1;
  const int64_t start = pos;
  threads::parallel_chunks(static_cast<std::size_t>(last + 1), [&](std::size_t uc) {
    const auto c = static_cast<int64_t>(uc);
    const float f = static_cast<float>(c) / static_cast<float>(n);
    float* step = out.data() + static_cast<std::size_t>(start + c * dir) * w;
    for (std::size_t q = 0; q < w; ++q) step[q] = f * d[q] + base[q];
  });
  pos = start + (last + 1) * dir;
}

}  // namespace

void interstru(int32_t iteration_count, int32_t step_count, float rmsd_interval,
               const CoordSet& nodes_a, const CoordSet& nodes_b,
               const Deformations& deform_a, const Deformations& deform_b,
               const RmsdTable& rmsd_table, Intermediates& intermediates) {
  const std::size_t w = nodes_a.size();
  std::vector<float> deformed_a, deformed_b;
  build_deformed(iteration_count, nodes_a, deform_a, deformed_a);
  build_deformed(iteration_count, nodes_b, deform_b, deformed_b);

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
  const float* last_a = deformed_a.data() + static_cast<std::size_t>(iteration_count) * w;
  const float* last_b = deformed_b.data() + static_cast<std::size_t>(iteration_count) * w;

  // Phase A, in order, from position 0.
  int64_t pos = 0;
  for (int32_t i = 1; i <= iteration_count; ++i)
    piece(w, substeps(rmsd_table[i][0], rmsd_interval), FarEnd::excluded,
          deform_a.data() + static_cast<std::size_t>(i - 1) * w,
          deformed_a.data() + static_cast<std::size_t>(i - 1) * w, intermediates, pos, 1);

  // The gap, from the deformed end of the first structure to that of the second.
  std::vector<float> gap_vector(w);
  for (std::size_t q = 0; q < w; ++q) gap_vector[q] = last_b[q] - last_a[q];
  piece(w, gap_n, FarEnd::included, gap_vector.data(), last_a, intermediates, pos, 1);

  // Phase B, reversed: its structure 1 is the last step, and so on backwards.
  pos = step_count - 1;
  for (int32_t i = 1; i <= iteration_count; ++i)
    piece(w, substeps(rmsd_table[i][1], rmsd_interval), FarEnd::excluded,
          deform_b.data() + static_cast<std::size_t>(i - 1) * w,
          deformed_b.data() + static_cast<std::size_t>(i - 1) * w, intermediates, pos, -1);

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
