/*
 * Chooses a round tick spacing for an axis and prints tick values with the decimals that spacing
 * needs.
 */
#include "common/Plot_Axis.hpp"

#include <cmath>

#include "common/records.hpp"

namespace plots {

double nice_step(double span, int count) {
  if (!(span > 0.0) || !std::isfinite(span)) return 1.0;
  // Span 37 over 5 gives raw 7.4 and power 1; 5 is too small, so the step is 10.
  const double raw = span / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0})
    if (raw <= m * power) return m * power;
  return 10.0 * power;
}

std::string tick_label(double value, double step) {
  if (std::fabs(value) < step * 1e-6) value = 0.0;
  if (step >= 1e6 || step < 1e-4) {
    static const rec::Format e("(E12.4)");
    const std::string text = rec::format(e, {value});
    return text.substr(text.find_first_not_of(' '));
  }
  if (step >= 1.0) return rec::int_text(std::llround(value));
  // Step 0.05 gives 1.30, so 2 decimals; the 1e-9 keeps rounding just above a whole number from
  // adding one.
  const int decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  return rec::format(rec::layout(rec::join({"(F0.", rec::int_text(decimals), ")"})), {value});
}

}  // namespace plots
