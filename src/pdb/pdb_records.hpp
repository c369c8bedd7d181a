// Record readers and helpers shared by the source units of the structure
// library (not part of its public interface).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/records.hpp"
#include "pdb/pdb.hpp"

namespace pdb::detail {

// The used fields of an ATOM record (fixed columns):
//   13-16 atom name  A4      18-20 residue name  A3     22 chain  A1
//   23-26 residue    I4      31-38, 39-46, 47-54 x y z  F8.3
//   61-66 temperature factor F6.2
//   17 alternate location and 27 insertion code  A1 (kept only for the
//   warnings of a load: the grids do not tell them apart)
// The serial number (7-11) and the occupancy (55-60) are not converted.
struct AtomRecord {
  AtomName atom_name;
  ResidueName residue_name;
  char chain;
  int32_t residue;
  float x, y, z, b;
  char alt = ' ', icode = ' ';
};
// What read_atom_record does with the coordinates and the temperature factor:
// converts them, or only checks them (the scan stops on them as the read
// would) and leaves x, y, z, b of the record as they are.
enum class Coordinates : uint8_t { read, check };
// Reads the fields of `line` (the current record of `in`); a used numeric
// field that does not convert is a fatal conversion failure of `in`.
void read_atom_record(const rec::InFile& in, std::string_view line, AtomRecord& atom,
                      Coordinates coordinates);

// The model number of a MODEL record: the line read free-form as a text and
// then an integer.  False when the read leaves the integer unset (a slash or
// a null value before it); a record without a number, or a number that does
// not convert, is fatal.
bool read_model_number(const rec::InFile& in, std::string_view line, int32_t& model);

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

// The structure file name: the 4-character identifier, blanks kept, + ".pdb".
inline std::string pdb_file(std::string_view pdb_id) {
  return rec::join({rec::pad(pdb_id, 4), ".pdb"});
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

// The console line of a structure file that does not exist (copied to the
// log), then the stop after an error.
[[noreturn]] void no_pdb_file(std::string_view pdb_id, const rec::Echo& echo);

}  // namespace pdb::detail
