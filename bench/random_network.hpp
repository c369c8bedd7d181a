// The synthetic networks of the modes benchmarks: n nodes at protein density
// (one node per 110 cubic Angstrom, uniform in a cube, seeded by n) and their
// contacts at a cutoff, built once per size and cutoff.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "network/Contacts.hpp"
#include "network/Nodes.hpp"

namespace bench {

struct Network {
  network::Nodes nodes;
  network::Contacts contacts;
};

inline const Network& network_of(int32_t n, float cutoff) {
  static std::vector<std::pair<std::pair<int32_t, float>, std::unique_ptr<Network>>> cache;
  for (const auto& [key, net] : cache)
    if (key == std::pair{n, cutoff}) return *net;
  auto net = std::make_unique<Network>();
  std::mt19937_64 gen(static_cast<uint64_t>(n));
  std::uniform_real_distribution<double> u(0.0, std::cbrt(110.0 * n));
  for (int32_t i = 0; i < n; ++i) {
    const double x = u(gen), y = u(gen), z = u(gen);
    net->nodes.add(x, y, z);
  }
  network::find_contacts(net->nodes, network::cutoff_squared(cutoff), net->contacts);
  cache.emplace_back(std::pair{n, cutoff}, std::move(net));
  return *cache.back().second;
}

}  // namespace bench
