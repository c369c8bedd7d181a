// Building structure-file records and splitting text into lines, for the
// tests of every library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.hpp"

namespace ts {

// An ATOM record:  1-6 record, 7-11 serial, 13-16 name, 17 altloc, 18-20
// residue, 22 chain, 23-26 residue number, 27 insertion code, 31-54 x y z,
// 55-60 occupancy 1.00, 61-66 temperature factor.  Names shorter than their
// columns are blank-padded.
struct Atom {
  std::string_view name = " CA ";
  std::string_view residue = "ALA";
  char chain = 'A';
  int32_t number = 1;
  double x = 0.0, y = 0.0, z = 0.0, b = 10.0;
  char alt = ' ';
  char icode = ' ';
  std::string_view record = "ATOM  ";
  int32_t serial = 1;
};
inline std::string atom(const Atom& a) {
  static const rec::Format f("(A6,I5,1X,A4,A1,A3,1X,A1,I4,A1,3X,3F8.3,F6.2,F6.2)");
  return rec::format(f, {a.record, a.serial, rec::pad(a.name, 4), std::string_view(&a.alt, 1),
                         rec::pad(a.residue, 3), std::string_view(&a.chain, 1), a.number,
                         std::string_view(&a.icode, 1), a.x, a.y, a.z, 1.0, a.b}) +
         "\n";
}

// The lines of a text, without their line feeds (a last line without one
// included).
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

}  // namespace ts
