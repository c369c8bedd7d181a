// One network built both ways from the network layer: the Hessian file of
// anm::hessian_assembly and the modes solver's operators (the block Hessian
// of the factorisations and the dense solution, the pair Hessian of the
// Lanczos products) hold the same elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "anm_fixture.hpp"
#include "modes/Block_Hessian.hpp"
#include "modes/Pair_Hessian.hpp"
#include "network/Contacts.hpp"
#include "network/Nodes.hpp"
#include "network/Springs.hpp"
#include "support/test_support.hpp"

namespace {

struct Network {
  const char* name;
  network::Nodes nodes;
  float cutoff, force;
};

// Two weights whose springs k_12 = 0.7 w1 w2 and k_21 = 0.7 w2 w1 round to
// different 4-byte reals.
constexpr double kW1 = 1.592840790217692, kW2 = 1.1659312827780466;

// 1UBI's CA atoms and a random network at protein density with uneven
// weights, the last two nodes with the weights above.
std::vector<Network> networks() {
  std::mt19937_64 gen(17);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Network ubiquitin{"1ubi", {}, 15.0f, 0.7f}, cube{"cube", {}, 12.0f, 0.7f};
  std::istringstream in(ts::read_file(ts::data("pdb1ubi_ca.pdb")));
  for (std::string l; std::getline(in, l);)
    if (l.compare(0, 6, "ATOM  ") == 0)
      ubiquitin.nodes.add(std::stod(l.substr(30, 8)), std::stod(l.substr(38, 8)),
                          std::stod(l.substr(46, 8)), 0.5 + 1.5 * u(gen));
  for (int i = 0; i < 498; ++i)
    cube.nodes.add(37 * u(gen), 37 * u(gen), 37 * u(gen), 0.5 + 1.5 * u(gen));
  cube.nodes.add(18, 18, 18, kW1);
  cube.nodes.add(21, 18, 18, kW2);
  return {ubiquitin, cube};
}

bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The elements of a Hessian file by (row, column), their value texts.
std::map<std::pair<int32_t, int32_t>, std::string> file_elements(const std::string& text) {
  std::map<std::pair<int32_t, int32_t>, std::string> elements;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    elements[{std::stoi(l.substr(0, 8)), std::stoi(l.substr(8, 8))}] = l.substr(19);
  return elements;
}

}  // namespace

// The blocks are the network layer's, unrounded and bit for bit, in the block
// Hessian, in the diagonal of the pair Hessian, and (rounded as the file
// rounds) in the Hessian file, which holds no other element.
TEST(HessianOperators, TheFileAndTheModesOperatorsHoldTheLayersBlocks) {
  static const rec::Format kValue("(E22.15)");
  for (const Network& net : networks()) {
    SCOPED_TRACE(net.name);
    ts::TempDir dir;
    ts::ScopedCwd cwd(dir.path());
    anm::Contacts contacts;
    ASSERT_TRUE(anmtest::assemble_quietly("both", net.nodes, net.cutoff, net.force,
                                          anm::RijSum::omitted, contacts));
    const auto file = file_elements(dir.read("both_Hessian.dat"));
    const double gamma = static_cast<double>(net.force);
    const network::NodeView nodes(net.nodes);
    const modes::BlockHessian blocks =
        modes::block_hessian(nodes, contacts.start, contacts.index, gamma);
    const modes::PairHessian pairs = modes::pair_hessian(nodes, contacts.start, contacts.index, gamma);
    ASSERT_EQ(blocks.n, nodes.size());

    int64_t elements = 0, block_faults = 0, file_faults = 0, pair_faults = 0;
    for (int32_t i = 0; i < nodes.size(); ++i) {
      ASSERT_EQ(blocks.row[i + 1] - blocks.row[i], contacts.count(i) + 1);
      const int32_t* neighbours = contacts.index.data();
      for (int64_t e = blocks.row[i]; e < blocks.row[i + 1]; ++e) {
        const int32_t j = blocks.col[e];
        double want[3][3];
        if (j == i)
          network::diagonal_block(nodes, gamma, i, neighbours + contacts.start[i],
                                  neighbours + contacts.start[i + 1], want);
        else
          network::pair_block(nodes, gamma, i, j, want);
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) {
            const double v = blocks.block[9 * static_cast<std::size_t>(e) + 3 * a + b];
            block_faults += !same_bits(v, want[a][b]);
            if (j == i && a == b) pair_faults += !same_bits(pairs.diagonal[3 * i + a], v);
            // The file: the blocks j >= i, the diagonal ones on and above
            // their diagonal, each element above the diagonal mirrored.
            if (j < i || (j == i && b < a) || v == 0.0) continue;
            const int32_t row = 3 * i + a + 1, column = 3 * j + b + 1;
            const std::string text = rec::format(kValue, {anm::hessian_rounding(v)});
            for (const auto& at : {std::pair{row, column}, std::pair{column, row}}) {
              const auto found = file.find(at);
              if (found == file.end() || found->second != text) {
                if (++file_faults <= 5)
                  ADD_FAILURE() << "element (" << at.first << ", " << at.second << "): the file has "
                                << (found == file.end() ? "none" : found->second) << ", the modes "
                                << text;
              }
              ++elements;
              if (row == column) break;
            }
          }
      }
    }
    EXPECT_EQ(block_faults, 0);
    EXPECT_EQ(pair_faults, 0);
    EXPECT_EQ(file_faults, 0);
    EXPECT_EQ(static_cast<int64_t>(file.size()), elements);
    EXPECT_GT(elements, 20 * nodes.size());
  }
}

// The products of the pair Hessian, by pairs and by rows alike, are the
// columns of the block Hessian's rows, row i with its own springs k_ij (the
// last two nodes have k_ij and k_ji a 4-byte rounding apart).  They form a
// pair's share as (k_ij / r2) d (d'x), not through the block's
// ((d_a k_ij) d_b) / r2, so they agree to the last few bits, not exactly.
TEST(HessianOperators, ThePairProductsAreTheBlockColumns) {
  using Products = modes::SolveOptions::Products;
  const Network net = networks()[1];
  const network::NodeView nodes(net.nodes);
  const double force = static_cast<double>(net.force);
  ASSERT_NE(network::spring_constant(force, kW1, kW2), network::spring_constant(force, kW2, kW1));
  network::Contacts contacts;
  network::find_contacts(nodes, network::cutoff_squared(net.cutoff), contacts);
  const double gamma = static_cast<double>(net.force);
  const modes::BlockHessian blocks = modes::block_hessian(nodes, contacts.start, contacts.index, gamma);
  modes::PairHessian by_pairs = modes::pair_hessian(nodes, contacts.start, contacts.index, gamma);
  modes::PairHessian by_rows = modes::pair_hessian(nodes, contacts.start, contacts.index, gamma);
  by_pairs.share(1, Products::pairs);
  by_rows.share(3, Products::rows);
  const auto size = static_cast<std::size_t>(by_pairs.rows());
  ASSERT_EQ(size, 3 * static_cast<std::size_t>(nodes.size()));
  std::vector<double> unit(size, 0.0), y(size), y_rows(size);
  int64_t faults = 0, row_faults = 0;
  double worst = 0.0;
  for (std::size_t c = 0; c < size; ++c) {
    unit[c] = 1.0;
    by_pairs.perform_op(unit.data(), y.data());
    by_rows.perform_op(unit.data(), y_rows.data());
    unit[c] = 0.0;
    const auto m = static_cast<int32_t>(c / 3);
    const auto b = static_cast<int>(c % 3);
    for (int32_t i = 0; i < nodes.size(); ++i)
      for (int a = 0; a < 3; ++a) {
        // Element (3i + a, c) and the sum of the magnitudes it comes from.
        double want = 0.0, scale = 0.0;
        for (int64_t e = blocks.row[i]; e < blocks.row[i + 1]; ++e) {
          const double v = blocks.block[9 * static_cast<std::size_t>(e) + 3 * a + b];
          if (blocks.col[e] == m) want = v;
          if (blocks.col[e] != i) scale += std::fabs(v);
        }
        const std::size_t r = 3 * static_cast<std::size_t>(i) + a;
        row_faults += !same_bits(y[r], y_rows[r]);
        const double off = std::fabs(y[r] - want);
        if (off > 16 * std::numeric_limits<double>::epsilon() * scale) ++faults;
        if (scale > 0) worst = std::max(worst, off / scale);
      }
  }
  EXPECT_EQ(faults, 0) << "worst difference " << worst << " of the magnitudes summed";
  EXPECT_EQ(row_faults, 0);
}
