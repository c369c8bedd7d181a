// What a load keeps of a structure: its chains, one model, residue spans and
// the alternate location of residues that have several.  Empty fields keep
// everything (the alternate location: each residue's first one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pdb {

struct Selection {
  std::vector<std::string> chains;  // chain names; empty: every chain
  int32_t model = 0;                // 0: all models
  struct Span {
    std::string chain;
    int32_t first, last;  // residue numbers, inclusive
  };
  std::vector<Span> residues;  // empty: every residue
  std::string altloc;          // empty: the first alternate location of each residue
};

}  // namespace pdb
