// The sparse Hessian by its definition, literally: all ordered pairs for the
// diagonal blocks, all ordered pairs again for the off-diagonal blocks, every
// element through the "(2I8,3x,E)" scratch file, then the unordered pairs for
// the statistics.  The reference that the cell-grid assembly is checked
// against (tests) and timed against (bench/bench_hessian.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/records.hpp"
#include "network/Nodes.hpp"
#include "support/scratch.hpp"

namespace anmtest {

using network::Nodes;

struct Totals {
  int64_t nnz = 0, bonds = 0;
  double rij = 0.0;
};

// Writes the Hessian file `file` of the nodes and returns its element count,
// the bond count and the sum of the squared bond lengths.
inline Totals all_pairs_hessian(const std::string& file, const Nodes& nd, float cutoff,
                                float force) {
  static const rec::Format kScratch("(2I8,3x,E)");
  static const rec::Format kRecord("(2I8,3x,E22.15)");
  const auto n = static_cast<int32_t>(nd.x.size());
  const double c2 = static_cast<double>(cutoff * cutoff);
  const double k = static_cast<double>(force);
  Totals t;
  rec::OutFile out(file);
  ts::Scratch scratch;
  int64_t written = 0;
  double h[3][3], d[3], r2 = 0.0;
  auto contact = [&](int32_t i, int32_t j) {
    d[0] = nd.x[i] - nd.x[j];
    d[1] = nd.y[i] - nd.y[j];
    d[2] = nd.z[i] - nd.z[j];
    r2 = (d[1] * d[1] + d[0] * d[0]) + d[2] * d[2];
    return j != i && r2 < c2;
  };
  auto kij = [&](int32_t i, int32_t j) {
    return static_cast<double>(static_cast<float>((k * nd.w[i]) * nd.w[j]));
  };
  for (int32_t i = 0; i < n; ++i) {
    for (auto& row : h)
      for (double& e : row) e = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      if (!contact(i, j)) continue;
      const double kk = kij(i, j);
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) h[a][b] += ((d[a] * kk) * d[b]) / r2;
    }
    for (int a = 0; a < 3; ++a)
      for (int b = a; b < 3; ++b)
        if (h[a][b] != 0.0) {
          scratch.write(kScratch, {3 * i + a + 1, 3 * i + b + 1, h[a][b]});
          ++written;
        }
  }
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      if (!contact(i, j)) continue;
      const double kk = kij(i, j);
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          const double v = 0.0 - ((d[a] * kk) * d[b]) / r2;
          if (v != 0.0 && 3 * j + b >= 3 * i + a) {
            scratch.write(kScratch, {3 * i + a + 1, 3 * j + b + 1, v});
            ++written;
          }
        }
    }
  scratch.rewind();
  for (int64_t e = 0; e < written; ++e) {
    int32_t row = 0, column = 0;
    double v = 0.0;
    scratch.read(kScratch, {row, column, v});
    out.write(kRecord, {row, column, v});
    ++t.nnz;
    if (row < column) {
      out.write(kRecord, {column, row, v});
      ++t.nnz;
    }
  }
  scratch.close();
  out.close();
  for (int32_t i = 0; i + 1 < n; ++i)
    for (int32_t j = i + 1; j < n; ++j)
      if (contact(i, j)) {
        ++t.bonds;
        t.rij += r2;
      }
  return t;
}

}  // namespace anmtest
