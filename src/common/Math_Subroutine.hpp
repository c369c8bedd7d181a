// Small numeric and text helpers of the pathway program.
#pragma once

#include <cstdint>
#include <string>

namespace geometry {

// Inner product of two coordinate sets of n nodes (n x values, then n y
// values, then n z values), taken as vectors of 3n components.  Each node's
// term is formed as (a1*b1 + a2*b2) + a3*b3 and then added to the sum.
float dotpduct3d(const float* a, const float* b, int32_t n);
// The same under a name that says what it does.
inline float dot_product(const float* a, const float* b, int32_t n) { return dotpduct3d(a, b, n); }

}  // namespace geometry

namespace rec {

// `number` as exactly `width` decimal digits, zero-padded on the left; the
// first two characters become "ER" when it does not fit or is negative.
std::string ace(int32_t number, int32_t width);
// The same under a name that says what it does.
inline std::string zero_padded(int32_t number, int32_t width) { return ace(number, width); }

}  // namespace rec
