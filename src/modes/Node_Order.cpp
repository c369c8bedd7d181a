/*
 * Renumbers a network by the cells of a grid and later carries the solution back to the caller's
 * numbering. The contact list is checked first, then the grid yields the permutation, and its
 * inverse translates the neighbour indices. The permutation stays in the returned order, which
 * restore_order needs unchanged to undo the renumbering.
 */
#include "modes/Node_Order.hpp"

#include <algorithm>
#include <stdexcept>

#include "common/Cell_Grid.hpp"
#include "modes/Pair_Hessian.hpp"
#include "network/Contacts.hpp"

namespace modes {

namespace {

// The faults the solver would find, found in the user's order so that their
// messages name the user's nodes.
void check_pairs(const network::NodeView& nodes, const std::vector<int64_t>& start,
                 const std::vector<int32_t>& index) {
  const int32_t n = nodes.size();
  // The entry of pair (j, i) in row j, i < j, as the rows i = 0, 1, ... meet it.
  std::vector<int64_t> mirror(start.begin(), start.end() - 1);
  for (int32_t i = 0; i < n; ++i)
    for (int64_t e = start[i]; e < start[i + 1]; ++e) {
      const int32_t j = index[static_cast<std::size_t>(e)];
      if (network::pair_r2(nodes, i, j) == 0.0)
        throw std::invalid_argument(coincident_contact(i, j));
      if (j < i) continue;
      // The cursor of row j moves one entry for each lower row that names j. If row 5 begins with
      // 1 and 3, row 1 must meet the first entry and row 3 the second, which relies on increasing
      // lists.
      const int64_t back = mirror[static_cast<std::size_t>(j)]++;
      // The bound is tested first, so an exhausted row j is not read past its end.
      if (back >= start[j + 1] || index[static_cast<std::size_t>(back)] != i)
        throw std::invalid_argument(one_sided_contact(i, j));
    }
}

}  // namespace

NodeOrder spatial_order(const std::vector<double>& x, const std::vector<double>& y,
                        const std::vector<double>& z, const std::vector<int64_t>& start,
                        const std::vector<int32_t>& index, const std::vector<double>& w) {
  const network::NodeView nodes(x, y, z, w);
  check_pairs(nodes, start, index);
  const int32_t n = nodes.size();
  NodeOrder o;
  {
    // The inner block releases the grid before the reordered arrays are allocated.
    geometry::CellGrid grid;
    grid.build(n, x.data(), y.data(), z.data(), kSpatialCell);
    o.old = grid.order();
  }
  std::vector<int32_t> position(static_cast<std::size_t>(n));
  // Inverts the permutation: old = {2, 0, 1} gives position = {1, 2, 0}, so user node 0 is now
  // node 1.
  for (int32_t k = 0; k < n; ++k) position[static_cast<std::size_t>(o.old[k])] = k;
  o.x.resize(static_cast<std::size_t>(n));
  o.y.resize(o.x.size());
  o.z.resize(o.x.size());
  o.w.resize(o.x.size());
  o.start.resize(o.x.size() + 1);
  o.index.resize(index.size());
  o.start[0] = 0;
  for (int32_t k = 0; k < n; ++k) {
    const auto i = static_cast<std::size_t>(o.old[static_cast<std::size_t>(k)]);
    o.x[k] = x[i];
    o.y[k] = y[i];
    o.z[k] = z[i];
    o.w[k] = w[i];
    const int64_t first = o.start[k];
    int64_t e = first;
    for (int64_t p = start[i]; p < start[i + 1]; ++p)
      o.index[static_cast<std::size_t>(e++)] = position[static_cast<std::size_t>(index[p])];
    // Renumbering scrambles the neighbours of a row, and the products by pairs rely on increasing
    // indices.
    std::sort(o.index.begin() + first, o.index.begin() + e);
    o.start[k + 1] = e;
  }
  return o;
}

void restore_order(const NodeOrder& order, ModeSet& set) {
  const std::size_t n = order.old.size();
  const std::size_t size = 3 * n;
  std::vector<double> column(size);
  // The vectors lie end to end, 3 n values each, so the loop takes one whole vector per pass and
  // none when the set is empty.
  for (std::size_t c = 0; c * size < set.vectors.size(); ++c) {
    double* v = set.vectors.data() + c * size;
    // Rows are scattered into a separate column because writing them straight into v would
    // overwrite rows not yet moved.
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t a = 0; a < 3; ++a) column[3 * static_cast<std::size_t>(order.old[k]) + a] = v[3 * k + a];
    std::copy(column.begin(), column.end(), v);
  }
}

}  // namespace modes
