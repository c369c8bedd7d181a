// The atom-name table (atom slots) and the residue vocabulary.
#include <gtest/gtest.h>

#include "pdb/pdb.hpp"
#include "pdb_test_util.hpp"

namespace {

// Blanks go in first, so a short text is padded on the right and anything past the fourth
// character is dropped. "N" becomes "N   ", which is not the listed name " N  "; the leading blank
// has to be in the literal.
pdb::AtomName name(std::string_view s) {
  pdb::AtomName n;
  n.fill(' ');
  for (std::size_t i = 0; i < s.size() && i < 4; ++i) n[i] = s[i];
  return n;
}
// Same padding for the three columns of a residue name: "A" gives "A  ", not "  A".
pdb::ResidueName residue(std::string_view s) {
  pdb::ResidueName n;
  n.fill(' ');
  for (std::size_t i = 0; i < s.size() && i < 3; ++i) n[i] = s[i];
  return n;
}

TEST(AtomSlot, ListedNamesTakeTheirSlots) {
  const struct {
    const char* name;
    int32_t slot;
  } cases[] = {
      {" N  ", 1},  {" CA ", 2},  {" C  ", 3},  {" O  ", 4},  {" CB ", 5},  {" CH2", 16},
      {" NZ ", 27}, {" OXT", 35}, {" SD ", 36}, {" SG ", 37}, {" P  ", 40}, {" C1*", 41},
      {" C5M", 49}, {" N9 ", 58}, {" O1P", 59}, {" O5*", 67}, {" O6 ", 68}, {"1H2 ", 69},
      {"1H2*", 70}, {"2H6 ", 80}, {"2HO*", 81}, {"3H5M", 82}, {" H1 ", 83}, {" H5 ", 90},
      {" H5T", 91}, {" H8 ", 93},
      // Current nucleotide names share the slot of the older name of their atom.
      {" OP1", 59}, {" OP2", 62}, {" C1'", 41}, {" O5'", 67}, {" C7 ", 49}, {"H5''", 78},
      {"HO5'", 91}, {" H21", 69}, {" H73", 82},
  };
  for (const auto& c : cases) {
    // A listed name takes its slot under both settings, hydrogens such as "1H2 " (69) included.
    // The setting matters just for names the table lacks.
    for (pdb::HydrogenSlot h : {pdb::HydrogenSlot::own, pdb::HydrogenSlot::other})
      EXPECT_EQ(pdb::aaa(name(c.name), h), c.slot) << c.name;
  }
}

TEST(AtomSlot, UnlistedNamesShareSlots) {
  // Matched exactly: alignment and case count; primes are not stars.
  const char* others[] = {" OT1", "CA  ", " ca ", " HA ", " HB2", "    ", "N   ", "OP1 ", " C1\""};
  // These have H in the first column and go to slot 94 when hydrogens have a slot of their own,
  // otherwise to 99. " HA " and " HB2" start with a blank, so they stay at 99 under both settings.
  const char* hydrogens[] = {"HB2 ", "HG21", "HD11", "H   "};
  const pdb::HydrogenSlot own = pt::kPathwayLoad.hydrogens, other = pt::kAnmLoad.hydrogens;
  for (const char* n : others) EXPECT_EQ(pdb::aaa(name(n), own), 99) << n;
  for (const char* n : hydrogens) EXPECT_EQ(pdb::aaa(name(n), own), 94) << n;
  for (const char* n : others) EXPECT_EQ(pdb::aaa(name(n), other), 99) << n;
  for (const char* n : hydrogens) EXPECT_EQ(pdb::aaa(name(n), other), 99) << n;
}

// Class 1 is an amino acid, 2 a nucleotide and 0 a name outside the vocabulary. Alignment decides:
// " DA" is 2, but "DA " is 0.
TEST(ResidueClass, VocabularyIsExact) {
  const struct {
    const char* name;
    int32_t cls;
  } cases[] = {
      {"ALA", 1}, {"ARG", 1}, {"ASX", 1}, {"GLX", 1}, {"GLY", 1}, {"HIS", 1}, {"VAL", 1},
      {"TYR", 1}, {"  A", 2}, {" +A", 2}, {"  C", 2}, {" +G", 2}, {"  I", 2}, {" +T", 2},
      {"  U", 2}, {" +U", 2}, {"HOH", 0}, {"MSE", 1}, {" DA", 2}, {" DT", 2}, {"HSD", 1},
      {"HIE", 1}, {"CYX", 1}, {"LYN", 1}, {"URA", 2}, {"DA ", 0}, {"A  ", 0}, {"SEP", 0},
      {" A ", 0}, {"ala", 0}, {"+A ", 0}, {"   ", 0}, {"  X", 0}, {" +X", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(pdb::residue_class_of(residue(c.name)), c.cls) << c.name;
}

}  // namespace
