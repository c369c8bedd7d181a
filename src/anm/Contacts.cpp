// Contacts of an elastic network with a cell-linked grid.
//
// Cells are cubes at least one cutoff wide (with a small margin for the
// rounding of the cell arithmetic), so every pair in contact lies in the same
// or in neighbouring cells and each node looks at 27 cells.  Nodes are put in
// the cells by a counting sort that keeps increasing node order inside every
// cell; each node's neighbours are then sorted by index, so that sums over
// them run in the order of the all-pairs loops.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "anm/anm.hpp"

namespace anm {

namespace {

// A cell index along one axis: floor(u / width) kept inside 0 .. cells - 1.
// Clamping only merges cells, which keeps every contact within one cell step.
inline int64_t cell_of(double u, double width, int64_t cells) {
  double v = u / width;
  if (!(v >= 0.0)) return 0;  // also a not-a-number quotient
  if (v >= static_cast<double>(cells)) return cells - 1;
  return static_cast<int64_t>(v);
}

struct Axis {
  double low = 0.0;
  double extent = 0.0;  // high - low; not finite when the spread overflows
  int64_t cells = 1;
};

int64_t cells_for(double extent, double width) {
  if (!std::isfinite(extent) || !std::isfinite(width)) return 1;
  const double n = std::floor(extent / width) + 1.0;
  if (!(n < 1048576.0)) return 1048576;  // 2^20 per axis at most
  return std::max<int64_t>(1, static_cast<int64_t>(n));
}

}  // namespace

void find_contacts(const std::vector<double>& x, const std::vector<double>& y,
                   const std::vector<double>& z, double cutoff2, Contacts& contacts) {
  const int32_t n = static_cast<int32_t>(x.size());
  contacts.start.assign(static_cast<std::size_t>(n) + 1, 0);
  contacts.index.clear();
  // No pair passes r2 < cutoff2 when cutoff2 is zero, negative or NaN.
  if (n < 2 || !(cutoff2 > 0.0)) return;

  // Nodes with a coordinate that is not finite have r2 not a number or
  // infinite with every other node: never in contact, kept out of the grid.
  std::vector<int32_t> placed;
  placed.reserve(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    if (std::isfinite(x[i]) && std::isfinite(y[i]) && std::isfinite(z[i])) placed.push_back(i);
  if (placed.size() < 2) return;

  Axis ax[3];
  const std::vector<double>* c[3] = {&x, &y, &z};
  for (int k = 0; k < 3; ++k) {
    double lo = (*c[k])[placed[0]], hi = lo;
    for (int32_t i : placed) {
      lo = std::min(lo, (*c[k])[i]);
      hi = std::max(hi, (*c[k])[i]);
    }
    ax[k].low = lo;
    ax[k].extent = hi - lo;
  }

  // Cell width: the cutoff with a relative margin far above the rounding of
  // u = x - low and u / width, widened while the grid would hold many more
  // cells than nodes.
  double width = std::sqrt(cutoff2) * (1.0 + 1e-6);
  const int64_t max_cells = std::max<int64_t>(64, 2 * static_cast<int64_t>(placed.size()));
  for (;;) {
    for (auto& a : ax) a.cells = cells_for(a.extent, width);
    const double total = static_cast<double>(ax[0].cells) * static_cast<double>(ax[1].cells) *
                         static_cast<double>(ax[2].cells);
    if (total <= static_cast<double>(max_cells) || !std::isfinite(width)) break;
    width *= 1.5;
  }
  const int64_t nx = ax[0].cells, ny = ax[1].cells, nz = ax[2].cells;
  const int64_t ncells = nx * ny * nz;

  // Counting sort of the nodes into cells (stable: increasing node index).
  std::vector<int64_t> cell_of_node(static_cast<std::size_t>(n), -1);
  std::vector<int64_t> cell_start(static_cast<std::size_t>(ncells) + 1, 0);
  for (int32_t i : placed) {
    const int64_t cx = cell_of(x[i] - ax[0].low, width, nx);
    const int64_t cy = cell_of(y[i] - ax[1].low, width, ny);
    const int64_t cz = cell_of(z[i] - ax[2].low, width, nz);
    const int64_t cell = (cz * ny + cy) * nx + cx;
    cell_of_node[i] = cell;
    ++cell_start[cell + 1];
  }
  for (int64_t k = 0; k < ncells; ++k) cell_start[k + 1] += cell_start[k];
  std::vector<int32_t> cell_nodes(placed.size());
  {
    std::vector<int64_t> fill(cell_start.begin(), cell_start.end() - 1);
    for (int32_t i : placed) cell_nodes[fill[cell_of_node[i]]++] = i;
  }

  // Neighbour lists, node by node.
  const double volume_guess = static_cast<double>(placed.size()) * 32.0;
  contacts.index.reserve(static_cast<std::size_t>(std::min(volume_guess, 1e8)));
  for (int32_t i = 0; i < n; ++i) {
    const int64_t first = static_cast<int64_t>(contacts.index.size());
    const int64_t cell = cell_of_node[i];
    if (cell >= 0) {
      const int64_t cx = cell % nx, cy = (cell / nx) % ny, cz = cell / (nx * ny);
      for (int64_t kz = std::max<int64_t>(0, cz - 1); kz <= std::min(nz - 1, cz + 1); ++kz)
        for (int64_t ky = std::max<int64_t>(0, cy - 1); ky <= std::min(ny - 1, cy + 1); ++ky)
          for (int64_t kx = std::max<int64_t>(0, cx - 1); kx <= std::min(nx - 1, cx + 1); ++kx) {
            const int64_t k = (kz * ny + ky) * nx + kx;
            for (int64_t p = cell_start[k]; p < cell_start[k + 1]; ++p) {
              const int32_t j = cell_nodes[p];
              if (j == i) continue;
              if (pair_r2(x, y, z, i, j) < cutoff2) contacts.index.push_back(j);
            }
          }
      std::sort(contacts.index.begin() + first, contacts.index.end());
    }
    contacts.start[i + 1] = static_cast<int64_t>(contacts.index.size());
  }
}

}  // namespace anm
