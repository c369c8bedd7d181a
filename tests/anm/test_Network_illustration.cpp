// The network drawing: the script's lines, the spring pieces, the colour
// stops, and PyMOL reading the script of a real structure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anm/anm.hpp"
#include "anm_fixture.hpp"
#include "network/Contacts.hpp"
#include "network/Nodes.hpp"
#include "support/stop_check.hpp"

using anmtest::AnmDir;
using anmtest::blanks;
using anmtest::lines;

namespace {

// Builds the text of Network_illustration.inp. The node radius 0.8 and spring radius 0.12 are
// fixed here and appear again in kSphere0, kSphere10 and cylinder(), so a change to either must be
// made in both places. The other values are strings, so a test can pass any spelling of a number
// or colour.
std::string parameters(const std::string& node, const std::string& spring, const std::string& edge,
                       const std::string& coil, const std::string& fill) {
  return "# drawing\n# node radius\n0.8\n#\n# spring radius\n0.12\n#\n# node colour\n" + node +
         "\n#\n# spring colour\n" + spring + "\n#\n# edge colour\n" + edge + "\n#\n# coil length\n" + coil +
         "\n#\n# fill ratio\n" + fill + "\n";
}

// The tests compare whole scripts character by character, so the trailing blanks of these lines
// count too.
std::string pad23(const std::string& s) { return rec::pad(s, 23); }

// Expected script from the imports up to the opening of the springs list; the spring cylinders and
// then kTail complete it. The COLOR line is fixed at 1, 0, 0, so the result fits only drawings
// with red nodes. Sphere lines come without a line end, which is added here.
std::string head(const std::vector<std::string>& spheres) {
  std::string s = lines({"from pymol.cgo import *", pad23("from pymol import cmd"), pad23("import math"), blanks(23),
                         pad23("obj = ["), "   COLOR, 1.000, 0.000, 0.000, "});
  for (const auto& l : spheres) s += l + "\n";
  return s + lines({pad23("       ]"), blanks(23), "cmd.load_cgo( obj, 'nodes') ", blanks(23), blanks(23),
                    blanks(23), pad23("obj = [")});
}

const std::string kTail = lines({pad23("       ]"), blanks(23), "cmd.load_cgo( obj, 'springs') "});

std::string f(double v, const char* layout) { return rec::format(rec::layout(layout), {v}); }

// One cylinder along x from a to b, edge colour at the ends, grey70 inside.
std::string cylinder(double a, double b, bool edge_first) {
  // The y and z of both end points are written as zero below, so this helper serves only nodes on
  // the x axis. Each cylinder takes two script lines: the geometry, then the colours of its two
  // ends.
  const std::string blue = "  0.000,  0.000,  1.000,", grey = "  0.700,  0.700,  0.700,";
  return "     CYLINDER, " + f(a, "(F10.5)") + ",   0.00000,   0.00000," + f(b, "(F10.5)") +
         ",   0.00000,   0.00000,   0.12000,\n" + blanks(15) + (edge_first ? blue + grey : grey + blue) + "\n";
}

class Network : public anmtest::InAnmDir {
 protected:
  void SetUp() override {
    dir_.example("Color Palette.dat");
    // The mixed case and the GRAY spelling are deliberate input: the expected scripts still hold
    // plain red and 0.7 grey, so the colour lookup has to accept these forms.
    dir_.write("Network_illustration.inp", parameters("Red", "GRAY70", "blue", "4.0", "1.0"));
  }
  void add(double x, double y, double z) { nodes_.add(x, y, z); }
  // Runs contact search and drawing, then returns the script that was written. The parameters are
  // read again on each call, so a test can rewrite the input file between two draws. The contacts
  // are local, while the nodes stay from call to call.
  std::string draw(float cutoff) {
    anm::Contacts contacts;
    network::find_contacts(nodes_, network::cutoff_squared(cutoff), contacts);
    anm::network_illustration(names::Identifier("1net"), anm::read_drawing(), nodes_.x, nodes_.y,
                              nodes_.z, contacts);
    return dir_.read("1net_network.py");
  }
  // GoogleTest builds a new fixture object for each test, so every test starts with no nodes.
  network::Nodes nodes_;
};

const std::string kSphere0 = "   SPHERE  ,    0.000,    0.000,    0.000,    0.800, ";
const std::string kSphere10 = "   SPHERE  ,   10.000,    0.000,    0.000,    0.800, ";

}  // namespace

TEST_F(Network, TwoNodesTenApartDrawEightCylinders) {
  add(0, 0, 0);
  add(10, 0, 0);
  // Coil 4: two pieces of 5 each way; q = 1: each piece drawn over its middle
  // half, from a quarter to three quarters.
  std::string springs;
  // The spring is drawn from both ends, first from the node at 10 and then from the node at 0, and
  // the exact comparison fixes that order. For s = 10 and e = 5 the middle m is 7.5, p is 8.75 and
  // q is 6.25, giving one cylinder from 8.75 to 7.5 and one from 7.5 to 6.25.
  for (auto [s, e] : {std::pair{10.0, 5.0}, {5.0, 0.0}, {0.0, 5.0}, {5.0, 10.0}}) {
    const double m = (s + e) / 2, p = s + (e - s) / 4, q = s + 3 * (e - s) / 4;
    springs += cylinder(p, m, true) + cylinder(m, q, false);
  }
  const std::string script = draw(15.0f);
  EXPECT_EQ(script, head({kSphere0, kSphere10}) + springs + kTail);
  // Four pieces, two cylinders each, two lines per cylinder.
  EXPECT_EQ(anmtest::lines_of(springs).size(), 16u);
}

TEST_F(Network, PairsTooCloseOrAtTheCutoffOrWithoutCoilLengthDrawNoPieces) {
  add(0, 0, 0);
  add(10, 0, 0);
  // The nodes are exactly 10 apart, so a contact needs a distance strictly below the cutoff.
  EXPECT_EQ(draw(10.0f), head({kSphere0, kSphere10}) + kTail);  // at the cutoff
  // A length of 12 does not fit into the distance of 10 even once, whereas 4 fits 2.5 times and
  // gives two pieces. Zero and negative lengths must give an empty list too, not a stop.
  for (const char* coil : {"12.0", "0.0", "-4.0"}) {
    SCOPED_TRACE(coil);
    dir_.write("Network_illustration.inp", parameters("red", "grey70", "blue", coil, "1.0"));
    EXPECT_EQ(draw(15.0f), head({kSphere0, kSphere10}) + kTail);
  }
}

TEST_F(Network, SingleNodeHasAnEmptySpringList) {
  add(0, 0, 0);
  EXPECT_EQ(draw(15.0f), head({kSphere0}) + kTail);
}

// With a single node there are no springs to draw, yet bad spring and edge colours must still stop
// the run: all three are checked whether or not they are used.
TEST_F(Network, UnknownColoursStopNamingTheField) {
  add(0, 0, 0);
  struct Case {
    const char *node, *spring, *edge, *field;
  };
  for (const Case& c : {Case{"nosuch", "grey", "blue", "Color_node"}, Case{"red", "nosuch", "blue", "Color_spring"},
                        Case{"red", "grey", "light-blue", "Color_edge"}}) {
    SCOPED_TRACE(c.field);
    dir_.write("Network_illustration.inp", parameters(c.node, c.spring, c.edge, "4", "1"));
    EXPECT_TRUE(ts::stops([&] { draw(15.0f); }, 1, std::string("^Error! Unkonwn color input \\[") + c.field + "\\]$"));
    // The stop has to come before a script is left behind.
    EXPECT_FALSE(dir_.has("1net_network.py"));
  }
  // Without the palette even red is unknown, and the node colour is the first one reported. The
  // relative path relies on the fixture running inside its own directory.
  std::remove("Color Palette.dat");
  EXPECT_TRUE(ts::stops([&] { draw(15.0f); }, 1, "^Error! Unkonwn color input \\[Color_node\\]$"));
  // Looking for the missing palette must not create an empty one.
  EXPECT_FALSE(dir_.has("Color Palette.dat"));
}

TEST_F(Network, FillRatioOfMinusOneIsRefused) {
  add(0, 0, 0);
  dir_.write("Network_illustration.inp", parameters("red", "grey", "blue", "4", "-1"));
  EXPECT_TRUE(ts::stops([&] { draw(15.0f); }, 1, "^Error! The fill ratio in \\[Network_illustration\\.inp\\]"));
}

TEST(NetworkPymol, ViewerBuildsNodesAndSpringsOf1ubi) {
  const std::string python = ts::python_with("pymol");
  if (python.empty()) GTEST_SKIP() << "PyMOL is not installed (no python3 imports pymol)";
  AnmDir d;
  for (const char* f : {"1ubi.pdb", "PDB Nodes Atoms.inp", "Network_illustration.inp", "Color Palette.dat"})
    d.example(f);
  d.list({"1ubi"});
  d.params("15.0", "1.0");
  ASSERT_EQ(d.run().status, 0);
  const std::string script = d.read("1ubi_network.py");
  std::size_t cylinders = 0;
  // This count from the script text is compared below with the length of the list PyMOL receives.
  for (std::size_t p = script.find("CYLINDER"); p != std::string::npos; p = script.find("CYLINDER", p + 1))
    ++cylinders;
  // Keeps the later checks from passing on an almost empty drawing.
  ASSERT_GT(cylinders, 1000u);

  // The CA coordinates give the expected extent of the nodes.
  double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
  // substr counts from 0, so this is columns 13-16, while rec::columns counts from 1: the
  // coordinates lie in columns 31-38, 39-46 and 47-54.
  for (const std::string& l : anmtest::lines_of(ts::read_file(d.file("1ubi.pdb"))))
    if (l.rfind("ATOM", 0) == 0 && l.substr(12, 4) == " CA ")
      for (int k = 0; k < 3; ++k) {
        double v = 0;
        ASSERT_TRUE(rec::to_real(rec::columns(l, 31 + 8 * k, 8), 3, v));
        lo[k] = std::min(lo[k], v);
        hi[k] = std::max(hi[k], v);
      }
  // Writes three reals as a Python list, to be pasted into the driver as its lo and hi.
  auto vec = [](const double* v) {
    std::string text = "[";
    text.append(rec::format(rec::layout("(F12.4,A,F12.4,A,F12.4)"), {v[0], ",", v[1], ",", v[2]}));
    return text.append("]");
  };
  // The driver replaces cmd.load_cgo before it runs the script, so the script's own calls pass
  // through spy, which keeps each list and then loads it as usual. The nodes list is 4 items of
  // colour plus 5 per sphere for 76 nodes. The node box must exceed the CA extent by 0.8 on each
  // side. The spring box gets a looser range, since pieces stop short of the node centres.
  d.write("driver.py",
          "import sys\n"
          "from pymol import cmd, cgo\n"
          "seen = {}\n"
          "real = cmd.load_cgo\n"
          "def spy(obj, name, *a, **k):\n"
          "    seen[name] = list(obj)\n"
          "    return real(obj, name, *a, **k)\n"
          "cmd.load_cgo = spy\n"
          "exec(open('1ubi_network.py').read(), {'__name__': '__main__'})\n"
          "lo, hi = " + vec(lo) + ", " + vec(hi) + "\n"
          "ok = True\n"
          "def check(what, cond):\n"
          "    global ok\n"
          "    print(('PASS ' if cond else 'FAIL ') + what)\n"
          "    ok = ok and cond\n"
          "names = cmd.get_names()\n"
          "check('objects', 'nodes' in names and 'springs' in names)\n"
          "n = seen['nodes']\n"
          "check('nodes list', n[0] == cgo.COLOR and len(n) == 4 + 5 * 76 and "
          "all(n[k] == cgo.SPHERE for k in range(4, len(n), 5)))\n"
          // CYLINDER, two end points, radius, two colours: 14 items each.
          "s = seen['springs']\n"
          "check('springs list', len(s) == 14 * " + std::to_string(cylinders) + " and "
          "all(s[k] == cgo.CYLINDER for k in range(0, len(s), 14)))\n"
          "en = cmd.get_extent('nodes')\n"
          "es = cmd.get_extent('springs')\n"
          "check('nodes extent', all(abs(en[0][k] - (lo[k] - 0.8)) < 0.01 and abs(en[1][k] - (hi[k] + 0.8)) < 0.01 "
          "for k in range(3)))\n"
          "check('springs extent', all(lo[k] - 0.2 < es[0][k] < lo[k] + 1.5 and hi[k] - 1.5 < es[1][k] < hi[k] + 0.2 "
          "for k in range(3)))\n"
          "print('extents', en, es)\n"
          "print('ALL PASS' if ok else 'SOME FAIL')\n"
          "cmd.quit()\n");
  const auto r = ts::shell_in(d.path(), python + " -m pymol -cq driver.py", 120);
  // ALL PASS is printed only at the end, so a driver that breaks off early fails here as well.
  EXPECT_NE(r.out.find("ALL PASS"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.out.find("Traceback"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
}

TEST_F(Network, CoilLengthsThatCutTooManyPiecesAreRefused) {
  add(0, 0, 0);
  add(10, 0, 0);
  // 1e-6 gives 10 million pieces a spring end, 1e-9 ten billion: beyond the
  // bound, and beyond the range of a 4-byte count too.
  for (const char* coil : {"1e-6", "1e-9", "1e-30"}) {
    SCOPED_TRACE(coil);
    dir_.write("Network_illustration.inp", parameters("red", "grey70", "blue", coil, "1.0"));
    EXPECT_TRUE(ts::stops([&] { draw(15.0f); }, 1,
                          "^Error! The network drawing of \\[1net\\] would have more than 4000000 "
                          "spring pieces"));
    // The refusal must come before any output, so no partial script remains.
    EXPECT_FALSE(dir_.has("1net_network.py"));
  }
}
