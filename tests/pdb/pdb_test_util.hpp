// Helpers of the structure library tests: PDB records built column by column,
// a whole load as the programs do it, console capture and stop checks.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "common/Identifier.hpp"
#include "common/records.hpp"
#include "support/console_capture.hpp"
#include "pdb/node_list.hpp"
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

// The records of `text` with the segment identifier `segid` in columns 73-76.
inline std::string segment(const std::string& text, std::string_view segid) {
  std::string out;
  for (const std::string& line : ts::lines_of(text)) out += rec::pad(line, 72) + std::string(segid) + "\n";
  return out;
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

// The settings the programs load with: pathway's (slots from 1, a hydrogen
// slot, the sequence listing, the header records) and anm_hessian's (slots
// from 0, no hydrogen slot, no listing, no header records).
inline constexpr pdb::LoadOptions kPathwayLoad{1, pdb::HydrogenSlot::own, pdb::SequenceFile::write,
                                               pdb::Headers::capture, nullptr};
inline constexpr pdb::LoadOptions kAnmLoad{0, pdb::HydrogenSlot::other, pdb::SequenceFile::none,
                                           pdb::Headers::skip, nullptr};

// The structure file of `id` as a source.
inline pdb::Source file_source(std::string_view id) {
  return pdb::Source::file(names::Identifier(id));
}

// Runs `fn`, ending an error of the library as the pathway run does: its
// console line (copied to the log of `options`) and the error stop, or a
// stop with its message.
template <class Fn>
void as_run(const pdb::LoadOptions& options, Fn&& fn) {
  try {
    fn();
  } catch (const pdb::Error& e) {
    if (e.console_line()) {
      options.echo().list({e.message()});
      rec::stop_error();
    }
    rec::stop_error(e.message());
  }
}

// The error that `fn` throws; fails the test when it throws none.
template <class Fn>
pdb::Error error_of(Fn&& fn) {
  try {
    fn();
  } catch (const pdb::Error& e) {
    return e;
  }
  ADD_FAILURE() << "no error";
  return pdb::Error{pdb::Error::Kind::not_scanned, "", -1, "(none)"};
}

// One structure, loaded in the order of the programs, and the console lines
// of the load.
struct Loaded : pdb::Structure {
  std::string console;

  // Scan and read.
  void read(std::string_view id, const pdb::LoadOptions& options) {
    begin_capture();
    as_run(options, [&] {
      const pdb::StructureText text(file_source(id));
      pdb::scanpdb(text, options, *this);
      pdb::readpdb(text, options, *this);
    });
    console = end_capture();
  }
  // The load of a program: the structure, the names of "PDB Nodes
  // Atoms.inp", then sitepdb and sequpdb.
  void load(std::string_view id, const pdb::LoadOptions& options) {
    begin_capture();
    as_run(options, [&] {
      const pdb::Source source = file_source(id);
      pdb::read_structure(source, options, *this);
      pdb::choose_nodes(source, pdb::node_list_for(source.id(), options.echo()), options, *this);
    });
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
