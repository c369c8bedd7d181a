// Record readers and helpers shared by the source units of the structure
// library (not part of its public interface).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/records.hpp"
#include "pdb/pdb.hpp"

namespace pdb::detail {

// The used fields of an ATOM record (fixed columns):
//   13-16 atom name  A4      18-20 residue name  A3     22 chain  A1
//   23-26 residue    I4 or hybrid-36                    31-38, 39-46, 47-54 x y z  F8.3
//   61-66 temperature factor F6.2                       73-76 segment identifier A4
//   17 alternate location  A1 (one conformer of each residue is kept)
//   27 insertion code  A1 (kept only for the warnings of a load: the grids
//   do not tell residues of one number apart)
// The serial number (7-11) and the occupancy (55-60) are not converted.
// An mmCIF atom site fills the same fields: the author's chain, residue
// number and atom name, the insertion code and the alternate location.
struct AtomRecord {
  AtomName atom_name;
  ResidueName residue_name;
  std::string_view chain;  // as written; a blank chain is " "
  std::string_view segid;  // trimmed; empty when blank
  int32_t residue;
  float x, y, z, b;
  char alt = ' ', icode = ' ';
};

// The atom sites of an mmCIF text, in file order, with the names their
// records point to.
struct CifAtom {
  AtomRecord atom;
  int32_t model;
  bool hetatm;
  int64_t row;  // from 1, in the _atom_site loop
};
struct CifAtoms {
  std::deque<std::string> names;  // chain names the records point to
  std::vector<CifAtom> atoms;
};
// Reads the _atom_site loop of the mmCIF `text` of the file `file`.
std::unique_ptr<const CifAtoms> read_cif_atoms(std::string_view file, std::string_view text);
// Does `text` begin (after blank and comment lines) with an mmCIF data block?
bool is_cif_text(std::string_view text);

// The chain of an atom as the chain table knows it: a blank chain stands
// for "A".
inline std::string_view chain_key(std::string_view chain) {
  return chain == " " || chain.empty() ? std::string_view("A") : chain;
}
// Is `chain` a chain identifier a load accepts: printable ASCII without
// blanks, or one blank?
bool valid_chain(std::string_view chain);

// The instance of a chain name and segment identifier an atom belongs to:
// 0 at first; a TER record after the last atom of that chain and segment
// identifier makes its next atom start instance 1, and so on (the copies of
// a chain that an MD file writes one after the other, with their TER
// records).  Both passes of a load count alike.
class Segments {
 public:
  void ter() { ++epoch_; }
  int32_t instance(std::string_view chain, std::string_view segid);

 private:
  struct Seen {
    int64_t epoch;     // of the last atom
    int32_t instance;  // of the last atom
  };
  std::map<std::string, Seen, std::less<>> seen_;
  int64_t epoch_ = 0;
  std::string last_;  // the key of the last atom, and its entry
  Seen* last_seen_ = nullptr;
};

// The chains of a structure as its scan meets them: one group per chain
// name, segment identifier and instance, with the residues it holds, and the
// chain table made of them.  A group joins the first chain of its name that
// holds none of its residues (model, number and insertion code); when every
// one shares a residue with it, it is a copy of its own.
class ChainGroups {
 public:
  void add(std::string_view chain, std::string_view segid, int32_t instance, int32_t model,
           int32_t residue, char icode);
  // The chain table of the groups met: every index of it, and the lowest
  // and highest one (left as they are when there is no group).
  void make_table(ChainTable& table, int32_t& low, int32_t& high) const;

 private:
  struct Group {
    std::string chain, segid;
    int32_t instance;
    std::vector<uint64_t> residues;  // sorted by make_table
  };
  std::vector<Group> groups_;  // in order of first appearance
  std::map<std::tuple<std::string, std::string, int32_t>, std::size_t, std::less<>> find_;
  std::size_t last_ = SIZE_MAX;
  uint64_t last_residue_ = UINT64_MAX;
};

// Residues read from HETATM records as well (selenomethionine).
inline bool read_from_hetatm(const ResidueName& name) {
  return name[0] == 'M' && name[1] == 'S' && name[2] == 'E';
}
// Is the HETATM record `line` one of those (columns 18-20)?
inline bool hetatm_read(std::string_view line) {
  return rec::same(rec::columns(line, 18, 3), "MSE");
}
// The records of a structure text one by one, numbered from 1 as the
// records of a file are.
class Records {
 public:
  explicit Records(const StructureText& text) : text_(text) {}

  // The next record without its line end; false at the end of the text.
  bool next(std::string_view& line) {
    if (!rec::next_record(text_.text(), pos_, line)) return false;
    ++record_;
    return true;
  }
  // The number of the record read last.
  int64_t record_number() const { return record_; }
  const std::string& name() const { return text_.name(); }
  // The bad_record error of the record read last: the operation and the
  // detail as a fatal read failure gives them.
  [[noreturn]] void fail(std::string_view operation, std::string_view detail) const;
  // An error of another kind at the record read last.
  [[noreturn]] void fail(Error::Kind kind, std::string detail) const;

 private:
  const StructureText& text_;
  std::size_t pos_ = 0;
  int64_t record_ = 0;
};

// What read_atom_record does with the coordinates and the temperature factor:
// converts them, or only checks them (the scan stops on them as the read
// would) and leaves x, y, z, b of the record as they are.
enum class Coordinates : uint8_t { read, check };
// Reads the fields of `line` (the current record of `in`); a used numeric
// field that does not convert is the bad_record error of the record.
void read_atom_record(const Records& in, std::string_view line, AtomRecord& atom,
                      Coordinates coordinates);

// The model number of a MODEL record: the line read free-form as a text and
// then an integer.  False when the read leaves the integer unset (a slash or
// a null value before it); a record without a number, or a number that does
// not convert, is the bad_record error of the record.
bool read_model_number(const Records& in, std::string_view line, int32_t& model);

// Does the record begin with `prefix`?
inline bool starts_with(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}
// Does a record with this record name (columns 1-6) end the header, that is,
// is it the first ATOM record or an END or ENDMDL record?
inline bool ends_header(std::string_view name) {
  return rec::same(name, "ATOM") || rec::same(name, "END") || rec::same(name, "ENDMDL");
}
// Columns `first`..first + width - 1 equal `text` once both are blank-padded.
inline bool field_is(std::string_view line, std::size_t first, std::size_t width,
                     std::string_view text) {
  return rec::same(rec::columns(line, first, width), text);
}

using rec::int_text;

// A warning of a load: one line on the error stream, never in a log.
void warn(std::initializer_list<std::string_view> pieces);

// An atom name or residue name in double quotes, blanks kept, as messages
// show outside text.
template <std::size_t N>
std::string quoted(const std::array<char, N>& name) {
  return rec::join({"\"", rec::shown(std::string_view(name.data(), N)), "\""});
}

}  // namespace pdb::detail
