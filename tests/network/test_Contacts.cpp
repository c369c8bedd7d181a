// The contact definition of the network layer: the search and the contact
// list against the all-pairs definition (pair_r2 strictly below the cutoff
// squared in 4-byte reals) on random, lattice and degenerate node sets, on
// any number of threads, and the cutoff's square where 4- and 8-byte squares
// disagree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "network/Contacts.hpp"
#include "network/Nodes.hpp"
#include "support/test_support.hpp"

namespace {

using network::Nodes;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
  const char* name;
  double cutoff2;
  Nodes nodes;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double c15 = network::cutoff_squared(15.0f);
  {
    Case c{"protein density", c15, {}};
    for (int i = 0; i < 2500; ++i) c.nodes.add(60 * u(gen), 60 * u(gen), 70 * u(gen) - 30);
    all.push_back(std::move(c));
  }
  {  // neighbours exactly at the cutoff are not in contact; just inside they are
    Case at{"lattice at the cutoff", network::cutoff_squared(3.0f), {}};
    Case inside{"lattice inside the cutoff",
                network::cutoff_squared(std::nextafter(3.0f, 4.0f)), {}};
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k) {
          at.nodes.add(3.0 * i, 3.0 * j, 3.0 * k);
          inside.nodes.add(3.0 * i, 3.0 * j, 3.0 * k);
        }
    all.push_back(std::move(at));
    all.push_back(std::move(inside));
  }
  {  // nodes that are not finite, coincident nodes, clusters far apart
    Case c{"odd nodes", c15, {}};
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 60; ++i) c.nodes.add(1e5 * k + 20 * u(gen), 20 * u(gen), 20 * u(gen));
    c.nodes.add(kNaN, 1, 1);
    c.nodes.add(1, std::numeric_limits<double>::infinity(), 1);
    c.nodes.add(c.nodes.x[3], c.nodes.y[3], c.nodes.z[3]);
    all.push_back(std::move(c));
  }
  Nodes few;
  for (int i = 0; i < 50; ++i) few.add(u(gen), u(gen), u(gen));
  for (const auto& [name, cutoff2] : {std::pair{"zero cutoff", 0.0}, std::pair{"negative cutoff", -1.0},
                                      std::pair{"cutoff not a number", kNaN}})
    all.push_back({name, cutoff2, few});
  Nodes one;
  one.add(0, 0, 0);
  all.push_back({"one node", c15, one});
  all.push_back({"no nodes", c15, {}});
  return all;
}

// The definition: every ordered pair, node by node, neighbours by index.
std::vector<std::pair<int32_t, int32_t>> all_pairs(const Nodes& nodes, double cutoff2) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (int32_t i = 0; i < nodes.size(); ++i)
    for (int32_t j = 0; j < nodes.size(); ++j)
      if (j != i && network::pair_r2(nodes, i, j) < cutoff2) pairs.emplace_back(i, j);
  return pairs;
}

}  // namespace

TEST(Contacts, TheSearchAndTheListAreThePairsOfTheDefinitionInOrder) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const auto want = all_pairs(c.nodes, c.cutoff2);
    std::vector<std::pair<int32_t, int32_t>> visited;
    network::for_each_contact(c.nodes, c.cutoff2,
                              [&](int32_t i, int32_t j) { visited.emplace_back(i, j); });
    EXPECT_TRUE(visited == want) << visited.size() << " pairs visited, " << want.size() << " wanted";
    for (const int threads : {1, 2, 7}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      const ts::ThreadCount count(threads);
      network::Contacts contacts;
      network::find_contacts(c.nodes, c.cutoff2, contacts);
      ASSERT_EQ(contacts.start.size(), static_cast<std::size_t>(c.nodes.size()) + 1);
      std::vector<std::pair<int32_t, int32_t>> listed;
      for (int32_t i = 0; i < c.nodes.size(); ++i)
        for (int64_t p = contacts.start[i]; p < contacts.start[i + 1]; ++p)
          listed.emplace_back(i, contacts.index[static_cast<std::size_t>(p)]);
      EXPECT_EQ(contacts.start.back(), static_cast<int64_t>(contacts.index.size()));
      EXPECT_TRUE(listed == want) << listed.size() << " pairs listed, " << want.size() << " wanted";
    }
  }
  // The lattice cases are what they claim: no neighbour at the cutoff, the
  // six axis neighbours of an inner node just inside it.
  const std::vector<Case> all = cases();
  network::Contacts at, inside;
  network::find_contacts(all[1].nodes, all[1].cutoff2, at);
  network::find_contacts(all[2].nodes, all[2].cutoff2, inside);
  EXPECT_TRUE(at.index.empty());
  EXPECT_EQ(inside.count(8 * 8 * 3 + 8 * 3 + 3), 6);
}

// The cutoff is squared in 4-byte reals: a pair whose squared distance lies
// between that square and the square in 8-byte reals is in contact exactly
// when the 4-byte square is the larger.
TEST(Contacts, TheCutoffIsSquaredIn4ByteReals) {
  int checked = 0;
  for (const float cutoff : {0.1f, 0.3f, 1.1f, 7.7f, 13.0f, 15.3f}) {
    SCOPED_TRACE(cutoff);
    const double single = network::cutoff_squared(cutoff);
    const double wide = static_cast<double>(cutoff) * static_cast<double>(cutoff);
    if (single == wide) continue;
    // A distance whose square (as pair_r2 forms it) lies strictly between.
    double r = std::sqrt(0.5 * (single + wide));
    Nodes pair;
    pair.add(r, 0, 0);
    pair.add(0, 0, 0);
    const double r2 = network::pair_r2(pair, 0, 1);
    ASSERT_TRUE(r2 > std::min(single, wide) && r2 < std::max(single, wide)) << r2;
    network::Contacts contacts;
    network::find_contacts(pair, single, contacts);
    EXPECT_EQ(contacts.index.size(), single > wide ? 2u : 0u);
    ++checked;
  }
  EXPECT_GE(checked, 4);
}
