// A cell-linked grid of nodes, for finding the pairs of nodes closer than a
// cutoff without looking at every pair.
//
// Cells are cubes at least `reach` wide (with a margin for the rounding of
// the cell arithmetic), so two nodes whose coordinates differ by at most
// `reach` along every axis lie in the same or in neighbouring cells, and the
// candidates of a node are the nodes of the 27 cells around it.  The caller
// applies its own exact distance test to the candidates and puts the pairs
// it keeps in its own order; `reach` is the largest difference along one
// axis that its test can accept, the rounding of that test included.
#pragma once

#include <cstdint>
#include <vector>

namespace geometry {

class CellGrid {
 public:
  // Sorts the nodes 0 .. n - 1 at (x[i], y[i], z[i]) into cells.  A node
  // with a coordinate that is not finite is left out of the grid: it has no
  // candidates and is no node's candidate.  A `reach` that is not a number,
  // or infinite, gives a single cell (every node a candidate of every node);
  // a reach of zero or less still keeps coinciding nodes together.  Throws
  // std::bad_alloc when the grid does not fit in memory.
  void build(int32_t n, const double* x, const double* y, const double* z, double reach);
  void build(int32_t n, const float* x, const float* y, const float* z, double reach);

  // Nodes in the grid: n less those left out.
  int32_t placed() const { return static_cast<int32_t>(nodes_.size()); }

  // Calls visit(j) for every node j of the 27 cells around node i, i itself
  // included: cells by increasing z, then y, then x, and within a cell by
  // increasing node index.  Nothing for a node left out of the grid.
  template <class Visit>
  void for_each_candidate(int32_t i, Visit&& visit) const {
    for_each_candidate_run(i, [&](int64_t first, int64_t last) {
      for (int64_t q = first; q < last; ++q) visit(nodes_[static_cast<std::size_t>(q)]);
    });
  }
  // The same candidates as runs of consecutive entries first .. last - 1 of
  // order(), in the same order: visit(first, last), at most nine times.
  template <class Visit>
  void for_each_candidate_run(int32_t i, Visit&& visit) const {
    const int64_t c = cell_of_[static_cast<std::size_t>(i)];
    if (c < 0) return;
    const int64_t nx = cells_[0], ny = cells_[1], nz = cells_[2];
    const int64_t cx = c % nx, cy = (c / nx) % ny, cz = c / (nx * ny);
    const int64_t x0 = cx > 0 ? cx - 1 : 0, x1 = cx + 1 < nx ? cx + 1 : nx - 1;
    for (int64_t z = cz > 0 ? cz - 1 : 0; z <= cz + 1 && z < nz; ++z)
      for (int64_t y = cy > 0 ? cy - 1 : 0; y <= cy + 1 && y < ny; ++y) {
        // The cells x0 .. x1 of one row follow each other in `nodes_`.
        const int64_t row = (z * ny + y) * nx;
        visit(first_[static_cast<std::size_t>(row + x0)], first_[static_cast<std::size_t>(row + x1 + 1)]);
      }
  }
  // The nodes of the grid cell by cell, increasing within a cell.
  const std::vector<int32_t>& order() const { return nodes_; }

 private:
  template <class Real>
  void build_grid(int32_t n, const Real* x, const Real* y, const Real* z, double reach);

  int64_t cells_[3] = {1, 1, 1};  // cells along x, y, z
  std::vector<int64_t> first_;    // first entry of every cell in `nodes_`, and the end
  std::vector<int32_t> nodes_;    // node indices, cell by cell, increasing within a cell
  std::vector<int64_t> cell_of_;  // cell of every node, -1 for a node left out
};

}  // namespace geometry
