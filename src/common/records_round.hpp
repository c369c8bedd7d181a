// Rounding of a value to what a formatted field writes and reads back.
#pragma once

namespace rec {

// The 8-byte real that an E25.16 field holding `value` reads back as: the
// value rounded to 16 significant digits (exact binary value, ties to even),
// then converted back with one correctly rounded conversion.  A value that
// E25.16 cannot write (not finite) is returned unchanged.
double round_e25_16(double value);

}  // namespace rec
