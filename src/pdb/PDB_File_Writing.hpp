// Structure file records written: ATOM, HETATM and TER records, MODEL and
// ENDMDL, and an existing atom record with new coordinates.  The writing
// side of the structure library; every number becomes text through the
// record library's fields.
//
// An ATOM or HETATM record is 78 columns, in the columns the reader takes
// its fields from (pdb_records.hpp):
//   1-6 record name   7-11 serial I5   13-16 atom name A4   17 alternate location
//   18-20 residue name A3   22 chain   23-26 residue number I4   27 insertion code
//   31-38 x   39-46 y   47-54 z (F8.3)   55-60 occupancy F6.2
//   61-66 temperature factor F6.2   73-76 segment A4   77-78 element A2
// Columns 12, 21, 28-30 and 67-72 are blank; columns 79-80 (the charge) are
// not written, and a record ends after column 78.  A text field is written
// as the A edit item writes it: right-aligned when shorter than its columns,
// cut when longer; a number too wide for its columns is asterisks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.hpp"

namespace pdb {

// Columns of a field of an atom record: the first (1-based) and the width.
struct Columns {
  std::size_t first, width;
};
namespace atom_columns {
inline constexpr Columns serial{7, 5}, name{13, 4}, alternate{17, 1}, residue_name{18, 3},
    chain{22, 1}, residue{23, 4}, insertion{27, 1}, x{31, 8}, y{39, 8}, z{47, 8},
    occupancy{55, 6}, b_factor{61, 6}, segment{73, 4}, element{77, 2};
// The decimals of a coordinate (F8.3) and of the occupancy and temperature
// factor (F6.2).
inline constexpr int32_t kCoordinateDecimals = 3, kFactorDecimals = 2;
}  // namespace atom_columns

// The fields of one written ATOM, HETATM or TER record.  The views must
// outlive the write.
struct AtomLine {
  enum class Kind : uint8_t { atom, hetatm };
  Kind kind = Kind::atom;
  int64_t serial = 0;
  std::string_view name;          // 4 characters, as read
  char alternate = ' ';
  std::string_view residue_name;  // 3 characters
  char chain = ' ';
  int64_t residue = 0;
  char insertion = ' ';
  double x = 0.0, y = 0.0, z = 0.0;
  double occupancy = 1.0, b_factor = 0.0;
  std::string_view segment;  // blank when empty
  std::string_view element;  // right-aligned in 77-78: " C", "FE"
};

// A serial number or a residue number kept within its columns: the number
// modulo 100000 (I5) or 10000 (I4), for files whose readers match records by
// these fields.  Numbers written as they are become asterisks beyond them.
inline int64_t wrapped_serial(int64_t serial) { return serial % 100000; }
inline int64_t wrapped_residue(int64_t residue) { return residue % 10000; }

// The bytes of an ATOM or HETATM record with its line feed (a TER record
// takes fewer).  A record laid out in place needs kAtomRoom bytes at p: the
// scratch that the record library's fields write past their ends as well;
// k records laid out one after the other need k * kAtomBytes + kFieldSlack.
inline constexpr std::size_t kAtomBytes = 79;
inline constexpr std::size_t kAtomRoom = kAtomBytes + rec::kFieldSlack;

// The ATOM or HETATM record of `a` and its line feed at p, which has
// kAtomRoom bytes; returns its end.
char* put_atom(char* p, const AtomLine& a);
// The TER record after the atom `a` at p, with its line feed:
//   1-6 "TER   "   7-11 serial I5   18-20 residue name A3   22 chain
//   23-26 residue number I4
// (26 columns); returns its end.
char* put_ter(char* p, const AtomLine& a);

// The same records appended to `out`, each ended by '\n'.
void append_atom(std::string& out, const AtomLine& a);
void append_ter(std::string& out, const AtomLine& a);
// "MODEL " and the model number in columns 11-14 (I4).
void append_model(std::string& out, int64_t model);
// "ENDMDL".
void append_endmdl(std::string& out);

// Is this record an ATOM or a HETATM record (by its first columns)?
bool is_atom_record(std::string_view record);

// Appends `record`, an ATOM or HETATM record as read, with x, y and z in
// columns 31-54 and a line feed: columns 1-30 as they stand (blank-padded
// when the record is shorter), then the coordinates, then every column from
// 55 on as it stands.  False when a coordinate does not fit its columns (it
// is written as asterisks).
bool append_with_coordinates(std::string& out, std::string_view record, double x, double y,
                             double z);

// --- mmCIF ----------------------------------------------------------------
// A structure whose chain names, atom count or numbers the PDB columns cannot
// hold is written as an mmCIF file instead: one data block named by the
// identifier, `_entry.id`, and one `_atom_site` loop of every atom of every
// model, in the columns of kCifAtomTags.

// Do the PDB columns hold it?  A chain name of one character (or none, a
// blank), a residue number from -999 to 9999 (I4), a serial number from 0 to
// 99999 (I5).
inline bool pdb_chain_fits(std::string_view chain) { return chain.size() <= 1; }
inline bool pdb_residue_fits(int64_t residue) { return residue >= -999 && residue <= 9999; }
inline bool pdb_serial_fits(int64_t serial) { return serial >= 0 && serial <= 99999; }

// The fields of one atom site of the loop.  The views must outlive the write.
struct CifAtom {
  AtomLine::Kind kind = AtomLine::Kind::atom;
  int64_t serial = 0;
  std::string_view name;          // as in columns 13-16: its blanks are left out
  char alternate = ' ';           // blank: none
  std::string_view residue_name;  // blanks left out
  std::string_view chain;         // the author's chain name; empty for a blank chain
  int64_t residue = 0;
  char insertion = ' ';           // blank: none
  double x = 0.0, y = 0.0, z = 0.0;
  double occupancy = 1.0, b_factor = 0.0;
  std::string_view element;       // blanks left out; "?" when empty
  int64_t model = 1;
};

// The columns of the `_atom_site` loop, in order:
//   group_PDB (ATOM or HETATM), id (the serial), type_symbol, label_atom_id,
//   label_alt_id ("." without one), label_comp_id, label_asym_id (the chain),
//   label_entity_id ("?"), label_seq_id ("."), pdbx_PDB_ins_code ("?"
//   without one), Cartn_x, Cartn_y, Cartn_z (F0.3), occupancy, B_iso_or_equiv
//   (F0.2), auth_seq_id (the residue number), auth_comp_id, auth_asym_id,
//   auth_atom_id and pdbx_PDB_model_num.
// label_asym_id is the author's chain name as well, so that a reader of
// either name finds the chains of the structure that was read.
extern const std::vector<std::string> kCifAtomTags;

// A text value as an mmCIF file holds it: as it stands when that is a plain
// value, else in quotes ('...', or "..." when it holds a '), or "." when empty.
std::string cif_text(std::string_view text);

// Appends the atom sites `atoms` to `out`.  With a block name (the
// identifier) the document begins first: "data_" + block, `_entry.id` and
// the loop's head; without one (empty) the rows continue the loop of an
// earlier call.
void append_cif_atoms(std::string& out, std::string_view block, const std::vector<CifAtom>& atoms);
// Appends the "#" line that ends the loop, as PDBx files end a category
// (ProDy's reader needs a line after the last row).
inline void append_cif_end(std::string& out) { out += "#\n"; }

}  // namespace pdb
