// Node weight as a function of the polar angle: a tent (mode 1) or a
// parabola (mode 2) through the pole weight at 0 and pi and the equator
// weight at pi/2.  The constant pi is the 4-byte pi widened to 8 bytes.
#include <cstdint>

#include "anm/anm.hpp"

namespace anm {

double poleweight(const double& theta, const int32_t& weight_mode, const double& equator_weight,
                  const double& pole_weight) {
  const double pi = static_cast<double>(3.14159265f);  // 3.1415927410125732
  const double t = theta, a = equator_weight, b = pole_weight;
  switch (weight_mode) {
    case 0:
      return 1.0;
    case 1: {
      if (t < pi * 0.5) {
        const double a_b = a - b;
        return ((2.0 * a_b) * t) / pi + b;
      }
      const double b_a = b - a;
      return (2.0 * a + ((2.0 * b_a) * t) / pi) - b;
    }
    case 2: {
      const double b_a = b - a;
      return b + ((((4.0 * b_a) * t) * t) / (pi * pi) - ((4.0 * b_a) * t) / pi);
    }
    default:
      return 1.0;
  }
}

}  // namespace anm
