// Networks of the modes tests: nodes of a PDB file or at random, and their
// contact lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "network/Contacts.hpp"
#include "network/Nodes.hpp"
#include "support/test_support.hpp"

namespace modestest {

using network::Nodes;

inline network::Contacts contacts_of(const Nodes& n, float cutoff) {
  network::Contacts c;
  network::find_contacts(n, network::cutoff_squared(cutoff), c);
  return c;
}

// The coordinates of the ATOM records of a PDB file (columns 31-54), but
// those of the residues named in `skipped` (columns 18-20).
inline Nodes pdb_nodes(const std::string& path, const std::vector<std::string>& skipped = {}) {
  Nodes n;
  std::istringstream in(ts::read_file(path));
  for (std::string l; std::getline(in, l);)
    if (l.compare(0, 6, "ATOM  ") == 0 &&
        std::find(skipped.begin(), skipped.end(), l.substr(17, 3)) == skipped.end())
      n.add(std::stod(l.substr(30, 8)), std::stod(l.substr(38, 8)), std::stod(l.substr(46, 8)));
  return n;
}

// Nodes at random in a cube of side `side` around `origin`, at protein density when
// side^3 / count is about 110.
inline Nodes random_nodes(int count, double side, uint32_t seed, double origin = 0.0) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(origin, origin + side);
  Nodes n;
  for (int i = 0; i < count; ++i) n.add(u(gen), u(gen), u(gen));
  return n;
}

}  // namespace modestest
