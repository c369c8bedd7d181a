// Axis ticks of the SVG plots: round tick spacings and their labels, the
// labels laid out through the record library.
#pragma once

#include <string>

namespace plots {

// A spacing of 1, 2 or 5 times a power of ten that cuts `span` into about
// `count` pieces; 1 for a span that is not a positive finite number.
double nice_step(double span, int count);

// The label of the tick at `value` on an axis whose ticks are `step` apart:
// a whole number for a step of 1 or more, as many decimals as the step needs
// below that, an exponent (E12.4) for steps from 10^6 on or below 10^-4.
std::string tick_label(double value, double step);

}  // namespace plots
