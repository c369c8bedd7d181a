// The part of a structure a run works on: chains, a model, residue spans and
// the alternate location kept.  An empty list or 0 leaves that choice open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pdb {

struct Selection {
  std::vector<std::string> chains;
  int32_t model = 0; /*0: all*/
  struct Span {
    std::string chain;
    int32_t first, last;
  };
  std::vector<Span> residues;
  std::string altloc;
};

}  // namespace pdb
