// Helpers of the pathway tests: PDB records built column by column, the
// two-conformer fixture cut from the NMR entry, console capture, and the
// files a run needs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.hpp"
#include "support/console_capture.hpp"
#include "pathway/PDB_Trajectory_Writing.hpp"
#include "pathway/Transition_Pathway.hpp"
#include "pathway/Transition_Pathway.hpp"
#include "pdb/pdb.hpp"
#include "support/structure_records.hpp"
#include "support/test_support.hpp"

namespace pw {

using ts::begin_capture;
using ts::end_capture;
using ts::lit;

using ts::lines_of;

// The NMR entry 2K39 (ubiquitin, residues 1-10, three MODEL blocks) cut at
// its MODEL records: the header section ahead of the first MODEL record,
// then the records of one MODEL block without MODEL and ENDMDL, then END.
inline std::string conformer(int model) {
  const std::vector<std::string> all = lines_of(ts::read_file(ts::data("pdb2k39_truncated.pdb")));
  std::string header, body;
  int current = 0;
  bool inside = false;
  for (const std::string& l : all) {
    if (l.rfind("MODEL", 0) == 0) {
      ++current;
      inside = true;
      continue;
    }
    if (l.rfind("ENDMDL", 0) == 0) {
      inside = false;
      continue;
    }
    if (current == 0)
      header += l + "\n";
    else if (inside && current == model)
      body += l + "\n";
  }
  return header + body + "END\n";
}

// `text` with every ATOM record of residue `number` renamed to `residue`,
// and the ATOM records of residues outside [low, high] dropped.
inline std::string edit_residues(const std::string& text, int32_t low, int32_t high,
                                 int32_t mutated, std::string_view residue) {
  std::string out;
  for (std::string l : lines_of(text)) {
    if (l.rfind("ATOM", 0) == 0) {
      int32_t r = 0;
      rec::to_int(rec::columns(l, 23, 4), r);
      if (r < low || r > high) continue;
      if (r == mutated) l.replace(17, 3, residue);
    }
    out += l + "\n";
  }
  return out;
}

// "Transition_Pathway.inp" with label lines.
inline std::string parameters(std::string_view first, std::string_view second,
                              std::string_view iterations, std::string_view interval,
                              std::string_view first_model) {
  return rec::join({"Transition pathway parameters\nfirst structure identifier\n", first,
                    "\nsecond structure\nidentifier\n", second,
                    "\nnumber of deformation\niterations\n", iterations,
                    "\nRMSD interval\n(Angstrom)\n", interval, "\nfirst MODEL\nnumber\n",
                    first_model, "\n"});
}

// "Energy_Function.inp" with label lines.
inline std::string energy_function(std::string_view spring, std::string_view cutoff,
                                   std::string_view coupling, std::string_view offset) {
  return rec::join({"Energy function\nspring constant gamma\n", spring,
                    "\nEnergy function\ncutoff distance\n", cutoff,
                    "\nEnergy function\ncoupling constant epsilon\n", coupling,
                    "\nEnergy function\nenergy offset delta\n", offset, "\n"});
}

inline const char* kCaList = " CA \n====\n";

// A small first structure with every case of the atom placement: chain A
// ALA 1, GLY 2, SER 3 (backbone and CB) and VAL 4 (which gets no common
// node), chain B LYS 1 and 2, no chain C, chain D the nucleotides A 1 (P,
// C1*) and U 2 (P, O2).  Every atom stands at x 0, y = residue number,
// z = atom slot.
inline std::string placement_fixture() {
  std::string s =
      "HEADER    PLACEMENT FIXTURE\n"
      "TITLE     TWO PROTEIN CHAINS AND A NUCLEIC ACID\n"
      "COMPND    NOT COPIED\n"
      "HELIX    1   1 ALA A    1  SER A    3  1                                   3\n";
  struct Res {
    const char* name;
    char chain;
    int32_t number;
    std::vector<std::pair<const char*, float>> atoms;
  };
  const std::vector<std::pair<const char*, float>> bb = {
      {" N  ", 1.0f}, {" CA ", 2.0f}, {" C  ", 3.0f}, {" O  ", 4.0f}};
  auto with_cb = bb;
  with_cb.push_back({" CB ", 5.0f});
  const Res residues[] = {
      {"ALA", 'A', 1, with_cb}, {"GLY", 'A', 2, bb},      {"SER", 'A', 3, with_cb},
      {"VAL", 'A', 4, bb},      {"LYS", 'B', 1, bb},      {"LYS", 'B', 2, bb},
      {"  A", 'D', 1, {{" P  ", 40.0f}, {" C1*", 41.0f}}},
      {"  U", 'D', 2, {{" P  ", 40.0f}, {" O2 ", 60.0f}}},
  };
  for (const Res& r : residues)
    for (const auto& [name, slot] : r.atoms)
      s += ts::atom({.name = name, .residue = r.name, .chain = r.chain, .number = r.number,
                     .y = static_cast<float>(r.number), .z = slot});
  return s + "END\n";
}

// The common nodes of the fixture: the CA of A 1-3 and B 1-2, the P of D 1-2.
inline std::vector<pdb::NodeSite> placement_nodes() {
  return {{1, 1, 1, 2}, {1, 1, 2, 2}, {1, 1, 3, 2}, {1, 2, 1, 2},
          {1, 2, 2, 2}, {1, 4, 1, 40}, {1, 4, 2, 40}};
}

// The placement fixture loaded as the first structure "frst" of a run with
// its seven common nodes, and two steps in which node k moves by k along x.
class PlacementTest : public testing::Test {
 protected:
  void SetUp() override {
    dir.write("frst.pdb", placement_fixture());
    dir.write("PDB Nodes Atoms.inp", " CA \n P  \n====\n");
    begin_capture();
    tp::load_structure(names::Identifier("frst"), tp::kPathwayLoad, a);
    end_capture();
    steps.assign(2 * 3 * n, 0.0f);
    for (int32_t k = 1; k <= n; ++k) steps[3 * n + static_cast<std::size_t>(k - 1)] = static_cast<float>(k);
  }
  const tp::Structure& first() const { return a; }

  static constexpr int32_t n = 7;
  ts::TempDir dir;
  ts::ScopedCwd cwd{dir.path()};
  tp::Structure a;
  tp::Intermediates steps;
  const tp::CommonNodes nodes = placement_nodes();
};

}  // namespace pw
