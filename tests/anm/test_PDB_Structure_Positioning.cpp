// Positioning: the residue-mass table and the move to the mass centre.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "anm/anm.hpp"
#include "anm_fixture.hpp"
#include "support/stop_check.hpp"
#include "pdb/pdb.hpp"

namespace {

// A table record: 1-20 full name, 25-27 code, 40-61 text, 64-69 mass.
std::string entry(const std::string& name, const std::string& code, const std::string& mass) {
  return rec::pad(name, 24) + rec::pad(code, 15) + rec::pad("C2H3NO", 24) + anmtest::right(mass, 6) + "\n";
}

const std::string kTitles = "Residue masses\nName  Code  Mass\n";

// Two glycines and an alanine (the nodes) and a non-node CB of the alanine.
std::string three_residues() {
  return ts::atom({.residue = "GLY", .x = 1, .y = 2, .z = 3}) +
         ts::atom({.residue = "GLY", .number = 2, .x = 4, .y = -2}) +
         ts::atom({.number = 3, .x = -3, .y = 5, .z = 1}) +
         ts::atom({.name = " CB ", .number = 3, .x = -4, .y = 6, .z = 2});
}

class Positioning : public anmtest::InAnmDir {
 protected:
  void SetUp() override {
    dir_.node_atoms();
    dir_.write("tres.pdb", three_residues());
  }
  // Loads "tres", positions it, and returns the console text.
  std::string load_and_position() {
    ts::begin_capture();
    rec::OutFile log("tres_Hessian.log");
    EXPECT_TRUE(anm::load_nodes("tres", log, s_));
    ts::end_capture();
    ts::begin_capture();
    anm::positioning(names::Identifier("tres"), s_);
    return ts::end_capture();
  }
  float x(int32_t residue, int32_t slot) const { return s_.coord_x(1, 1, residue, slot); }
  float y(int32_t residue, int32_t slot) const { return s_.coord_y(1, 1, residue, slot); }

  anm::Structure s_;
};

}  // namespace

TEST_F(Positioning, MovesTheMassWeightedMeanOfTheNodesToTheOrigin) {
  dir_.example("Amino Acids List.inp");  // GLY 57.05, ALA 71.08
  const std::string out = load_and_position();
  EXPECT_EQ(out.substr(0, 17), "  \n Mass center: ");
  EXPECT_EQ(out.substr(out.size() - 4), "\n  \n");
  const double mg = 57.05, ma = 71.08;
  // Mass centre x: (57.05 * 1 + 57.05 * 4 + 71.08 * -3) / 185.18
  const double cx = (mg * 1 + mg * 4 + ma * -3) / (2 * mg + ma);
  const double cy = (mg * 2 + mg * -2 + ma * 5) / (2 * mg + ma);
  EXPECT_NEAR(x(1, 2), 1 - cx, 1e-5);
  EXPECT_NEAR(y(3, 2), 5 - cy, 1e-5);
  EXPECT_NEAR(mg * x(1, 2) + mg * x(2, 2) + ma * x(3, 2), 0.0, 1e-4);
  // The side-chain atom moves with its residue.
  EXPECT_NEAR(x(3, 5) - x(3, 2), -1.0, 1e-6);
  EXPECT_NEAR(y(3, 5) - y(3, 2), 1.0, 1e-6);
}

TEST_F(Positioning, AnyNumberOfEntriesAndTheLastMatchWins) {
  std::string table = kTitles + entry("Alanine", "ALA", "71.08");
  for (int i = 10; i < 70; ++i) table += entry("Other", std::string("X").append(std::to_string(i)), "100.00");
  table += entry("Glycine", "GLY", "57.05") + entry("Alanine", "ALA", "0.00");
  dir_.write("Amino Acids List.inp", table);
  load_and_position();
  // The alanine weighs nothing: the centre is the mean of the two glycines.
  EXPECT_NEAR(x(1, 2), 1 - 2.5, 1e-6);
  EXPECT_NEAR(x(2, 2), 4 - 2.5, 1e-6);
}

TEST_F(Positioning, FirstDataRecordIsTheThirdLineAndMassesWithoutPointHoldHundredths) {
  // A blank line among the titles is skipped by the free-form reads.
  dir_.write("Amino Acids List.inp",
             "Title\n\nsecond title\n" + entry("Glycine", "GLY", "5705") + entry("Alanine", "ALA", "7108"));
  load_and_position();
  const double cx = (57.05 * 1 + 57.05 * 4 + 71.08 * -3) / (2 * 57.05 + 71.08);
  EXPECT_NEAR(x(1, 2), 1 - cx, 1e-5);
}

TEST_F(Positioning, ResidueWithoutMassStopsTheRun) {
  dir_.write("Amino Acids List.inp", kTitles + entry("Glycine", "GLY", "57.05"));
  EXPECT_TRUE(ts::stops([&] { load_and_position(); }, 1,
                        "^Error! Can not find the reisude name from \\[Amino Acids List\\.inp\\]$"));
}

TEST_F(Positioning, TotalMassZeroStopsTheRun) {
  dir_.write("Amino Acids List.inp", kTitles + entry("Glycine", "GLY", "0.00") + entry("Alanine", "ALA", "0"));
  EXPECT_TRUE(ts::stops([&] { load_and_position(); }, 1,
              "^Error! The mass center of the nodes of \\[tres.pdb\\] is not a number: their total "
              "mass is zero \\(check the masses in \\[Amino Acids List.inp\\]\\)$"));
}

TEST_F(Positioning, ShippedTableHoldsTheTwentyStandardResidues) {
  dir_.example("Amino Acids List.inp");
  std::string pdb;
  int32_t k = 0;
  for (const char* name : {"ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU", "LYS",
                           "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"}) {
    ++k;
    pdb += ts::atom({.residue = name, .number = k, .x = 3.8 * k});
  }
  dir_.write("tres.pdb", pdb);
  // A residue missing from the table would stop the run.
  load_and_position();
  EXPECT_EQ(s_.node_count(), 20);
}
