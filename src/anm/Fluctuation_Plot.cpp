// The fluctuation profile as an SVG picture: the mean-square fluctuation of
// every node against the node number, and for a structure file its B-factors
// scaled onto the same axes (multiplied by mean fluctuation / mean B-factor).
//
// Page 900 x 500; the plot area runs from x 80 to 860 and from y 60 (top) to
// 440 (bottom); node 1 at the left edge, node N at the right; fluctuation 0
// at the bottom, the top a round value above the largest point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Plot_Axis.hpp"
#include "anm/Modes_Stage.hpp"

namespace modes {

namespace {

// Scales the data first and draws afterwards, because every later coordinate depends on the axis
// limits settled at the start. One pass builds the optional B-factor curve, the next finds the
// common top of both curves, and two small mappings then turn node numbers and values into page
// positions. Axes, ticks, curves and legend all go through these mappings or the four plot edges,
// so they stay aligned. SVG paints in file order, so the order of the writes decides what lies on
// top.
constexpr double kLeft = 80.0, kRight = 860.0, kTop = 60.0, kBottom = 440.0;

}  // namespace

void write_fluctuation_plot(const std::string& name, std::string_view pdb_id,
                            const std::vector<double>& msf, const std::vector<NodeLabel>* labels,
                            std::string_view title) {
  const std::size_t n = msf.size();
  std::vector<double> b;
  if (labels) {
    double sum_msf = 0.0, sum_b = 0.0;
    // The labels must be in node order and at least as many as the fluctuations, as both are read
    // with the same k.
    for (std::size_t k = 0; k < n; ++k) {
      sum_msf += msf[k];
      sum_b += (*labels)[k].b_factor;
    }
    // One fluctuation that is not finite spoils the sum, and B-factors summing to zero would give
    // a division by zero; in both cases b stays empty and only the fluctuation curve is drawn.
    if (sum_b > 0.0 && std::isfinite(sum_msf)) {
      b.resize(n);
      // Both means are over the same n, so the ratio of the sums serves. Fluctuations 0.2 and 0.4
      // with B-factors 10 and 20 give 0.6 / 30 = 0.02, and the B-factors become 0.2 and 0.4.
      for (std::size_t k = 0; k < n; ++k) b[k] = (*labels)[k].b_factor * (sum_msf / sum_b);
    }
  }
  double top = 0.0;
  for (const double v : msf)
    if (std::isfinite(v)) top = std::max(top, v);
  for (const double v : b) top = std::max(top, v);
  const double y_step = plots::nice_step(top > 0.0 ? top : 1.0, 5);
  // Rounds up to a whole number of steps so that the top edge carries a tick: with a step of 0.2,
  // a largest value of 0.73 gives 0.8. The fallback of 1 keeps top above zero for the division in
  // py.
  top = y_step * std::ceil((top > 0.0 ? top : 1.0) / y_step);
  // At least 2, so that px does not divide by zero for a single node, which then sits at the left
  // edge.
  const double last = std::max<double>(static_cast<double>(n), 2.0);
  const double x_step = std::max(1.0, plots::nice_step(last - 1.0, 5));

  auto px = [&](double node) { return kLeft + (node - 1.0) / (last - 1.0) * (kRight - kLeft); };
  // SVG y grows downwards, hence the subtraction: with top 0.8, a value of 0.2 lies at 440 - 0.25
  // * 380 = 345. A value that is not finite is drawn on the bottom axis.
  auto py = [&](double v) {
    const double f = std::isfinite(v) ? std::clamp(v / top, 0.0, 1.0) : 0.0;
    return kBottom - f * (kBottom - kTop);
  };

  rec::OutFile out(name);
  out.write("(A)", {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"});
  out.write("(A)", {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"900\" height=\"500\" "
                    "viewBox=\"0 0 900 500\" font-family=\"sans-serif\" font-size=\"13\">"});
  out.write("(A)", {"<rect width=\"900\" height=\"500\" fill=\"white\"/>"});
  out.write("(5A,I0,A)", {"<text x=\"470\" y=\"30\" text-anchor=\"middle\" font-size=\"16\">",
                          title, " of [", rec::trim(pdb_id), "], ", static_cast<int64_t>(n),
                          " nodes</text>"});
  // A line from (x1, y1) to (x2, y2), each F0.2.
  static const rec::Format kLine("(A,F0.2,A,F0.2,A,F0.2,A,F0.2,A)");
  // A text at (x, y), each F0.2.
  static const rec::Format kText("(A,F0.2,A,F0.2,3A)");
  out.write(kLine, {"<line x1=\"", kLeft, "\" y1=\"", kBottom, "\" x2=\"", kRight, "\" y2=\"",
                    kBottom, "\" stroke=\"black\"/>"});
  out.write(kLine, {"<line x1=\"", kLeft, "\" y1=\"", kBottom, "\" x2=\"", kLeft, "\" y2=\"", kTop,
                    "\" stroke=\"black\"/>"});
  // The first stride is one short, so that the ticks after node 1 fall on multiples of the step: a
  // step of 20 gives 1, 20, 40, 60.
  for (double t = 1.0; t <= last + 1e-9; t += (t == 1.0 && x_step > 1.0 ? x_step - 1.0 : x_step)) {
    out.write(kLine, {"<line x1=\"", px(t), "\" y1=\"", kBottom, "\" x2=\"", px(t), "\" y2=\"",
                      kBottom + 5.0, "\" stroke=\"black\"/>"});
    out.write(kText, {"<text x=\"", px(t), "\" y=\"", kBottom + 20.0, "\" text-anchor=\"middle\">",
                      plots::tick_label(t, 1.0), "</text>"});
  }
  // Repeated adding of y_step can end slightly above top; the tolerance keeps that last tick, and
  // the clamp in py holds it on the edge.
  for (double t = 0.0; t <= top * (1.0 + 1e-9); t += y_step) {
    out.write(kLine, {"<line x1=\"", kLeft - 5.0, "\" y1=\"", py(t), "\" x2=\"", kLeft, "\" y2=\"",
                      py(t), "\" stroke=\"black\"/>"});
    out.write(kText, {"<text x=\"", kLeft - 8.0, "\" y=\"", py(t) + 4.0, "\" text-anchor=\"end\">",
                      plots::tick_label(t, y_step), "</text>"});
  }
  out.write("(A)", {"<text x=\"470\" y=\"475\" text-anchor=\"middle\">node</text>"});
  out.write("(A)", {"<text x=\"20\" y=\"250\" text-anchor=\"middle\" "
                    "transform=\"rotate(-90 20 250)\">mean-square fluctuation (1/force constant)</text>"});

  auto polyline = [&](const std::vector<double>& v, std::string_view style) {
    std::string line = "<polyline fill=\"none\" ";
    line += style;
    line += " points=\"";
    static const rec::Format kXY("(F0.2,A,F0.2,A)");
    for (std::size_t k = 0; k < v.size(); ++k) {
      std::string point;
      rec::format_to(point, kXY, {px(static_cast<double>(k) + 1.0), ",", py(v[k]), " "});
      while (!point.empty() && point.back() == '\n') point.pop_back();
      line += point;
    }
    // Drops the blank after the last point; without points the text ends in a quote and stays as
    // it is.
    if (line.back() == ' ') line.pop_back();
    line += "\"/>";
    out.record(line);
  };
  polyline(msf, "stroke=\"#1f5fbf\" stroke-width=\"1.5\"");
  out.write(kLine, {"<line x1=\"", 600.0, "\" y1=\"", 40.0, "\" x2=\"", 630.0, "\" y2=\"", 40.0,
                    "\" stroke=\"#1f5fbf\" stroke-width=\"1.5\"/>"});
  out.write("(A)", {"<text x=\"636\" y=\"44\">fluctuation</text>"});
  if (!b.empty()) {
    polyline(b, "stroke=\"#d62728\" stroke-width=\"1.2\" stroke-dasharray=\"5 3\"");
    out.write(kLine, {"<line x1=\"", 720.0, "\" y1=\"", 40.0, "\" x2=\"", 750.0, "\" y2=\"", 40.0,
                      "\" stroke=\"#d62728\" stroke-width=\"1.2\" stroke-dasharray=\"5 3\"/>"});
    out.write("(A)", {"<text x=\"756\" y=\"44\">B-factor (scaled)</text>"});
  }
  out.write("(A)", {"</svg>"});
  out.close();
}

}  // namespace modes
