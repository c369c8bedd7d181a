/*
 * Builds the block rows in one pass over the contact lists, appending pair blocks as neighbours
 * come up and leaving nine zeros where the diagonal belongs. Once a row is complete, its diagonal
 * block is computed and written over those zeros. Columns come out ascending only if each node's
 * contacts are.
 */
#include "modes/Block_Hessian.hpp"

#include <cmath>
#include <stdexcept>

#include "network/Springs.hpp"

namespace modes {

BlockHessian block_hessian(const network::NodeView& nodes, const std::vector<int64_t>& start,
                           const std::vector<int32_t>& index, double gamma) {
  BlockHessian h;
  h.n = nodes.size();
  const int32_t n = h.n;
  const int64_t entries = static_cast<int64_t>(index.size()) + n;
  h.row.resize(static_cast<std::size_t>(n) + 1);
  h.col.reserve(static_cast<std::size_t>(entries));
  h.block.reserve(9 * static_cast<std::size_t>(entries));
  double b[3][3];
  for (int32_t i = 0; i < n; ++i) {
    h.row[i] = static_cast<int64_t>(h.col.size());
    int64_t d = -1;  // the entry of the diagonal block
    // Runs one step past the list, where j = n exceeds every i, so a row without later neighbours
    // still gets its diagonal: i = 2 with contacts 0 and 1 gives columns 0, 1, 2.
    for (int64_t p = start[i]; p <= start[i + 1]; ++p) {
      const int32_t j = p < start[i + 1] ? index[static_cast<std::size_t>(p)] : n;
      if (d < 0 && j > i) {
        d = static_cast<int64_t>(h.col.size());
        h.col.push_back(i);
        h.block.insert(h.block.end(), 9, 0.0);
      }
      if (j == n) break;
      network::pair_block(nodes, gamma, i, j, b);
      h.col.push_back(j);
      for (int a = 0; a < 3; ++a)
        for (int c = 0; c < 3; ++c) h.block.push_back(b[a][c]);
    }
    network::diagonal_block(nodes, gamma, i, index.data() + start[i], index.data() + start[i + 1],
                            b);
    // Taken only after the row's last append, which may move the storage; the index d stays valid
    // throughout.
    double* diagonal = &h.block[9 * static_cast<std::size_t>(d)];
    for (int a = 0; a < 3; ++a)
      for (int c = 0; c < 3; ++c) diagonal[3 * a + c] = b[a][c];
  }
  h.row[n] = static_cast<int64_t>(h.col.size());
  for (const double v : h.block)
    if (!std::isfinite(v)) throw std::invalid_argument("modes: a Hessian element is not finite");
  return h;
}

}  // namespace modes
