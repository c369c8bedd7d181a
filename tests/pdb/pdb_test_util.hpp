// Helpers of the structure library tests: PDB records built column by column,
// a whole load as the programs do it, console capture and stop checks.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "common/records.hpp"
#include "support/console_capture.hpp"
#include "pdb/pdb.hpp"
#include "support/structure_records.hpp"
#include "support/test_support.hpp"

namespace pt {

using ts::Atom;
using ts::atom;

// A residue's backbone N, CA, C, O, 1 A apart along x from `x`.
inline std::string backbone(std::string_view residue, char chain, int32_t number, float x = 0.0f) {
  std::string s;
  const char* names[] = {" N  ", " CA ", " C  ", " O  "};
  for (int i = 0; i < 4; ++i) {
    s += atom({.name = names[i],
               .residue = residue,
               .chain = chain,
               .number = number,
               .x = x + static_cast<float>(i)});
  }
  return s;
}

using ts::begin_capture;
using ts::end_capture;
using ts::lit;

// A regular expression matching text that begins with `s`.
inline std::string starts(std::string_view s) {
  std::string r = "^";
  r += lit(s);
  return r;
}

// One structure, loaded in the order of both programs, and the console
// lines of the load.
struct Loaded : pdb::Structure {
  std::string console;

  // Scan and read.
  void read(std::string_view id, const pdb::LoadOptions& options) {
    begin_capture();
    pdb::scanpdb(id, options, *this);
    pdb::readpdb(id, options, *this);
    console = end_capture();
  }
  // Scan, read, sitepdb and sequpdb.
  void load(std::string_view id, const pdb::LoadOptions& options) {
    begin_capture();
    pdb::load_structure(id, options, *this);
    console = end_capture();
  }
  bool has(int32_t m, int32_t c, int32_t r, int32_t a) const {
    return residue_class.contains(m, c, r, a) && residue_class(m, c, r, a) > 0;
  }
  // Number of grid elements holding an atom.
  int64_t atoms() const {
    int64_t n = 0;
    for (std::size_t i = 0; i < residue_class.size(); ++i) n += residue_class.data()[i] > 0;
    return n;
  }
};

inline const char* kCaList = " CA \n====\n";

}  // namespace pt
