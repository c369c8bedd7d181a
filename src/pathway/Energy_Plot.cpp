#include "pathway/Energy_Plot.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "common/Math_Subroutine.hpp"
#include "common/Pair_Names.hpp"
#include "common/Plot_Axis.hpp"
#include "common/records.hpp"
#include "pathway/TopEnergyStructure.hpp"

namespace tp {

namespace {

// The canvas and the plot area inside it, in SVG user units (pixels).
constexpr double kWidth = 800, kHeight = 480;
constexpr double kLeft = 90, kRight = 570, kTop = 50, kBottom = 410;
constexpr double kLegendX = 590;
// At most this many steps are drawn one by one; a longer pathway is drawn
// as the lowest and the highest value of each of this many step groups.
constexpr std::size_t kMaxGroups = 1000;

// A coordinate or a length: minimal width, two decimals ("70.00").
std::string num(double v) {
  static const rec::Format f("(F0.2)");
  return rec::format(f, {static_cast<float>(v)});
}

struct Axis {
  double lo, hi;  // the values at the ends of the axis, both on a tick
  double step;    // the tick spacing
};

// An axis over [lo, hi] widened to whole ticks.
Axis make_axis(double lo, double hi, int count) {
  if (!(hi > lo)) {
    const double half = std::max(std::fabs(lo) * 0.1, 1.0);
    lo -= half;
    hi += half;
  }
  const double step = plots::nice_step(hi - lo, count);
  return Axis{std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
}

struct Series {
  const std::vector<float>* values;  // null for the marker's legend entry
  const char* colour;
  const char* width;
  const char* dash;  // stroke-dasharray, or "" for a solid line
  const char* label;
};

// The stroke attributes of a series.
std::string stroke(const Series& s) {
  return rec::join({" stroke=\"", s.colour, "\" stroke-width=\"", s.width, "\"",
                    *s.dash ? rec::join({" stroke-dasharray=\"", s.dash, "\""}) : std::string()});
}

}  // namespace

std::string energy_svg(const EnergyTable& table, int32_t top, std::string_view pair,
                       const TransitionMark* transition) {
  const std::size_t m = table.energy.size();
  const Series series[] = {
      {&table.eng1, "#1f77b4", "1.5", "6 3", "Eng1 (first-step network)"},
      {&table.eng2, "#ff7f0e", "1.5", "2 2", "Eng2 (last-step network)"},
      {&table.energy, "#111111", "2.5", "", "Energy (two-state)"},
      {nullptr, "#d62728", "1.5", "4 3", "top-energy step"},
      {nullptr, "#9467bd", "1.5", "1 3", "transition state"}};
  const std::size_t legend_count = transition ? 5 : 4;

  // The value range of every finite value drawn.
  double lo = INFINITY, hi = -INFINITY;
  for (const Series& s : series) {
    if (!s.values) continue;
    for (float v : *s.values) {
      if (!std::isfinite(v)) continue;
      lo = std::min(lo, static_cast<double>(v));
      hi = std::max(hi, static_cast<double>(v));
    }
  }
  if (transition && std::isfinite(transition->energy)) {
    lo = std::min(lo, static_cast<double>(transition->energy));
    hi = std::max(hi, static_cast<double>(transition->energy));
  }
  if (!(lo <= hi)) lo = hi = 0.0;
  const Axis ya = make_axis(lo, hi, 8);
  const Axis xa = make_axis(1.0, static_cast<double>(std::max<std::size_t>(m, 2)), 8);
  const double x_lo = 1.0, x_hi = static_cast<double>(std::max<std::size_t>(m, 2));
  auto px = [&](double step) { return kLeft + (step - x_lo) / (x_hi - x_lo) * (kRight - kLeft); };
  auto py = [&](double v) { return kBottom - (v - ya.lo) / (ya.hi - ya.lo) * (kBottom - kTop); };

  std::string out;
  auto line = [&](std::initializer_list<std::string_view> pieces) {
    out += rec::join(pieces);
    out += '\n';
  };
  line({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"});
  line({"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", num(kWidth), "\" height=\"",
        num(kHeight), "\" viewBox=\"0 0 ", num(kWidth), " ", num(kHeight),
        "\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"13\">"});
  line({"<title>", pair, " energy of every pathway step</title>"});
  line({"<rect width=\"100%\" height=\"100%\" fill=\"white\"/>"});
  line({"<text x=\"", num((kLeft + kRight) / 2), "\" y=\"28\" text-anchor=\"middle\" "
        "font-size=\"16\" font-weight=\"bold\">Energy of every step of ", pair, "</text>"});

  // Grid, ticks and tick labels.  Tick k of an axis is lo + k * step,
  // computed from k so that no rounding accumulates.
  line({"<g stroke=\"#dddddd\" stroke-width=\"1\">"});
  std::string labels;
  auto label = [&](std::initializer_list<std::string_view> pieces) {
    labels += rec::join(pieces);
    labels += '\n';
  };
  for (int k = 0;; ++k) {
    const double v = ya.lo + k * ya.step;
    if (v > ya.hi + ya.step * 1e-6) break;
    const std::string y = num(py(v));
    line({"<line x1=\"", num(kLeft), "\" y1=\"", y, "\" x2=\"", num(kRight), "\" y2=\"", y, "\"/>"});
    label({"<text x=\"", num(kLeft - 8), "\" y=\"", num(py(v) + 4), "\" text-anchor=\"end\">",
           plots::tick_label(v, ya.step), "</text>"});
  }
  const double x_step = std::max(1.0, xa.step);
  for (int k = 0;; ++k) {
    const double v = x_step * std::ceil(x_lo / x_step) + k * x_step;
    if (v > x_hi + 1e-9) break;
    const std::string x = num(px(v));
    line({"<line x1=\"", x, "\" y1=\"", num(kTop), "\" x2=\"", x, "\" y2=\"", num(kBottom), "\"/>"});
    label({"<text x=\"", x, "\" y=\"", num(kBottom + 20), "\" text-anchor=\"middle\">",
           plots::tick_label(v, x_step), "</text>"});
  }
  line({"</g>"});
  line({"<g fill=\"#333333\">"});
  out += labels;
  line({"</g>"});
  line({"<rect x=\"", num(kLeft), "\" y=\"", num(kTop), "\" width=\"", num(kRight - kLeft),
        "\" height=\"", num(kBottom - kTop), "\" fill=\"none\" stroke=\"#333333\"/>"});
  line({"<text x=\"", num((kLeft + kRight) / 2), "\" y=\"", num(kBottom + 45),
        "\" text-anchor=\"middle\">Step</text>"});
  line({"<text x=\"22\" y=\"", num((kTop + kBottom) / 2), "\" text-anchor=\"middle\" transform=\"rotate(-90 22 ",
        num((kTop + kBottom) / 2), ")\">Energy</text>"});

  // One path per series: the steps in groups of `per` (one step each for a
  // short pathway), each group drawn by its lowest and highest value; a
  // value that is not a finite number breaks the line.
  const std::size_t groups = std::min(m, kMaxGroups);
  for (const Series& s : series) {
    if (!s.values) continue;
    const std::vector<float>& v = *s.values;
    std::string d;
    bool pen_down = false;
    for (std::size_t g = 0; g < groups; ++g) {
      const std::size_t begin = g * m / groups, end = (g + 1) * m / groups;
      std::size_t low = begin, high = begin;
      bool finite = true;
      for (std::size_t i = begin; i < end; ++i) {
        if (!std::isfinite(v[i])) finite = false;
        if (v[i] < v[low]) low = i;
        if (v[i] > v[high]) high = i;
      }
      if (!finite) {
        pen_down = false;
        continue;
      }
      for (std::size_t i : {std::min(low, high), std::max(low, high)}) {
        d += rec::join({pen_down ? " L" : " M", num(px(static_cast<double>(i + 1))), " ",
                        num(py(v[i]))});
        pen_down = true;
        if (low == high) break;
      }
    }
    line({"<path fill=\"none\"", stroke(s), " d=\"",
          d.empty() ? std::string_view() : std::string_view(d).substr(1), "\"/>"});
  }

  // The top-energy step: a dashed vertical line, a dot on the profile, a label.
  if (top >= 1 && static_cast<std::size_t>(top) <= m) {
    const float e = table.energy[static_cast<std::size_t>(top - 1)];
    const std::string x = num(px(top));
    line({"<line x1=\"", x, "\" y1=\"", num(kTop), "\" x2=\"", x, "\" y2=\"", num(kBottom), "\"",
          stroke(series[3]), "/>"});
    if (std::isfinite(e))
      line({"<circle cx=\"", x, "\" cy=\"", num(py(e)), "\" r=\"5\" fill=\"#d62728\"/>"});
    const bool right_half = px(top) > (kLeft + kRight) / 2;
    line({"<text x=\"", num(px(top) + (right_half ? -6 : 6)), "\" y=\"", num(kTop + 16),
          "\" fill=\"#d62728\" text-anchor=\"", right_half ? "end" : "start",
          "\">top-energy step ", rec::int_text(top),
          std::isfinite(e) ? rec::join({" (", plots::tick_label(e, 0.001), ")"}) : std::string(), "</text>"});
  }

  // The transition state: a dotted vertical line, a diamond on the profile,
  // a label below the top step's.
  if (transition) {
    const double at = transition->position;
    const float e = transition->energy;
    const std::string x = num(px(at));
    line({"<line x1=\"", x, "\" y1=\"", num(kTop), "\" x2=\"", x, "\" y2=\"", num(kBottom), "\"",
          stroke(series[4]), "/>"});
    if (std::isfinite(e)) {
      const double cx = px(at), cy = py(e);
      line({"<polygon points=\"", num(cx), ",", num(cy - 6), " ", num(cx + 6), ",", num(cy), " ",
            num(cx), ",", num(cy + 6), " ", num(cx - 6), ",", num(cy), "\" fill=\"#9467bd\"/>"});
    }
    const bool right_half = px(at) > (kLeft + kRight) / 2;
    line({"<text x=\"", num(px(at) + (right_half ? -6 : 6)), "\" y=\"", num(kTop + 34),
          "\" fill=\"#9467bd\" text-anchor=\"", right_half ? "end" : "start",
          "\">transition state",
          std::isfinite(e) ? rec::join({" (", plots::tick_label(e, 0.001), ")"}) : std::string(), "</text>"});
  }

  // Legend, right of the plot.
  double ly = kTop + 10;
  for (const Series& s : std::span(series, legend_count)) {
    const std::string y = num(ly);
    line({"<line x1=\"", num(kLegendX), "\" y1=\"", y, "\" x2=\"", num(kLegendX + 28), "\" y2=\"", y,
          "\"", stroke(s), "/>"});
    line({"<text x=\"", num(kLegendX + 36), "\" y=\"", num(ly + 4), "\" font-size=\"12\">", s.label,
          "</text>"});
    ly += 24;
  }
  line({"</svg>"});
  return out;
}

void energy_plot(const std::string& first_id, const std::string& second_id,
                 int32_t iteration_count, const EnergyTable& table,
                 const TransitionMark* transition) {
  int32_t top = 1;
  float top_energy = 0.0f;
  top_step(table.energy, top, top_energy);
  rec::OutFile out(names::energy_file(first_id, second_id, iteration_count, ".svg"));
  out.append_records(energy_svg(table, top, names::pair(first_id, second_id), transition));
  out.close();
}

}  // namespace tp
