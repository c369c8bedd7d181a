// The tables of ensemble_modes: the components, the projections and the
// overlaps, each value (1x,E22.15) so that numpy.loadtxt reads them, and the
// plot of the projections on the first two components.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/Plot_Axis.hpp"
#include "ensemble/Ensemble_Modes.hpp"

namespace ens {

namespace {

// Appends fields of one layout to a row being built.
void add_exp(std::string& row, double v) {
  // The leading blank keeps neighbouring values apart even when a number fills all 22 characters,
  // so each value takes 23 columns.
  char field[1 + 22 + rec::kFieldSlack];
  field[0] = ' ';
  row.append(field, rec::put_exp_field(field + 1, v, 22, 15));
}
void add_int(std::string& row, int64_t v, int32_t w) {
  char field[24 + rec::kFieldSlack];
  row.append(field, rec::put_int_field(field, v, w));
}

}  // namespace

void write_components(const std::string& name, const names::Identifier& id, const Components& c) {
  const std::size_t count = c.variances.size();
  // Three coordinates for each node; this is also the length of one component in c.vectors, where
  // the components stand one after another.
  const std::size_t size = 3 * static_cast<std::size_t>(c.node_count);
  rec::OutFile out(name);
  out.write("(3A,I0,A,I0,A,I0,A)",
            {"# Principal components of [", id.trimmed(), "]: ", static_cast<int64_t>(count),
             " components of ", c.member_count, " members, ", c.node_count, " common nodes"});
  out.write("(A)", {"# Column j is component j. First row: the variances (A^2), descending. Then one"});
  out.write("(A)", {"# row per coordinate: x, y, z of node 1, then of node 2, ... (unit vectors)."});
  std::string text;
  // The table is the transpose of the storage: components run across, coordinates down. Row 0
  // holds the variances and row r the coordinate r - 1, so 100 nodes give 301 rows.
  for (std::size_t r = 0; r <= size; ++r) {
    for (std::size_t j = 0; j < count; ++j)
      add_exp(text, r == 0 ? c.variances[j] : c.vectors[j * size + r - 1]);
    text += '\n';
    // A large table goes out in pieces of about 1 MiB instead of being built whole in memory. The
    // test follows the newline, so a piece always ends with a complete row.
    if (text.size() > (1u << 20)) {
      out.append_records(text);
      text.clear();
    }
  }
  out.append_records(text);
  out.close();
}

void write_projections(const std::string& name, const names::Identifier& id,
                       const std::vector<names::Identifier>& ids, const std::vector<Member>& members,
                       const Components& c, const std::vector<double>& p) {
  // p holds one row of count values for each member, in the order of members.
  const std::size_t count = c.variances.size();
  rec::OutFile out(name);
  out.write("(3A,I0,A,I0,A)", {"# Projections of the members of [", id.trimmed(), "] on its ",
                               static_cast<int64_t>(count), " principal components (A), ",
                               static_cast<int64_t>(members.size()), " members"});
  out.write("(A)", {"# Columns: member, structure, model, then the projection on component 1, 2, ..."});
  // The number given to each structure here is the one its members carry in the second column.
  for (std::size_t i = 0; i < ids.size(); ++i)
    out.write("(A,I0,3A)", {"# structure ", static_cast<int64_t>(i + 1), ": [", ids[i].trimmed(), "]"});
  // 1-8 member I8, 9-14 structure I6, 15-22 model I8, then (1x,E22.15) each.
  std::string text;
  for (std::size_t k = 0; k < members.size(); ++k) {
    add_int(text, static_cast<int64_t>(k + 1), 8);
    // Structures are counted from 0 in memory and from 1 in the file, to agree with the heading
    // lines above.
    add_int(text, static_cast<int64_t>(members[k].structure + 1), 6);
    add_int(text, members[k].model, 8);
    for (std::size_t j = 0; j < count; ++j) add_exp(text, p[k * count + j]);
    text += '\n';
  }
  out.append_records(text);
  out.close();
}

void write_overlaps(const std::string& name, const names::Identifier& id, const Components& c,
                    const std::vector<double>& table, std::size_t modes) {
  // The table is stored by row, with modes values for each component, so entry (i, j) is at i *
  // modes + j.
  const std::size_t count = c.variances.size();
  rec::OutFile out(name);
  out.write("(3A,I0,A,I0,A)",
            {"# Overlaps of the principal components of [", id.trimmed(), "] with the ",
             static_cast<int64_t>(modes), " non-trivial normal modes of its first member, ",
             static_cast<int64_t>(count), " rows"});
  out.write("(A)", {"# Row i is component i, column j the j-th non-trivial mode: the dot product of"});
  out.write("(A)", {"# the two unit vectors."});
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < modes; ++j) add_exp(text, table[i * modes + j]);
    text += '\n';
  }
  out.append_records(text);
  out.close();
}

namespace {

// The page and the plot area of the scatter plot.
constexpr double kWidth = 800.0, kHeight = 600.0;
// SVG counts y downwards, so kBottom is larger than kTop; the plot area measures 680 by 460.
constexpr double kLeft = 90.0, kRight = 770.0, kTop = 60.0, kBottom = 520.0;

// Round bounds of an axis about the values, about five ticks apart.
struct Axis {
  double low = -1.0, high = 1.0, step = 0.5;
};
// The range starts from zero on both sides, so zero always belongs to the axis. The ends are then
// moved outwards to multiples of the step: with a step of 2, values from -3.1 to 7.3 give an axis
// from -4 to 8.
Axis axis_of(const std::vector<double>& v) {
  double low = 0.0, high = 0.0;
  for (const double x : v)
    if (std::isfinite(x)) {
      // Infinities and NaN are passed over, as one of them would spoil the range for all the other
      // points.
      low = std::min(low, x);
      high = std::max(high, x);
    }
  // With no values, or zeros alone, the range would be empty; 0 to 1 is used so that the step has
  // a length to divide.
  if (!(high > low)) high = low + 1.0;
  Axis a;
  a.step = plots::nice_step(high - low, 5);
  a.low = a.step * std::floor(low / a.step);
  a.high = a.step * std::ceil(high / a.step);
  // Keeps the axis longer than zero, since the plot divides by its length.
  if (!(a.high > a.low)) a.high = a.low + a.step;
  return a;
}

}  // namespace

void write_projection_plot(const std::string& name, const names::Identifier& id,
                           const Components& c, const std::vector<double>& p) {
  const std::size_t count = c.variances.size();
  // The member count is derived from the table, and the test avoids a division by zero when there
  // are no components.
  const std::size_t members = count == 0 ? 0 : p.size() / count;
  // With a single component pc2 stays at zero, and the points lie on a horizontal line.
  std::vector<double> pc1(members, 0.0), pc2(members, 0.0);
  for (std::size_t k = 0; k < members; ++k) {
    pc1[k] = p[k * count];
    if (count > 1) pc2[k] = p[k * count + 1];
  }
  const Axis ax = axis_of(pc1), ay = axis_of(pc2);
  auto px = [&](double v) {
    // Linear from the axis to the page, held inside the frame. On an axis from -4 to 8 the value 2
    // lies halfway, at 90 + 0.5 * 680 = 430.
    return kLeft + std::clamp((v - ax.low) / (ax.high - ax.low), 0.0, 1.0) * (kRight - kLeft);
  };
  auto py = [&](double v) {
    // Subtracted from the bottom so that larger values stand higher: halfway up is 520 - 0.5 * 460
    // = 290.
    return kBottom - std::clamp((v - ay.low) / (ay.high - ay.low), 0.0, 1.0) * (kBottom - kTop);
  };
  // Percentage of the total variance; a component that was not found, or a total of zero, gives 0
  // instead of a bad index or division.
  auto share = [&](std::size_t j) {
    return j < count && c.total_variance > 0.0 ? 100.0 * c.variances[j] / c.total_variance : 0.0;
  };

  rec::OutFile out(name);
  out.write("(A)", {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"});
  out.write("(A)", {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"600\" "
                    "viewBox=\"0 0 800 600\" font-family=\"sans-serif\" font-size=\"13\">"});
  out.write("(A,F0.0,A,F0.0,A)", {"<rect width=\"", kWidth, "\" height=\"", kHeight, "\" fill=\"white\"/>"});
  out.write("(3A,I0,A)", {"<text x=\"430\" y=\"30\" text-anchor=\"middle\" font-size=\"16\">"
                          "Projections of the members of [", id.trimmed(), "], ",
                          static_cast<int64_t>(members), " members</text>"});
  // A line from (x1, y1) to (x2, y2), each F0.2; a text at (x, y).
  static const rec::Format kLine("(A,F0.2,A,F0.2,A,F0.2,A,F0.2,A)");
  static const rec::Format kText("(A,F0.2,A,F0.2,3A)");
  // The frame is a rectangle, but it takes four numbers between five texts just as a line does, so
  // it shares the layout.
  out.write(kLine, {"<rect x=\"", kLeft, "\" y=\"", kTop, "\" width=\"", kRight - kLeft,
                    "\" height=\"", kBottom - kTop, "\" fill=\"none\" stroke=\"black\"/>"});
  // Each tick is computed from its index, so rounding errors do not add up along the axis. The
  // small allowance keeps the last tick when rounding puts it just past the end.
  for (int i = 0; ax.low + i * ax.step <= ax.high + 1e-9 * ax.step; ++i) {
    const double t = ax.low + i * ax.step;
    out.write(kLine, {"<line x1=\"", px(t), "\" y1=\"", kBottom, "\" x2=\"", px(t), "\" y2=\"",
                      kBottom + 5.0, "\" stroke=\"black\"/>"});
    // A tick that should be zero can come out as a tiny remainder; it is labelled as exactly 0.
    out.write(kText, {"<text x=\"", px(t), "\" y=\"", kBottom + 20.0, "\" text-anchor=\"middle\">",
                      plots::tick_label(std::fabs(t) < 1e-9 * ax.step ? 0.0 : t, ax.step), "</text>"});
  }
  for (int i = 0; ay.low + i * ay.step <= ay.high + 1e-9 * ay.step; ++i) {
    const double t = ay.low + i * ay.step;
    out.write(kLine, {"<line x1=\"", kLeft - 5.0, "\" y1=\"", py(t), "\" x2=\"", kLeft, "\" y2=\"",
                      py(t), "\" stroke=\"black\"/>"});
    // The text is set 4 units below the tick because SVG places it by its baseline, which brings
    // the digits level with the mark.
    out.write(kText, {"<text x=\"", kLeft - 8.0, "\" y=\"", py(t) + 4.0, "\" text-anchor=\"end\">",
                      plots::tick_label(std::fabs(t) < 1e-9 * ay.step ? 0.0 : t, ay.step), "</text>"});
  }
  // The zero lines, where they fall inside the area.
  if (ax.low < 0.0 && ax.high > 0.0)
    out.write(kLine, {"<line x1=\"", px(0.0), "\" y1=\"", kTop, "\" x2=\"", px(0.0), "\" y2=\"",
                      kBottom, "\" stroke=\"#bbbbbb\" stroke-dasharray=\"4 3\"/>"});
  if (ay.low < 0.0 && ay.high > 0.0)
    out.write(kLine, {"<line x1=\"", kLeft, "\" y1=\"", py(0.0), "\" x2=\"", kRight, "\" y2=\"",
                      py(0.0), "\" stroke=\"#bbbbbb\" stroke-dasharray=\"4 3\"/>"});
  out.write("(A,F0.1,A)", {"<text x=\"430\" y=\"560\" text-anchor=\"middle\">PC1 (Å), ", share(0),
                           "% of the variance</text>"});
  out.write("(A,F0.1,A)", {"<text x=\"22\" y=\"290\" text-anchor=\"middle\" "
                           "transform=\"rotate(-90 22 290)\">PC2 (Å), ",
                           share(1), "% of the variance</text>"});
  // Every member a circle; the first one red, the others blue.
  static const rec::Format kPoint("(A,F0.2,A,F0.2,A)");
  // Drawn from the last member to the first, so the red circle comes last and no other point
  // covers it. The test takes k before it is lowered, which lets an unsigned index reach 0 and
  // stop.
  for (std::size_t k = members; k-- > 0;)
    out.write(kPoint, {"<circle cx=\"", px(pc1[k]), "\" cy=\"", py(pc2[k]),
                       k == 0 ? "\" r=\"5\" fill=\"#d62728\"/>"
                              : "\" r=\"3.5\" fill=\"#1f5fbf\" fill-opacity=\"0.75\"/>"});
  // The legend has fixed places at y = 47, above the frame that starts at 60.
  out.write("(A)", {"<circle cx=\"600\" cy=\"47\" r=\"3.5\" fill=\"#1f5fbf\"/>"});
  out.write("(A)", {"<text x=\"608\" y=\"51\">member</text>"});
  out.write("(A)", {"<circle cx=\"680\" cy=\"47\" r=\"5\" fill=\"#d62728\"/>"});
  out.write("(A)", {"<text x=\"688\" y=\"51\">first member</text>"});
  out.write("(A)", {"</svg>"});
  out.close();
}

}  // namespace ens
