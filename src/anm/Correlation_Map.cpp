// The cross-correlations of the modes stages: the table ID_Correlations.dat
// (ID_GNM_Correlations.dat for the GNM modes) and its heat map as an SVG
// picture.
//
// Heat map: page 780 x 720; the map is the square from x 90 to 650 and
// y 60 (top) to 620, node 1 at the top left, the nodes along both axes, so
// that the diagonal runs from the top left to the bottom right.  A network of
// more than kMapCells nodes is drawn in blocks of ceil(N / kMapCells)
// consecutive nodes, each cell the mean of its block.  The colour scale
// diverges from blue (-1) through white (0) to red (1) in 20 steps of 0.1,
// shown in a bar at the right; the ticks of the axes carry the residue
// numbers of their nodes (the node numbers for a node file).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "anm/Modes_Stage.hpp"
#include "common/Plot_Axis.hpp"
#include "common/Threads.hpp"
#include "modes/Correlations.hpp"

namespace modes {

namespace {

constexpr double kLeft = 90.0, kTop = 60.0, kSide = 560.0;
constexpr double kBarLeft = 690.0, kBarWidth = 20.0;
// The most cells along an axis.
constexpr int64_t kMapCells = 280;
constexpr int kLevels = 20;

// The step of the colour scale of correlation v: 0 (-1 to -0.9) .. 19 (0.9 to 1).
int level(double v) {
  if (!std::isfinite(v)) return kLevels / 2;
  return std::clamp(static_cast<int>(std::floor((v + 1.0) * 10.0)), 0, kLevels - 1);
}

// The colour of a step: white mixed with blue (33, 102, 172) below 0, with
// red (178, 24, 43) above, by the step's mid value.
void level_colour(int l, int64_t (&rgb)[3]) {
  const double t = -0.95 + 0.1 * l;
  const double blue[3] = {33.0, 102.0, 172.0}, red[3] = {178.0, 24.0, 43.0};
  const double* end = t < 0.0 ? blue : red;
  for (int c = 0; c < 3; ++c) rgb[c] = std::lround(255.0 + (end[c] - 255.0) * std::fabs(t));
}

std::string model_name(const ModeSet& m) { return m.per_node == 1 ? "GNM" : "ANM"; }

}  // namespace

void write_correlations(const std::string& name, std::string_view pdb_id, const ModeSet& m,
                        const std::vector<double>& c) {
  const auto n = static_cast<std::size_t>(m.node_count);
  rec::OutFile out(name);
  out.write("(3A,I0,3A,I0,A)",
            {"# Cross-correlations of [", rec::trim(pdb_id), "] from its ",
             static_cast<int64_t>(m.values.size()) - m.zero_count, " non-trivial ", model_name(m),
             " modes: ", m.node_count, " nodes"});
  out.write("(A)", {"# Row i, column j: the correlation of the fluctuations of nodes i and j."});
  // Every value 1x,F10.7: field j in columns 11(j-1)+2 .. 11j.  About a
  // megabyte of rows per chunk, laid out on the worker threads.
  const std::size_t rows = std::max<std::size_t>(1, 100000 / std::max<std::size_t>(n, 1));
  threads::ordered_chunks(
      (n + rows - 1) / rows,
      [&](std::size_t k, std::string& text) {
        for (std::size_t i = k * rows; i < std::min(n, (k + 1) * rows); ++i) {
          const std::size_t at = text.size();
          text.resize(at + 11 * n + rec::kFieldSlack);
          char* p = text.data() + at;
          for (std::size_t j = 0; j < n; ++j) {
            *p++ = ' ';
            p = rec::put_fixed_field(p, c[i * n + j], 10, 7);
          }
          *p++ = '\n';
          text.resize(static_cast<std::size_t>(p - text.data()));
        }
      },
      [&](std::size_t, std::string& text) {
        out.append_records(text);
        return true;
      });
  out.close();
}

void write_correlation_map(const std::string& name, std::string_view pdb_id, const ModeSet& m,
                           const std::vector<double>& c, const std::vector<NodeLabel>* labels) {
  const int64_t n = m.node_count;
  const int64_t block = (n + kMapCells - 1) / kMapCells;
  const int64_t cells = (n + block - 1) / block;
  const double size = kSide / static_cast<double>(cells);
  auto cell_value = [&](int64_t p, int64_t q) {
    double sum = 0.0;
    int64_t count = 0;
    for (int64_t i = p * block; i < std::min(n, (p + 1) * block); ++i)
      for (int64_t j = q * block; j < std::min(n, (q + 1) * block); ++j) {
        sum += c[static_cast<std::size_t>(i * n + j)];
        ++count;
      }
    return sum / static_cast<double>(count);
  };

  rec::OutFile out(name);
  out.write("(A)", {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"});
  out.write("(A)", {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"780\" height=\"720\" "
                    "viewBox=\"0 0 780 720\" font-family=\"sans-serif\" font-size=\"13\">"});
  std::string style = "<style>";
  for (int l = 0; l < kLevels; ++l) {
    int64_t rgb[3];
    level_colour(l, rgb);
    style += rec::join({".c", rec::int_text(l), "{fill:rgb(", rec::int_text(rgb[0]), ",",
                        rec::int_text(rgb[1]), ",", rec::int_text(rgb[2]), ")}"});
  }
  style += "</style>";
  out.record(style);
  out.write("(A)", {"<rect width=\"780\" height=\"720\" fill=\"white\"/>"});
  out.write("(5A,I0,A,I0,A)",
            {"<text x=\"370\" y=\"30\" text-anchor=\"middle\" font-size=\"16\">", model_name(m),
             " cross-correlations of [", rec::trim(pdb_id), "], ", n, " nodes, ",
             static_cast<int64_t>(m.values.size()) - m.zero_count, " modes</text>"});

  // The cells in a grid of unit squares, scaled onto the map: one path per
  // colour, a run of cells of one colour in a row as one rectangle of it.
  std::vector<std::string> paths(kLevels);
  std::vector<int> row(static_cast<std::size_t>(cells));
  for (int64_t p = 0; p < cells; ++p) {
    for (int64_t q = 0; q < cells; ++q) row[static_cast<std::size_t>(q)] = level(cell_value(p, q));
    for (int64_t q = 0; q < cells;) {
      const int l = row[static_cast<std::size_t>(q)];
      int64_t end = q + 1;
      while (end < cells && row[static_cast<std::size_t>(end)] == l) ++end;
      const std::string w = rec::int_text(end - q);
      paths[static_cast<std::size_t>(l)] +=
          rec::join({"M", rec::int_text(q), " ", rec::int_text(p), "h", w, "v1h-", w, "z"});
      q = end;
    }
  }
  out.write("(A,F0.2,A,F0.2,A,F0.6,A)",
            {"<g transform=\"translate(", kLeft, ",", kTop, ") scale(", size,
             ")\">"});
  for (int l = 0; l < kLevels; ++l)
    if (!paths[static_cast<std::size_t>(l)].empty())
      out.record(rec::join({"<path class=\"c", rec::int_text(l), "\" d=\"",
                            paths[static_cast<std::size_t>(l)], "\"/>"}));
  out.write("(A)", {"</g>"});
  static const rec::Format kCell("(A,F0.2,A,F0.2,A,F0.2,A,F0.2,A,I0,A)");
  out.write("(A)", {"<g shape-rendering=\"crispEdges\">"});
  // The colour bar, 1 at the top.
  for (int l = kLevels - 1; l >= 0; --l)
    out.write(kCell, {"<rect x=\"", kBarLeft, "\" y=\"",
                      kTop + static_cast<double>(kLevels - 1 - l) * kSide / kLevels, "\" width=\"",
                      kBarWidth, "\" height=\"", kSide / kLevels, "\" class=\"c", l, "\"/>"});
  out.write("(A)", {"</g>"});

  // A line from (x1, y1) to (x2, y2), each F0.2, and a text at (x, y).
  static const rec::Format kLine("(A,F0.2,A,F0.2,A,F0.2,A,F0.2,A)");
  static const rec::Format kText("(A,F0.2,A,F0.2,3A)");
  const double bottom = kTop + kSide;
  out.write(kLine, {"<rect x=\"", kLeft, "\" y=\"", kTop, "\" width=\"", kSide, "\" height=\"",
                    kSide, "\" fill=\"none\" stroke=\"black\"/>"});
  out.write(kLine, {"<rect x=\"", kBarLeft, "\" y=\"", kTop, "\" width=\"", kBarWidth,
                    "\" height=\"", kSide, "\" fill=\"none\" stroke=\"black\"/>"});
  for (const double v : {1.0, 0.5, 0.0, -0.5, -1.0}) {
    const double y = kTop + (1.0 - v) / 2.0 * kSide;
    out.write(kLine, {"<line x1=\"", kBarLeft + kBarWidth, "\" y1=\"", y, "\" x2=\"",
                      kBarLeft + kBarWidth + 5.0, "\" y2=\"", y, "\" stroke=\"black\"/>"});
    out.write(kText, {"<text x=\"", kBarLeft + kBarWidth + 8.0, "\" y=\"", y + 4.0, "\">",
                      plots::tick_label(v, 0.5), "</text>"});
  }
  // The ticks of both axes at the middle of their node's place.
  const double step = std::max(1.0, plots::nice_step(static_cast<double>(n - 1), 6));
  for (double t = 1.0; t <= static_cast<double>(n) + 1e-9;
       t += (t == 1.0 && step > 1.0 ? step - 1.0 : step)) {
    const auto node = static_cast<std::size_t>(std::llround(t)) - 1;
    const std::string label =
        labels ? rec::int_text((*labels)[node].residue_number) : rec::int_text(static_cast<int64_t>(node) + 1);
    const double at = (t - 0.5) / static_cast<double>(n) * kSide;
    out.write(kLine, {"<line x1=\"", kLeft + at, "\" y1=\"", bottom, "\" x2=\"", kLeft + at,
                      "\" y2=\"", bottom + 5.0, "\" stroke=\"black\"/>"});
    out.write(kText, {"<text x=\"", kLeft + at, "\" y=\"", bottom + 20.0,
                      "\" text-anchor=\"middle\">", label, "</text>"});
    out.write(kLine, {"<line x1=\"", kLeft - 5.0, "\" y1=\"", kTop + at, "\" x2=\"", kLeft,
                      "\" y2=\"", kTop + at, "\" stroke=\"black\"/>"});
    out.write(kText, {"<text x=\"", kLeft - 8.0, "\" y=\"", kTop + at + 4.0,
                      "\" text-anchor=\"end\">", label, "</text>"});
  }
  const char* axis = labels ? "residue number" : "node";
  out.write("(3A)", {"<text x=\"370\" y=\"670\" text-anchor=\"middle\">", axis, "</text>"});
  out.write("(3A)", {"<text x=\"25\" y=\"340\" text-anchor=\"middle\" "
                     "transform=\"rotate(-90 25 340)\">", axis, "</text>"});
  out.write("(A)", {"</svg>"});
  out.close();
}

void write_correlation_outputs(const names::Identifier& id, std::string_view prefix,
                               const ModeSet& m, const std::vector<NodeLabel>* labels,
                               rec::OutFile& log) {
  if (m.node_count > kCorrelationNodeLimit) {
    echo(log, "(3A,I0,A,I0,A)",
         {"Note: no cross-correlations of [", id.padded(), "]: its ", m.node_count,
          " nodes are more than the ", kCorrelationNodeLimit, " they are written for."});
    return;
  }
  const std::vector<double> c = cross_correlations(m);
  const std::string base = rec::join({prefix, "_Correlations"});
  write_correlations(id.file(base + ".dat"), id.padded(), m, c);
  write_correlation_map(id.file(base + ".svg"), id.padded(), m, c, labels);
}

}  // namespace modes
