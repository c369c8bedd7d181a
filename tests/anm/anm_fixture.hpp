// Helpers of the anm_hessian tests: a working directory with the program's
// input files, PDB records, and text building for expected outputs.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "all_pairs_hessian.hpp"
#include "anm/anm.hpp"
#include "common/records.hpp"
#include "support/structure_records.hpp"
#include "support/test_support.hpp"

namespace anmtest {

inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

// `s` right-aligned in `w` columns.
inline std::string right(std::string_view s, std::size_t w) {
  return blanks(w > s.size() ? w - s.size() : 0) + std::string(s);
}

// Every line followed by a line feed.
inline std::string lines(std::initializer_list<std::string> ls) {
  std::string out;
  for (const auto& l : ls) out += l + "\n";
  return out;
}

using ts::lines_of;

// A node file: the count, then one line x y z per node.
inline std::string xyz(const std::vector<std::vector<double>>& nodes) {
  static const rec::Format f("(3F14.6)");
  std::string out = rec::format(rec::layout("(I8)"), {static_cast<int32_t>(nodes.size())}) + "\n";
  for (const auto& n : nodes) out += rec::format(f, {n[0], n[1], n[2]}) + "\n";
  return out;
}

// A working directory for anm_hessian runs.
class AnmDir : public ts::TempDir {
 public:
  void list(std::initializer_list<std::string> ids) const {
    std::string text;
    for (const auto& id : ids) text += id + "\n";
    write("PDBList.inp", text + "====\n");
  }
  void params(std::string_view cutoff, std::string_view force) const {
    write("runANM.inp", std::string(cutoff) + "\n" + std::string(force) + "\n");
  }
  void node_atoms() const { write("PDB Nodes Atoms.inp", " CA \n P  \n====\n"); }
  // A file of the example directories (anm/, else anm_sphere/).
  void example(const std::string& name) const {
    const std::string dir = std::string(EXAMPLES_DIR);
    const std::string from = ts::file_exists(dir + "/anm/" + name) ? dir + "/anm/" + name
                                                                   : dir + "/anm_sphere/" + name;
    ts::copy_file(from, file(name));
  }
  ts::RunResult run() const { return ts::run_in(path(), ANM_HESSIAN_EXE); }
};

// A test that runs in a fresh AnmDir as its working directory.
class InAnmDir : public testing::Test {
 protected:
  AnmDir dir_;
  ts::ScopedCwd cwd_{dir_.path()};
};

// hessian_assembly of `nodes` into ID_Hessian.dat and ID_Hessian.log in the
// working directory, its console lines swallowed.
inline bool assemble_quietly(const std::string& id, const Nodes& nodes, float cutoff, float force,
                             anm::RijSum rij_sum, anm::Contacts& contacts,
                             const anm::BesideWriting& beside = {}) {
  testing::internal::CaptureStdout();
  bool ok = false;
  {
    rec::OutFile log(id + "_Hessian.log");
    ok = anm::hessian_assembly(id, nodes.x, nodes.y, nodes.z, nodes.w, cutoff, force, log, rij_sum,
                               contacts, beside);
  }
  rec::OutFile::console().flush();
  testing::internal::GetCapturedStdout();
  return ok;
}

}  // namespace anmtest
