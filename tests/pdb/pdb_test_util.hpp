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
#include "support/test_support.hpp"

namespace pt {

// An ATOM record:  1-6 record, 7-11 serial, 13-16 name, 17 altloc, 18-20
// residue, 22 chain, 23-26 residue number, 27 insertion code, 31-54 x y z,
// 55-60 occupancy, 61-66 temperature factor.
struct Atom {
  std::string_view name = " CA ";
  std::string_view residue = "ALA";
  char chain = 'A';
  int32_t number = 1;
  float x = 0.0f, y = 0.0f, z = 0.0f, b = 10.0f;
  char alt = ' ';
  char icode = ' ';
  std::string_view record = "ATOM  ";
};
inline std::string atom(const Atom& a) {
  static const rec::Format f("(A6,I5,1X,A4,A1,A3,1X,A1,I4,A1,3X,3F8.3,F6.2,F6.2)");
  return rec::format(f, {a.record, int32_t{1}, a.name, std::string_view(&a.alt, 1), a.residue,
                         std::string_view(&a.chain, 1), a.number, std::string_view(&a.icode, 1),
                         a.x, a.y, a.z, 1.0f, a.b}) +
         "\n";
}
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

inline void use_pathway_options() { pdb::load_options() = pdb::LoadOptions{}; }
inline void use_anm_options(rec::OutFile* log = nullptr) {
  pdb::LoadOptions& o = pdb::load_options();
  o = pdb::LoadOptions{};
  o.first_atom_slot = 0;
  o.log_copy = log;
  o.hydrogen_slot = false;
  o.write_sequence_file = false;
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

// One structure, loaded in the order of both programs.
struct Loaded {
  pdb::Range range;
  int32_t helix = 0, sheet = 0, strand = 0, turn = 0, status = pdb::kStatusOk;
  pdb::Grid<pdb::AtomName> atom_name;
  pdb::Grid<pdb::ResidueName> residue_name;
  pdb::Grid<float> x, y, z, b;
  pdb::Grid<int32_t> residue_class;
  int32_t node_count = 0;
  pdb::NodeTable node_table;
  pdb::Grid<int32_t> node_number;
  std::string console;

  // Scan, allocate and read; with `nodes` also sitepdb and sequpdb.
  void load(std::string_view id, bool nodes = true) {
    begin_capture();
    pdb::scanpdb(id, range, helix, sheet, strand, turn, status);
    atom_name.create(id, range);
    residue_name.create(id, range);
    x.create(id, range);
    y.create(id, range);
    z.create(id, range);
    b.create(id, range);
    residue_class.create(id, range);
    pdb::readpdb(id, range, status, atom_name, residue_name, x, y, z, b, residue_class);
    if (nodes) {
      pdb::sitepdb(id, range, atom_name, residue_name, residue_class, node_count);
      node_table.resize(static_cast<std::size_t>(node_count));
      node_number.create(id, range);
      pdb::sequpdb(id, range, atom_name, residue_name, residue_class, node_count, node_table,
                   node_number);
    }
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
