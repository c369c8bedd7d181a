#include "common/Cell_Grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace geometry {

namespace {

// At most 2^20 cells along one axis (the reasoning on rounding below relies
// on this bound).
constexpr int64_t kMaxAxisCells = int64_t{1} << 20;

// Cells along an axis: floor(extent / width) + 1, at most 2^20; a single
// cell when the extent (a spread that overflows) or the width is infinite.
int64_t cells_along(double extent, double width) {
  if (!std::isfinite(extent) || !std::isfinite(width)) return 1;
  const double n = std::floor(extent / width) + 1.0;
  if (!(n < static_cast<double>(kMaxAxisCells))) return kMaxAxisCells;
  return std::max<int64_t>(1, static_cast<int64_t>(n));
}

// A cell index along one axis: floor(u / width) kept inside 0 .. cells - 1.
// Clamping only merges cells: two nodes at most one cell step apart stay so.
inline int64_t cell_along(double u, double width, int64_t cells) {
  const double v = u / width;
  if (!(v >= 0.0)) return 0;  // also a not-a-number quotient (inf / inf)
  if (v >= static_cast<double>(cells)) return cells - 1;
  return static_cast<int64_t>(v);
}

}  // namespace

void CellGrid::build(int32_t n, const double* x, const double* y, const double* z,
                     double reach) {
  build_grid(n, x, y, z, reach);
}

void CellGrid::build(int32_t n, const float* x, const float* y, const float* z, double reach) {
  build_grid(n, x, y, z, reach);
}

template <class Real>
void CellGrid::build_grid(int32_t n, const Real* x, const Real* y, const Real* z,
                          double reach) {
  const std::size_t nn = n > 0 ? static_cast<std::size_t>(n) : 0;
  const Real* c[3] = {x, y, z};
  cells_[0] = cells_[1] = cells_[2] = 1;

  // Nodes with a coordinate that is not finite stay out (cell -1).  The box
  // of the others, in 8-byte reals (a 4-byte coordinate widens exactly).
  cell_of_.assign(nn, -1);
  int64_t placed = 0;
  double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {0.0, 0.0, 0.0};
  for (std::size_t i = 0; i < nn; ++i) {
    const double v[3] = {static_cast<double>(x[i]), static_cast<double>(y[i]),
                         static_cast<double>(z[i])};
    if (!(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]))) continue;
    for (int k = 0; k < 3; ++k) {
      if (placed == 0 || v[k] < lo[k]) lo[k] = v[k];
      if (placed == 0 || v[k] > hi[k]) hi[k] = v[k];
    }
    cell_of_[i] = 0;
    ++placed;
  }
  double extent[3];
  double widest = 0.0;  // the largest finite extent
  for (int k = 0; k < 3; ++k) {
    extent[k] = hi[k] - lo[k];  // not finite when the spread overflows
    if (std::isfinite(extent[k])) widest = std::max(widest, extent[k]);
  }

  // Cell width: the reach with a relative margin of 1e-6.  Two nodes at
  // most `reach` apart along an axis have exact quotients (x - low) / width
  // that differ by at most 1 / (1 + 1e-6) < 1 - 0.9e-6.  The computed
  // quotient rounds twice (u = x - low, then u / width), each time by at
  // most 2^-53 of itself.  Only quotients below 2^20 + 1 matter, since
  // above the last cell (cells <= 2^20) clamping puts both nodes in the same
  // cell, so each moves by less than 2^21 * 2^-52 < 1e-9: the computed
  // quotients still differ by less than 1 and their floors by at most 1.
  // Widening the cells only shrinks the difference.
  double width = std::numeric_limits<double>::infinity();  // a single cell
  if (!std::isnan(reach)) {
    width = reach * (1.0 + 1e-6);
    // No axis needs more than 2^20 cells; this also gives a reach of zero
    // or less a positive width.
    width = std::max(width, widest * 0x1p-20);
    if (!(width > 0.0)) width = std::numeric_limits<double>::infinity();  // all nodes coincide
  }
  // Wider cells while the grid would hold many more cells than nodes.
  const double max_cells = 2.0 * static_cast<double>(placed) + 64.0;
  for (;;) {
    for (int k = 0; k < 3; ++k) cells_[k] = cells_along(extent[k], width);
    const double total = static_cast<double>(cells_[0]) * static_cast<double>(cells_[1]) *
                         static_cast<double>(cells_[2]);
    if (total <= max_cells || !std::isfinite(width)) break;
    width *= 1.5;
  }
  const int64_t ncells = cells_[0] * cells_[1] * cells_[2];

  // Counting sort of the nodes into cells, stable: the nodes of a cell are
  // laid down from the last node backwards, so they end up in increasing
  // order and first_[k] at the start of cell k.
  first_.assign(static_cast<std::size_t>(ncells) + 1, 0);
  for (std::size_t i = 0; i < nn; ++i) {
    if (cell_of_[i] < 0) continue;
    int64_t cell = 0;
    for (int k = 2; k >= 0; --k)
      cell = cell * cells_[k] +
             cell_along(static_cast<double>(c[k][i]) - lo[k], width, cells_[k]);
    cell_of_[i] = cell;
    ++first_[static_cast<std::size_t>(cell)];
  }
  for (std::size_t k = 1; k < first_.size(); ++k) first_[k] += first_[k - 1];
  nodes_.resize(static_cast<std::size_t>(placed));
  for (std::size_t i = nn; i-- > 0;)
    if (cell_of_[i] >= 0)
      nodes_[static_cast<std::size_t>(--first_[static_cast<std::size_t>(cell_of_[i])])] =
          static_cast<int32_t>(i);
}

}  // namespace geometry
