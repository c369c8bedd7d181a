// Chain identifiers <-> chain indices and the sheet identifier table.
#include <gtest/gtest.h>

#include "pdb/pdb.hpp"
#include "pdb_test_util.hpp"

namespace {

TEST(ChainIndex, MapsLettersDigitsAndBlank) {
  const struct {
    char id;
    int32_t index;
  } cases[] = {{'A', 1},  {'B', 2},  {'Z', 26}, {'0', 27},
               {'9', 36}, {' ', 1},  {'a', 0},  {'z', 0},
               {'*', 0},  {'@', 0},  {'[', 0},  {'/', 0},
               {':', 0},  {'\0', 0}, {'\t', 0}, {static_cast<char>(0xC1), 0}};
  // Index 0 means "no valid chain". The characters just outside the letter and digit ranges, '@',
  // '[', '/' and ':', catch a range test that is off by one, and 0xC1 is a byte that is negative
  // where char is signed.
  for (const auto& c : cases) {
    EXPECT_EQ(pdb::chainindex(c.id), c.index) << "chain '" << c.id << "'";
  }
}

TEST(ChainName, ReversesChainIndexAndMarksOthers) {
  for (int32_t i = 1; i <= 36; ++i) {
    // Starting from 'x', which is no valid chain identifier, makes the round trip fail if
    // chainname leaves its argument untouched.
    char id = 'x';
    pdb::chainname(id, i);
    EXPECT_EQ(pdb::chainindex(id), i);
  }
  const struct {
    int32_t index;
    char id;
  } cases[] = {{1, 'A'}, {26, 'Z'}, {27, '0'}, {36, '9'},
               {0, '?'}, {37, '?'}, {-1, '?'}, {INT32_MIN, '?'}};
  for (const auto& c : cases) {
    char id = 'x';
    pdb::chainname(id, c.index);
    EXPECT_EQ(id, c.id) << "index " << c.index;
  }
  // A blank chain comes back as "A".
  char id = 'x';
  pdb::chainname(id, pdb::chainindex(' '));
  EXPECT_EQ(id, 'A');
}

TEST(SheetIndex, NumbersIdentifiersInOrderOfFirstAppearance) {
  // "***" marks an unused entry. The identifier numbered n is stored at names[n - 1], so after
  // three new identifiers names[2] holds "B  " and names[3] is still free.
  std::vector<std::string> names(999, "***");
  EXPECT_EQ(pdb::sheetindex("BET", 999, names), 1);
  EXPECT_EQ(pdb::sheetindex("  A", 999, names), 2);
  EXPECT_EQ(pdb::sheetindex("BET", 999, names), 1);
  // Trailing blanks never matter.
  EXPECT_EQ(pdb::sheetindex("B", 999, names), 3);
  EXPECT_EQ(pdb::sheetindex("B  ", 999, names), 3);
  EXPECT_EQ(names[2], "B  ");
  EXPECT_EQ(names[3], "***");
}

// A new identifier finds no entry in a full table (the scan then throws
// too_many_sheets, see the error table of the scan).
TEST(SheetIndex, FullTableGivesNoNumber) {
  std::vector<std::string> names(3, "***");
  EXPECT_EQ(pdb::sheetindex("A", 3, names), 1);
  EXPECT_EQ(pdb::sheetindex("B", 3, names), 2);
  EXPECT_EQ(pdb::sheetindex("C", 3, names), 3);
  EXPECT_EQ(pdb::sheetindex("A", 3, names), 1);
  EXPECT_EQ(pdb::sheetindex("D", 3, names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"A  ", "B  ", "C  "}));
  EXPECT_EQ(pdb::sheetindex("C", 3, names), 3);
}

// The programs build file names from identifiers with this check; the
// pathway refuses a blank identifier besides.
TEST(FileSafeIdentifier, LettersDigitsAndThreeMarksThenBlanks) {
  // Blanks are accepted only as a trailing run, so "1ab " passes while "1 ab" and " 1ab" do not.
  // The all-blank and the empty identifier pass as well, so a caller that needs a real name has to
  // test for that itself.
  for (const char* ok : {"1ake", "1ab ", "a   ", "A_b-", "1.ab", "x.y_", "    ", ""})
    EXPECT_TRUE(pdb::file_safe_identifier(ok)) << ok;
  for (const char* bad :
       {"1a/b", "1 ab", " 1ab", "1'ab", "1\"ab", "..\\a", "1ab*", "1a\tb", "1ab\n"})
    EXPECT_FALSE(pdb::file_safe_identifier(bad)) << bad;
}

}  // namespace
