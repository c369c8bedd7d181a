// Fw.d fields of 4-byte reals, which take a short exact path of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "common/records.hpp"

namespace {

using rec::format;
using rec::layout;

// Fw.d of 4-byte reals of every magnitude against the C library's %.*f,
// laid out by the field rules: no minus sign on a zero, the zero before the
// point dropped when the field is one column short, asterisks when longer.
TEST(FormattedWrite, FixedFieldsOfFourByteRealsMatchTheCLibrary) {
  std::mt19937 gen(42);
  std::uniform_int_distribution<uint32_t> bits;
  int checked = 0;
  for (int k = 0; k < 200000; ++k) {
    uint32_t b = bits(gen);
    if (k % 3 == 0) b = (b & 0x807fffffu) | ((120u + b % 30u) << 23);  // |v| 2^-7 .. 2^22
    float v;
    std::memcpy(&v, &b, sizeof v);
    if (!std::isfinite(v)) continue;
    const int d = k % 13;
    for (const int w : {0, 6, 8, 12}) {
      char ref[400];
      int n = std::snprintf(ref, sizeof ref, "%.*f", d, static_cast<double>(v));
      std::string t(ref, static_cast<std::size_t>(n));
      if (d == 0) t += '.';
      if (t[0] == '-' && t.find_first_of("123456789") == std::string::npos) t.erase(0, 1);
      if (w > 0 && t.size() == static_cast<std::size_t>(w) + 1) {
        const std::size_t z = t[0] == '-' ? 1 : 0;
        if (t.compare(z, 2, "0.") == 0) t.erase(z, 1);
      }
      if (w > 0 && t.size() > static_cast<std::size_t>(w)) t.assign(static_cast<std::size_t>(w), '*');
      if (w > 0) t.insert(0, static_cast<std::size_t>(w) - t.size(), ' ');
      const std::string desc = rec::join({"(F", rec::int_text(w), ".", rec::int_text(d), ")"});
      ASSERT_EQ(format(layout(desc), {v}), t) << desc << " " << b;
      ++checked;
    }
  }
  EXPECT_GT(checked, 500000);
}

}  // namespace
