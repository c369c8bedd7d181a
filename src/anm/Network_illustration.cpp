// The PyMOL drawing of an elastic network: a CGO sphere for every node
// (object "nodes") and, for every pair in contact, a spring of short cylinder
// pieces coloured from the edge colour at their ends to the spring colour in
// their middle (object "springs"), drawn once from each end of the pair; its
// parameters "Network_illustration.inp" (see Drawing).
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "anm/anm.hpp"
#include "common/Parameters.hpp"

namespace anm {

namespace {

// Most spring pieces a drawing may have: four lines and about 320 bytes
// each, some 1.3 GB in all.
constexpr int64_t kMaxSpringPieces = 4000000;

}  // namespace

Drawing read_drawing() {
  // Two label records before every value; the palette is read at the first
  // colour.
  Drawing d;
  params::LabelledFile in(kDrawingFile, 2);
  std::optional<Palette> palette;
  auto color = [&](Rgb& c, const char* field) {
    std::string name;
    in.text(name, 15);
    if (!palette) palette = Palette::read();
    int32_t found = 0;
    palette->look_up(name, c.r, c.g, c.b, found);
    if (found != 1) rec::stop_error(rec::join({"Error! Unkonwn color input [", field, "]"}));
  };
  in.value(d.node_radius);
  in.value(d.spring_radius);
  color(d.node, "Color_node");
  color(d.spring, "Color_spring");
  color(d.edge, "Color_edge");
  in.value(d.coil_length);
  in.value(d.fill);
  in.close();
  // q + 1 divides every piece; 0 or a value that is not a number would write
  // not-a-number points.
  const float q_plus_1 = d.fill + 1.0f;
  if (!(q_plus_1 != 0.0f) || !std::isfinite(q_plus_1))
    rec::stop_error(rec::join({"Error! The fill ratio in [", kDrawingFile, "] gives q + 1 = ",
                               q_plus_1 == 0.0f ? "0" : "a value that is not a number",
                               ": no network drawing"}));
  return d;
}

void network_illustration(const names::Identifier& id, const Drawing& d,
                          const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& z, const Contacts& contacts) {
  const auto node_count = static_cast<int32_t>(x.size());
  const float node_radius = d.node_radius, spring_radius = d.spring_radius;
  const float coil_length = d.coil_length, fill = d.fill;
  const Rgb &node = d.node, &spring = d.spring, &edge = d.edge;
  const float q_plus_1 = fill + 1.0f;
  // The springs are counted before anything is written: every ordered pair
  // (a, b) in contact is drawn as trunc(d / coil length) pieces; none at all
  // for a coil length of 0 or less or a piece count that is not a number.  A
  // count beyond the bound (one beyond the integer range too) refuses the
  // drawing.
  const double coil = static_cast<double>(coil_length);
  const network::NodeView nodes(x, y, z);
  auto pieces_of = [&](int32_t a, int32_t b) -> int64_t {
    const double pieces = std::trunc(std::sqrt(network::pair_r2(nodes, a, b)) / coil);
    if (!(pieces >= 1.0)) return 0;
    return pieces <= static_cast<double>(kMaxSpringPieces) ? static_cast<int64_t>(pieces)
                                                           : kMaxSpringPieces + 1;
  };
  if (coil > 0.0) {
    int64_t total = 0;
    for (int32_t a = 0; a < node_count && total <= kMaxSpringPieces; ++a)
      for (int64_t p = contacts.start[a]; p < contacts.start[a + 1] && total <= kMaxSpringPieces; ++p)
        total += pieces_of(a, contacts.index[p]);
    if (total > kMaxSpringPieces)
      rec::stop_error(rec::join({"Error! The network drawing of [", id.padded(),
                                 "] would have more than ", rec::int_text(kMaxSpringPieces),
                                 " spring pieces: give a longer coil length in [", kDrawingFile,
                                 "]: no network drawing"}));
  }
  rec::OutFile py(id.file("_network.py"));
  auto line = [&](std::string_view text) { py.write("(A)", {rec::pad(text, 23)}); };

  line("from pymol.cgo import *");
  line("from pymol import cmd");
  line("import math");
  line("");
  line("obj = [");
  //   "   COLOR, " then r, g, b as F5.3, each followed by ", "
  py.write("(A,3(F5.3,A2))", {"   COLOR, ", node.r, ", ", node.g, ", ", node.b, ", "});
  {
    //   "   SPHERE  , " then x, y, z, radius as F8.3, each followed by ", "
    static const rec::Format kSphere("(A,4(F8.3,A2))");
    for (int32_t k = 0; k < node_count; ++k)
      py.write(kSphere, {"   SPHERE  , ", x[k], ", ", y[k], ", ", z[k], ", ", node_radius, ", "});
  }
  line("       ]");
  line("");
  py.write("(5A)", {"cmd.load_cgo( obj, ", "'", "nodes", "'", ") "});
  line("");
  line("");
  line("");
  line("obj = [");

  // Springs: every ordered pair (a, b) in contact, a in the outer and b in
  // the inner loop, the pieces running from node b towards node a, of about
  // one coil length each.
  if (coil > 0.0) {
    //   "     CYLINDER, " then x1, y1, z1, x2, y2, z2, radius as F10.5, each + ","
    static const rec::Format kCylinder("(A,7(F10.5,A1) )");
    //   15 blanks, then r1, g1, b1, r2, g2, b2 as F7.3, each + ","
    static const rec::Format kColors("(A,6(F7.3 ,A1) )");
    const double q1 = static_cast<double>(q_plus_1);
    const double qh = static_cast<double>(fill + 0.5f);
    auto cylinder = [&](const double* p, const double* q, const Rgb& cp, const Rgb& cq) {
      py.write(kCylinder, {"     CYLINDER, ", p[0], ",", p[1], ",", p[2], ",", q[0], ",", q[1], ",",
                           q[2], ",", spring_radius, ","});
      py.write(kColors, {"               ", cp.r, ",", cp.g, ",", cp.b, ",", cq.r, ",", cq.g, ",",
                         cq.b, ","});
    };
    for (int32_t a = 0; a < node_count; ++a) {
      for (int64_t p = contacts.start[a]; p < contacts.start[a + 1]; ++p) {
        const int32_t b = contacts.index[p];
        const auto n = static_cast<int32_t>(pieces_of(a, b));
        const double nf = static_cast<double>(static_cast<float>(n));
        const double pa[3] = {x[a], y[a], z[a]};
        const double pb[3] = {x[b], y[b], z[b]};
        for (int32_t t = 1; t <= n; ++t) {
          double s[3], e[3], m[3], p1[3], p2[3];
          for (int k = 0; k < 3; ++k) {
            s[k] = pb[k] + ((pa[k] - pb[k]) * static_cast<double>(t - 1)) / nf;
            e[k] = pb[k] + ((pa[k] - pb[k]) * static_cast<double>(t)) / nf;
            m[k] = (s[k] + e[k]) * 0.5;
            p1[k] = s[k] + ((e[k] - s[k]) * 0.5) / q1;
            p2[k] = s[k] + ((e[k] - s[k]) * qh) / q1;
          }
          cylinder(p1, m, edge, spring);
          cylinder(m, p2, spring, edge);
        }
      }
    }
  }

  line("       ]");
  line("");
  py.write("(5A)", {"cmd.load_cgo( obj, ", "'", "springs", "'", ") "});
  py.close();
}

}  // namespace anm
