/*
 * Measures how far the coordinates move over each piece of the pathway and finds the smallest such
 * distance. Each structure is first expanded into rows of coordinates by a running sum of its
 * deformations, and RMSDs are then taken between neighbouring rows of the same structure. Row 0 of
 * the table differs from the rest: it compares the two structures with each other. The caller gets
 * the table and its minimum, and the console gets the same numbers.
 */
#include "pathway/Min_RMSD.hpp"

#include <string>

#include "common/RMSD_Calculator.hpp"
#include "common/records.hpp"

namespace tp {

void build_deformed(int32_t iterations, const CoordSet& nodes, const Deformations& deform,
                    std::vector<float>& deformed) {
  const std::size_t w = nodes.size();
  deformed.assign(w * (static_cast<std::size_t>(iterations) + 1), 0.0f);
  for (std::size_t q = 0; q < w; ++q) deformed[q] = nodes[q];
  for (std::size_t i = 1; i <= static_cast<std::size_t>(iterations); ++i) {
    const float* prev = deformed.data() + (i - 1) * w;
    const float* d = deform.data() + (i - 1) * w;
    float* row = deformed.data() + i * w;
    for (std::size_t q = 0; q < w; ++q) row[q] = prev[q] + d[q];
  }
}

void minrmsd(int32_t iteration_count, const CoordSet& nodes_a, const CoordSet& nodes_b,
             const Deformations& deform_a, const Deformations& deform_b, RmsdTable& rmsd_table,
             float& min_rmsd) {
  const auto n = static_cast<int32_t>(nodes_a.size() / 3);
  // The row width comes from the first structure and also indexes the rows of the second, so both
  // must have the same number of nodes.
  const std::size_t w = nodes_a.size();
  std::vector<float> deformed_a, deformed_b;
  build_deformed(iteration_count, nodes_a, deform_a, deformed_a);
  build_deformed(iteration_count, nodes_b, deform_b, deformed_b);
  auto row_a = [&](int32_t i) { return deformed_a.data() + static_cast<std::size_t>(i) * w; };
  auto row_b = [&](int32_t i) { return deformed_b.data() + static_cast<std::size_t>(i) * w; };

  rmsd_table.assign(static_cast<std::size_t>(iteration_count) + 1, {0.0f, 0.0f});
  for (int32_t i = 1; i <= iteration_count; ++i) {
    rmsd_table[i][0] = geometry::rmsd(n, row_a(i - 1), row_a(i));
    rmsd_table[i][1] = geometry::rmsd(n, row_b(i - 1), row_b(i));
  }
  rmsd_table[0][0] = geometry::rmsd(n, row_a(0), row_b(0));
  // What is left between the structures after all deformations; with no iterations it equals the
  // initial RMSD.
  rmsd_table[0][1] = geometry::rmsd(n, row_a(iteration_count), row_b(iteration_count));

  // The search starts from, and so includes, the row 0 values: rows {5.0, 1.2} and {0.8, 0.9} give
  // 0.8.
  min_rmsd = rmsd_table[0][0];
  for (const auto& row : rmsd_table)
    for (float x : row)
      if (x <= min_rmsd) min_rmsd = x;

  static const std::string stars = std::string(47, '*') + " ";
  static const std::string blank29(29, ' ');
  rec::OutFile& con = rec::OutFile::console();
  con.write("(A)", {stars});
  con.write("(A)", {"RMSD Check : "});
  con.write("(A,F6.3)", {"Initial RMSD bwtween two ending struc. ", rmsd_table[0][0]});
  con.write("(A,F6.3)", {"Final   RMSD bwtween two gap    struc. ", rmsd_table[0][1]});
  con.write("(A)", {blank29});
  for (int32_t r = 0; r <= iteration_count; ++r)
    con.list({r, rmsd_table[r][0], rmsd_table[r][1]});
  con.write("(A)", {blank29});
  con.write("(A,F6.3)", {"The smallest RMSD between adjacent states : ", min_rmsd});
  con.write("(A)", {stars});
  con.write("(A)", {blank29});
}

}  // namespace tp
