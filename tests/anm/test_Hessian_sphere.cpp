// The spherical perturbation route: spherical coordinates, pole weights, the
// coordinates check file and the weighted springs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "anm/anm.hpp"
#include "anm_fixture.hpp"

using anmtest::AnmDir;
using anmtest::right;

namespace {

// The coordinate test compares with EXPECT_EQ, so this literal carries the full digits of a
// double; a shorter one would fail on theta and phi.
const double kPi = 3.141592653589793;

std::string perturbation(const char* mode, const char* equator, const char* pole) {
  return std::string("# weight mode\n# 0 none, 1 tent, 2 parabola\n") + mode +
         "\n# equator weight\n#\n" + equator + "\n# pole weight\n#\n" + pole + "\n";
}

// Four glycines on the axes about an alanine at the origin: the mass centre
// is the origin, so the structure does not move.
std::string star_pdb() {
  // The order of the atoms fixes the node numbers: 1 and 2 sit on the poles, 3 and 4 on the
  // equator, 5 at the origin. The expected check file rows and Hessian indices follow it.
  return ts::atom({.residue = "GLY", .z = 1}) + ts::atom({.residue = "GLY", .number = 2, .z = -1}) +
         ts::atom({.residue = "GLY", .number = 3, .x = 1}) +
         ts::atom({.residue = "GLY", .number = 4, .x = -1}) +
         ts::atom({.number = 5});
}

// Tests overwrite or delete single files of this set, so such changes must come after this call.
void star_dir(const AnmDir& d, const char* mode) {
  d.list({"star"});
  d.params("5.0", "1.0");
  d.node_atoms();
  d.example("Amino Acids List.inp");
  d.write("star.pdb", star_pdb());
  d.write("spherical_pertubation.inp", perturbation(mode, "2.0", "1.0"));
}

}  // namespace

TEST(Spherical, CoordinatesOnTheAxesAndAtTheOrigin) {
  struct Case {
    double x, y, z, r, theta, phi;
  };
  for (const Case& c : {Case{0, 0, 2, 2, 0, 0}, Case{0, 0, -1, 1, kPi, 0}, Case{-1, 0, 0, 1, kPi / 2, kPi},
                        Case{0, -1, 0, 1, kPi / 2, -kPi / 2}, Case{1, 0, 0, 1, kPi / 2, 0},
                        Case{0, 0, 0, 0, 0, 0}}) {
    // No expected value is -1, so an output that the call leaves unset fails, even at the origin,
    // where all three must be 0.
    double r = -1, theta = -1, phi = -1;
    anm::xyz_to_spherical(c.x, c.y, c.z, r, theta, phi);
    EXPECT_EQ(r, c.r) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(theta, c.theta) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(phi, c.phi) << c.x << " " << c.y << " " << c.z;
  }
}

// The 4-byte pi is about 8.7e-8 larger than pi, so the tent peaks just past kPi / 2. With a = 2
// and b = 1, kPi / 2 gives 1 + 0.99999997 instead of 2. Mode 7 yields 1 here, whereas a whole run
// refuses mode 3.
TEST(Spherical, PoleWeightsUseTheFourBytePi) {
  struct Case {
    int32_t mode;
    double theta, want;
  };
  for (const Case& c : {Case{1, 0.0, 1.0}, Case{1, kPi / 2, 1.9999999721724655}, Case{1, kPi, 1.000000055655069},
                        Case{0, 1.0, 1.0}, Case{2, 0.0, 1.0}, Case{7, 1.0, 1.0}}) {
    const double a = 2.0, b = 1.0;
    EXPECT_EQ(anm::poleweight(c.theta, c.mode, a, b), c.want) << c.mode << " " << c.theta;
  }
  // The parabola meets the tent at the equator of the 4-byte pi.
  const double half = static_cast<double>(3.14159265f) * 0.5;
  EXPECT_EQ(anm::poleweight(half, 2, 3.0, 1.0), 3.0);
}

TEST(Spherical, CheckFileAndWeightedSprings) {
  AnmDir d;
  star_dir(d, "1");
  const auto r = d.run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" Mass center: "), std::string::npos) << r.out;
  const auto f = [](double v) { return rec::format(rec::layout("(F10.5)"), {v}); };
  // Seven fields of 10 characters and six gaps of 3 make 70 + 18 = 88, the row length checked
  // below. Five decimals hide the tent's small offset: 1.99999997 is expected as 2.00000.
  const auto node = [&](double x, double y, double z, double rr, double t, double p, double w) {
    return f(x) + "   " + f(y) + "   " + f(z) + "   " + f(rr) + "   " + f(t) + "   " + f(p) + "   " + f(w);
  };
  EXPECT_EQ(d.read("star_Coordinates check.dat"),
            anmtest::lines({"   x            y            z            r            theta         phi"
                            "         weight",
                            node(0, 0, 1, 1, 0, 0, 1), node(0, 0, -1, 1, kPi, 0, 1),
                            node(1, 0, 0, 1, kPi / 2, 0, 2), node(-1, 0, 0, 1, kPi / 2, kPi, 2),
                            node(0, 0, 0, 0, 0, 0, 1)}));
  EXPECT_EQ(anmtest::lines_of(d.read("star_Coordinates check.dat"))[1].size(), 88u);
  // Node 3 (weight 1.99999997...) and node 5 (weight 1) along x: K_ij is
  // rounded to the 4-byte 2.0.
  EXPECT_NE(d.read("star_Hessian.dat").find("       7      13   -0.200000000000000E+01\n"), std::string::npos);
  EXPECT_NE(d.read("star_Hessian.log").find("The sum of rij^2 : "), std::string::npos);
  EXPECT_FALSE(d.has("star_network.py"));
}

// The presence of the perturbation file picks the route. Both runs write the same Hessian file in
// one directory, so the first result is kept in a string before the second run replaces it.
TEST(Spherical, ModeZeroGivesTheStructureRouteHessian) {
  AnmDir d;
  star_dir(d, "0");
  // The drawing inputs are in place from the first run on, so a missing script there is due to the
  // route and not to a missing input.
  d.example("Network_illustration.inp");
  d.example("Color Palette.dat");
  ASSERT_EQ(d.run().status, 0);
  EXPECT_FALSE(d.has("star_network.py"));  // the spherical route never draws
  const std::string spherical = d.read("star_Hessian.dat");
  std::remove(d.file("spherical_pertubation.inp").c_str());
  ASSERT_EQ(d.run().status, 0);
  EXPECT_EQ(d.read("star_Hessian.dat"), spherical);
  EXPECT_TRUE(d.has("star_network.py"));
}

TEST(Spherical, BadParametersOrMissingMassesAreFatal) {
  const struct {
    const char* what;
    const char* mode;
    const char* parameters;  // replaces the parameter file unless null
    const char* removed;     // a file taken away, or null
    std::string error;       // the whole error stream, or a file it names
    bool whole;
  } cases[] = {
      {"weight mode 3", "3", nullptr, nullptr,
       "Error! Unknown weight_mode 3 in [spherical_pertubation.inp], record 3: use 0 (none), 1 "
       "(tent) or 2 (parabola)\n",
       true},
      {"short parameter file", "1", "#\n#\n1\n#\n#\n2.0\n", nullptr, "spherical_pertubation.inp",
       false},
      {"no mass table", "1", nullptr, "Amino Acids List.inp", "Amino Acids List.inp", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case keeps the files changed or removed by one case out of the
    // next.
    AnmDir d;
    star_dir(d, c.mode);
    if (c.parameters) d.write("spherical_pertubation.inp", c.parameters);
    if (c.removed) std::remove(d.file(c.removed).c_str());
    const auto r = d.run();
    EXPECT_EQ(r.status, 1);
    if (c.whole) {
      EXPECT_EQ(r.err, c.error);
    } else {
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    EXPECT_FALSE(d.has("star_Hessian.dat"));
  }
}

// The node list names only " P  ", which matches no atom of the star. The message is expected on
// the console output, not on the error stream.
TEST(Spherical, StructureWithoutNodesIsReportedBeforePositioning) {
  AnmDir d;
  star_dir(d, "1");
  d.write("PDB Nodes Atoms.inp", " P  \n====\n");
  const auto r = d.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Error! The structure [star] has no node sites"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Mass center"), std::string::npos);
  EXPECT_FALSE(d.has("star_Coordinates check.dat"));
}
