/*
 * Converts ranges to and from a flat block of eight numbers, the four lows (model, chain, residue,
 * atom) followed by the four highs, and intersects two such blocks. The layout lets one loop pair
 * low i with high i + 4, so both conversions must keep the same order.
 */
#include "pathway/Common_Range.hpp"

#include <algorithm>

#include "common/records.hpp"

namespace tp {

RangeBlock range_block(const pdb::Range& r) {
  return {r.model_low,  r.chain_low,  r.residue_low,  r.atom_low,
          r.model_high, r.chain_high, r.residue_high, r.atom_high};
}

pdb::Range block_range(const RangeBlock& b) {
  pdb::Range r;
  r.model_low = b[0];
  r.chain_low = b[1];
  r.residue_low = b[2];
  r.atom_low = b[3];
  r.model_high = b[4];
  r.chain_high = b[5];
  r.residue_high = b[6];
  r.atom_high = b[7];
  return r;
}

void commonrange(const RangeBlock& first, const RangeBlock& second, RangeBlock& common_range,
                 int32_t first_node_count, int32_t second_node_count, int32_t& common_capacity) {
  // Residues 5 to 120 and 1 to 100 give 5 to 100. Ranges that do not meet give a low above the
  // high, which stands for an empty range.
  for (int i = 0; i < 4; ++i) {
    common_range[i] = std::max(first[i], second[i]);
    common_range[i + 4] = std::min(first[i + 4], second[i + 4]);
  }
  common_capacity = std::max(first_node_count, second_node_count);

  static const std::string blank(59, ' ');
  static const std::string rule(63, '=');
  static const char* const labels[4] = {"Model   Range  : ", "Chain   Range  : ",
                                        "Residue Range  : ", "Atom    Range  : "};
  rec::OutFile& con = rec::OutFile::console();
  con.list({blank});
  con.write("(A)", {rule});
  for (int i = 0; i < 4; ++i)
    con.write("(A,I5,A,I5)", {labels[i], common_range[i], " to ", common_range[i + 4]});
  con.write("(A)", {rule});
  con.list({blank});
}

}  // namespace tp
