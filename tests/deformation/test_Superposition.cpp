// Least-squares superposition: exact on moved copies, the reflection case,
// agreement with numpy's Kabsch on real conformer pairs, and the copy of a
// structure file with moved coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include <sys/stat.h>

#include "common/RMSD_Calculator.hpp"
#include "deformation/Superposition.hpp"
#include "dv_test_util.hpp"
#include "support/console_capture.hpp"
#include "support/stop_check.hpp"

namespace {

// `set` moved by the rotation of `angle` radians about the unit axis, then
// shifted by t; rounded to 4-byte reals as a structure file holds them.
tp::CoordSet moved(const tp::CoordSet& set, const double axis[3], double angle, const double t[3]) {
  const std::size_t n = set.size() / 3;
  const double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
  const double x = axis[0], y = axis[1], z = axis[2];
  const double r[3][3] = {{c + x * x * k, x * y * k - z * s, x * z * k + y * s},
                          {y * x * k + z * s, c + y * y * k, y * z * k - x * s},
                          {z * x * k - y * s, z * y * k + x * s, c + z * z * k}};
  tp::CoordSet out(set.size());
  for (std::size_t j = 0; j < n; ++j)
    for (int a = 0; a < 3; ++a) {
      double v = t[a];
      for (int b = 0; b < 3; ++b) v += r[a][b] * set[b * n + j];
      out[a * n + j] = static_cast<float>(v);
    }
  return out;
}

tp::CoordSet fitted(const dv::Fit& fit, const tp::CoordSet& set) {
  const std::size_t n = set.size() / 3;
  tp::CoordSet out(set.size());
  for (std::size_t j = 0; j < n; ++j) {
    const auto p = dv::apply(fit, set[j], set[n + j], set[2 * n + j]);
    for (int a = 0; a < 3; ++a) out[a * n + j] = static_cast<float>(p[static_cast<std::size_t>(a)]);
  }
  return out;
}

double determinant(const std::array<double, 9>& r) {
  return r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
         r[2] * (r[3] * r[7] - r[4] * r[6]);
}

TEST(Kabsch, ExactOnARotatedAndTranslatedCopy) {
  const tp::CoordSet fixed = dvt::ca_coordinates(dvt::conformer(1));
  const int32_t n = static_cast<int32_t>(fixed.size() / 3);
  ASSERT_EQ(n, 76);
  const double s3 = 1.0 / std::sqrt(3.0);
  struct Case {
    double axis[3], angle, t[3];
  } cases[] = {
      {{0, 0, 1}, 0.0, {0, 0, 0}},             // nothing to do
      {{0, 0, 1}, 0.0, {10, -20, 30}},         // a shift only
      {{1, 0, 0}, 1.2, {0, 0, 0}},             // a turn only
      {{s3, s3, s3}, 3.14159265358979, {5, 5, -5}},  // a half turn
      {{0.6, 0, 0.8}, -2.5, {-100, 250, 40}},
  };
  for (const Case& c : cases) {
    const tp::CoordSet moving = moved(fixed, c.axis, c.angle, c.t);
    const dv::Fit fit = dv::kabsch(n, fixed, moving);
    EXPECT_FALSE(fit.reflection_avoided);
    EXPECT_NEAR(determinant(fit.rotation), 1.0, 1e-12);
    const tp::CoordSet back = fitted(fit, moving);
    EXPECT_LT(geometry::rmsd(n, fixed.data(), back.data()), 1e-3f) << c.angle;
  }
}

TEST(Kabsch, AMirrorImageGetsTheNearestProperRotation) {
  // A flat set and its mirror image: the best orthogonal fit is the
  // reflection itself, but a half turn about the mirror line brings the set
  // back exactly, and that is what the fit must find.
  const tp::CoordSet flat = {0, 3, 1, -2, 4, 0, 0, 1, 5, -1, 0, 0, 0, 0, 0};
  tp::CoordSet mirror = flat;
  for (int j = 0; j < 5; ++j) mirror[j] = -flat[j];
  dv::Fit fit = dv::kabsch(5, flat, mirror);
  EXPECT_TRUE(fit.reflection_avoided);
  EXPECT_NEAR(determinant(fit.rotation), 1.0, 1e-12);
  EXPECT_LT(geometry::rmsd(5, flat.data(), fitted(fit, mirror).data()), 1e-5f);

  // A real, chiral structure and its mirror image: no proper rotation
  // brings it back, and the fit stays proper.
  const tp::CoordSet real = dvt::ca_coordinates(dvt::conformer(1));
  tp::CoordSet chiral = real;
  for (std::size_t j = 0; j < real.size() / 3; ++j) chiral[j] = -real[j];
  fit = dv::kabsch(76, real, chiral);
  EXPECT_TRUE(fit.reflection_avoided);
  EXPECT_NEAR(determinant(fit.rotation), 1.0, 1e-12);
  EXPECT_GT(geometry::rmsd(76, real.data(), fitted(fit, chiral).data()), 1.0f);
}

TEST(Kabsch, MatchesNumpyOnRealConformerPairs) {
  const std::string py = ts::python_with("numpy");
  if (py.empty()) GTEST_SKIP() << "no Python interpreter imports numpy";
  ts::TempDir dir;
  dir.write("check.py",
            "import sys, numpy as np\n"
            "def ca(p):\n"
            "    return np.array([[float(l[30:38]), float(l[38:46]), float(l[46:54])]\n"
            "                     for l in open(p) if l.startswith('ATOM')])\n"
            "a, b = ca(sys.argv[1]), ca(sys.argv[2])\n"
            "ac, bc = a.mean(0), b.mean(0)\n"
            "u, s, vt = np.linalg.svd((b - bc).T @ (a - ac))\n"
            "d = np.sign(np.linalg.det(vt.T @ u.T))\n"
            "r = vt.T @ np.diag([1, 1, d]) @ u.T\n"
            "for p in (b - bc) @ r.T + ac:\n"
            "    print('%.6f %.6f %.6f' % tuple(p))\n");
  for (auto [first, second] : {std::pair{1, 2}, std::pair{22, 71}, std::pair{71, 87}}) {
    dir.write("a.pdb", dvt::conformer(first));
    dir.write("b.pdb", dvt::conformer(second));
    const ts::RunResult r = ts::shell_in(dir.path(), py + " check.py a.pdb b.pdb", 60);
    ASSERT_EQ(r.status, 0) << r.err;
    const tp::CoordSet a = dvt::ca_coordinates(dir.read("a.pdb"));
    const tp::CoordSet b = dvt::ca_coordinates(dir.read("b.pdb"));
    const std::size_t n = a.size() / 3;
    const tp::CoordSet ours = fitted(dv::kabsch(static_cast<int32_t>(n), a, b), b);
    std::istringstream in(r.out);
    double worst = 0.0;
    for (std::size_t j = 0; j < n; ++j)
      for (int c = 0; c < 3; ++c) {
        double v = 0.0;
        ASSERT_TRUE(in >> v);
        worst = std::max(worst, std::abs(v - ours[c * n + j]));
      }
    EXPECT_LT(worst, 1e-4) << first << "-" << second;
  }
}

// A structure file with every kind of record the copy meets.
const char* const kSource =
    "HEADER    TEST                                    01-JAN-00   XXXX              \n"
    "REMARK   1 ATOM IN A REMARK 1.000 2.000 3.000\n"
    "ATOM      1  CA  MET A   1      27.340  24.430   2.614  1.00  9.67           C  \n"
    "ATOM      2  CA  GLN A   2      26.266  25.413   2.842  1.00 10.38\n"
    "HETATM    3  O   HOH A 101     -10.000   0.000 999.000  1.00 20.00           O  \n"
    "TER       4      GLN A   2\n"
    "END\n";

TEST(SuperposedCopy, MovesTheCoordinatesAndKeepsEveryOtherColumn) {
  ts::TempDir dir;
  ts::ScopedCwd cwd(dir.path());
  dir.write("src .pdb", kSource);
  dv::Fit shift;
  shift.fixed_centre = {1.0, -2.0, 0.5};  // a shift by (1, -2, 0.5)
  dv::write_superposed_copy("src .pdb", "copy.pdb", shift);
  EXPECT_EQ(dir.read("copy.pdb"),
            "HEADER    TEST                                    01-JAN-00   XXXX              \n"
            "REMARK   1 ATOM IN A REMARK 1.000 2.000 3.000\n"
            "ATOM      1  CA  MET A   1      28.340  22.430   3.114  1.00  9.67           C  \n"
            "ATOM      2  CA  GLN A   2      27.266  23.413   3.342  1.00 10.38\n"
            "HETATM    3  O   HOH A 101      -9.000  -2.000 999.500  1.00 20.00           O  \n"
            "TER       4      GLN A   2\n"
            "END\n");
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
  EXPECT_EQ(files, 2u) << "a temporary file was left";
  // The copy has the permissions of any new file, not those of a private
  // temporary one.
  const mode_t mask = ::umask(022);
  dv::write_superposed_copy("src .pdb", "shared.pdb", shift);
  ::umask(mask);
  EXPECT_EQ(std::filesystem::status(dir.file("shared.pdb")).permissions(),
            std::filesystem::perms(0644));
}

TEST(SuperposedCopy, ACoordinateOutsideItsColumnsStopsWithoutACopy) {
  ts::TempDir dir;
  ts::ScopedCwd cwd(dir.path());
  dir.write("src .pdb", kSource);
  dv::Fit shift;
  shift.fixed_centre = {0.0, 0.0, 9500.0};  // the water's z becomes 10499.000
  EXPECT_TRUE(ts::stops([&] { dv::write_superposed_copy("src .pdb", "copy.pdb", shift); }, 1,
                        ts::lit("src .pdb, record 5") + ".*" +
                            ts::lit("does not fit the 8 columns of [copy.pdb]:  -10.000   0.000********")));
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
  EXPECT_EQ(files, 1u) << "a copy or a temporary file was left";
}

}  // namespace
