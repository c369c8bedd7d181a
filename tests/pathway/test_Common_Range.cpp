// Common range: the intersection of two ranges, the capacity and the report.
#include <gtest/gtest.h>

#include "pathway/Common_Range.hpp"
#include "pathway_test_util.hpp"

namespace {

// Checks how two index ranges are intersected, how the result is reported, and how a range
// converts to a block and back. A block holds four lows, then four highs, in the order model,
// chain, residue, atom. The common block takes the larger low and the smaller high, so residues -3
// to 250 and 5 to 300 give 5 to 250. Disjoint ranges come back with low above high, not as an
// error.
TEST(CommonRange, IntersectsEveryIndexAndTakesTheLargerNodeCount) {
  struct Case {
    tp::RangeBlock a, b, common;
    int32_t nodes_a, nodes_b, capacity;
  };
  const Case cases[] = {
      // identical ranges
      {{1, 1, 1, 1, 1, 1, 76, 100}, {1, 1, 1, 1, 1, 1, 76, 100}, {1, 1, 1, 1, 1, 1, 76, 100}, 76, 76, 76},
      // residue numbering overlapping in part, more models and chains in one
      {{1, 1, -3, 1, 20, 2, 250, 100}, {2, 1, 5, 1, 3, 3, 300, 100}, {2, 1, 5, 1, 3, 2, 250, 100}, 40, 90, 90},
      // no overlap: a common low above its common high
      {{1, 1, 1, 1, 1, 1, 10, 100}, {1, 1, 20, 1, 1, 1, 30, 100}, {1, 1, 20, 1, 1, 1, 10, 100}, 12, 11, 12},
  };
  for (const Case& c : cases) {
    tp::RangeBlock common{};
    // Starts at a value that no case expects, so a call that leaves it unset fails.
    int32_t capacity = -1;
    pw::begin_capture();
    tp::commonrange(c.a, c.b, common, c.nodes_a, c.nodes_b, capacity);
    pw::end_capture();
    EXPECT_EQ(common, c.common);
    EXPECT_EQ(capacity, c.capacity);
  }
}

TEST(CommonRange, ConsoleReport) {
  tp::RangeBlock common{};
  int32_t capacity = 0;
  pw::begin_capture();
  tp::commonrange({1, 1, -3, 1, 1, 2, 250, 100}, {1, 1, 5, 1, 1, 2, 300, 100}, common, 3, 4,
                  capacity);
  const std::string out = pw::end_capture();
  const std::string blank(60, ' '), rule(63, '=');
  EXPECT_EQ(out, blank + "\n" + rule + "\n" +
                     "Model   Range  :     1 to     1\n"
                     "Chain   Range  :     1 to     2\n"
                     "Residue Range  :     5 to   250\n"
                     "Atom    Range  :     1 to   100\n" +
                     rule + "\n" + blank + "\n");
}

TEST(CommonRange, BlockOrderIsLowsThenHighs) {
  // Eight different values, so that any two swapped positions show up in the comparison.
  pdb::Range r;
  r.model_low = 1, r.model_high = 2, r.chain_low = 3, r.chain_high = 4;
  r.residue_low = 5, r.residue_high = 6, r.atom_low = 7, r.atom_high = 8;
  const tp::RangeBlock b = tp::range_block(r);
  EXPECT_EQ(b, (tp::RangeBlock{1, 3, 5, 7, 2, 4, 6, 8}));
  const pdb::Range back = tp::block_range(b);
  EXPECT_EQ(back.model_high, 2);
  EXPECT_EQ(back.residue_low, 5);
  EXPECT_EQ(back.atom_high, 8);
}

}  // namespace
