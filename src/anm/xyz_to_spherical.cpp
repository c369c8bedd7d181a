// Spherical coordinates of a point about the origin, in 8-byte arithmetic.
#include <algorithm>
#include <cmath>

#include "anm/anm.hpp"

namespace anm {

void xyz_to_spherical(const double& x, const double& y, const double& z, double& r,
                      double& theta, double& phi) {
  r = std::sqrt(z * z + (y * y + x * x));
  if (r == 0.0) {
    // A point at the origin has no direction.
    theta = 0.0;
    phi = 0.0;
    return;
  }
  // |z| <= r always holds for r formed as above; the clamp only guards
  // against a quotient that is not a number.
  theta = std::acos(std::clamp(z / r, -1.0, 1.0));
  if (z == r || z == 0.0 - r)
    phi = 0.0;  // on the z axis, either side
  else
    phi = std::atan2(y, x);
}

}  // namespace anm
