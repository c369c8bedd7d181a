/*
 * Lays structure records out as text, either in PDB columns or as mmCIF atom sites. On the PDB
 * side each small put function writes one field at a pointer and returns the position after it, so
 * a record is a chain of calls in strict column order. The append functions for atom, TER and
 * MODEL records grow a string, let such a chain write in place and cut the string at the returned
 * end; append_with_coordinates does the same for the columns up to the coordinates. The mmCIF side
 * gathers the values of all atoms in one flat list, row by row in tag order, and passes it to the
 * loop writer.
 */
#include "pdb/PDB_File_Writing.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pdb/cif_writer.hpp"

namespace pdb {

namespace {

namespace col = atom_columns;

constexpr int32_t width(Columns c) { return static_cast<int32_t>(c.width); }

// A text field: copied as it stands when it fills its columns (names as
// read always do), else as the A edit item writes it.
[[gnu::always_inline]] inline char* put_text(char* p, std::string_view text, Columns c) {
  if (text.size() == c.width) {
    std::memcpy(p, text.data(), c.width);
    return p + c.width;
  }
  return rec::put_text_field(p, text, width(c));
}

// Blanks from column `from` up to the field at column `to`.
[[gnu::always_inline]] inline char* blanks(char* p, std::size_t from, std::size_t to) {
  // Both arguments are 1-based columns and `to` is not blanked: from 12 to 13 writes one blank,
  // from 67 to 73 writes six.
  std::memset(p, ' ', to - from);
  return p + (to - from);
}

// A temperature factor or an occupancy; 1.0, the usual occupancy, without
// the digit conversion.
[[gnu::always_inline]] inline char* put_factor(char* p, double value) {
  if (value == 1.0) {
    // These six characters must stay equal to a 1.0 written in 6 columns with kFactorDecimals
    // decimals; a change of that format has to be made here too.
    std::memcpy(p, "  1.00", 6);
    return p + 6;
  }
  return rec::put_fixed_field(p, value, 6, col::kFactorDecimals);
}

// Columns 1-6 and the fields of a TER record or an atom record up to the
// residue number (columns 7-26); returns the end of column 26.
[[gnu::always_inline]] inline char* put_to_residue(char* p, std::string_view record_name,
                                                  const AtomLine& a, bool atom) {
  // Six bytes are copied without a look at the size, so the record name must come padded, as "TER
  // " does.
  std::memcpy(p, record_name.data(), 6);
  p = rec::put_int_field(p + 6, a.serial, width(col::serial));
  p = blanks(p, 12, col::name.first);
  if (atom) {
    p = put_text(p, a.name, col::name);
    *p++ = a.alternate;
  } else {
    // A TER record has neither atom name nor alternate location, so columns 13-17 are blanked in
    // one run of five.
    p = blanks(p, col::name.first, col::residue_name.first);
  }
  p = put_text(p, a.residue_name, col::residue_name);
  p = blanks(p, 21, col::chain.first);
  *p++ = a.chain;
  return rec::put_int_field(p, a.residue, width(col::residue));
}

}  // namespace

char* put_atom(char* p, const AtomLine& a) {
  // The chain of fields adds up to 78 columns: 26 up to the residue number, 1 insertion code, 3
  // blanks, 24 for the coordinates, 12 for the two factors, 6 blanks, 4 segment and 2 element. The
  // line feed makes the 79 bytes of kAtomBytes.
  p = put_to_residue(p, a.kind == AtomLine::Kind::atom ? "ATOM  " : "HETATM", a, true);
  *p++ = a.insertion;
  p = blanks(p, 28, col::x.first);
  p = rec::put_fixed_field(p, a.x, width(col::x), col::kCoordinateDecimals);
  p = rec::put_fixed_field(p, a.y, width(col::y), col::kCoordinateDecimals);
  p = rec::put_fixed_field(p, a.z, width(col::z), col::kCoordinateDecimals);
  p = put_factor(p, a.occupancy);
  p = put_factor(p, a.b_factor);
  p = blanks(p, 67, col::segment.first);
  p = put_text(p, a.segment, col::segment);
  p = put_text(p, a.element, col::element);
  *p++ = '\n';
  return p;
}

char* put_ter(char* p, const AtomLine& a) {
  p = put_to_residue(p, "TER   ", a, false);
  *p++ = '\n';
  return p;
}

namespace {

// Appends the record that `put` lays out in place.
template <class Put>
void append(std::string& out, Put put) {
  // The room includes the slack that the number fields may write past their ends. The pointer is
  // taken after the resize, which can move the buffer, and the last resize drops the unused rest.
  // `put` must not touch `out` itself, and may write no more than kAtomRoom bytes.
  const std::size_t start = out.size();
  out.resize(start + kAtomRoom);
  char* const begin = out.data();
  out.resize(static_cast<std::size_t>(put(begin + start) - begin));
}

}  // namespace

void append_atom(std::string& out, const AtomLine& a) {
  append(out, [&](char* p) { return put_atom(p, a); });
}

void append_ter(std::string& out, const AtomLine& a) {
  append(out, [&](char* p) { return put_ter(p, a); });
}

void append_model(std::string& out, int64_t model) {
  //   1-6 "MODEL "   11-14 model number I4
  append(out, [&](char* p) {
    // Ten characters, so that the number starts in column 11.
    std::memcpy(p, "MODEL     ", 10);
    p = rec::put_int_field(p + 10, model, 4);
    *p++ = '\n';
    return p;
  });
}

void append_endmdl(std::string& out) { out += "ENDMDL\n"; }

// substr cuts at the end of a short record, so an empty or truncated one compares unequal instead
// of failing.
bool is_atom_record(std::string_view record) {
  return record.substr(0, 4) == "ATOM" || record.substr(0, 6) == "HETATM";
}

bool append_with_coordinates(std::string& out, std::string_view record, double x, double y,
                             double z) {
  // With x in column 31 and z in columns 47-54, head is 30 and tail is 54: the bytes kept in front
  // and the offset where the kept rest begins.
  const std::size_t head = col::x.first - 1, tail = col::z.first - 1 + col::z.width;
  bool fits = true;
  append(out, [&](char* p) {
    const std::string_view kept = record.substr(0, head);
    std::memcpy(p, kept.data(), kept.size());
    // A record of 20 characters gets 10 blanks here, so that x still starts in column 31.
    std::memset(p + kept.size(), ' ', head - kept.size());
    p += head;
    char* const fields = p;
    for (const double v : {x, y, z})
      p = rec::put_fixed_field(p, v, width(col::x), col::kCoordinateDecimals);
    // The search starts at the coordinates, so an asterisk in the first 30 columns, such as an
    // overflowed serial number, does not count as a misfit.
    fits = std::find(fields, p, '*') == p;
    return p;
  });
  // The rest can have any length, so it is added outside `append`, whose room is fixed.
  if (record.size() > tail) out += record.substr(tail);
  out += '\n';
  return fits;
}

// append_cif_atoms pushes its values in exactly this order, without naming the tags. A tag added,
// removed or moved here needs the same change there, or the values slide into wrong columns.
const std::vector<std::string> kCifAtomTags = [] {
  std::vector<std::string> tags;
  for (const char* column :
       {"group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
        "label_asym_id", "label_entity_id", "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x",
        "Cartn_y", "Cartn_z", "occupancy", "B_iso_or_equiv", "auth_seq_id", "auth_comp_id",
        "auth_asym_id", "auth_atom_id", "pdbx_PDB_model_num"})
    tags.push_back(std::string("_atom_site.") + column);
  return tags;
}();

std::string cif_text(std::string_view text) {
  if (text.empty()) return ".";
  // A plain value: no blank or quote in it, and it does not begin as a
  // keyword, a tag, a comment, a text field or a null value would.
  const bool blank_or_quote = text.find_first_of(" \t'\"") != std::string_view::npos;
  // The characters tested here would give the value another meaning at its start. The texts "."
  // and "?" are quoted too, so that they are not read as null values.
  const char c = text.front();
  bool plain = !blank_or_quote && c != '_' && c != '#' && c != '$' && c != ';' && c != '[' &&
               c != ']' && text != "." && text != "?";
  if (plain) {
    // Seven characters are enough because the longest keyword, "global_", has seven. The
    // comparison ignores case, so "Data_1" is quoted as well.
    std::string lower(text.substr(0, 7));
    for (char& l : lower) l = static_cast<char>(l >= 'A' && l <= 'Z' ? l - 'A' + 'a' : l);
    for (const char* keyword : {"data_", "save_", "loop_", "global_", "stop_"})
      if (lower.starts_with(keyword)) plain = false;
  }
  if (plain) return std::string(text);
  // An atom name such as O5' holds a single quote and is written "O5'" in double quotes.
  const char quote = text.find('\'') == std::string_view::npos ? '\'' : '"';
  return rec::join({std::string_view(&quote, 1), text, std::string_view(&quote, 1)});
}

namespace {

// A name without its blanks (columns 13-16 " CA " is "CA").
std::string_view unpadded(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A number as the record library writes it in as many columns as it needs.
std::string int_value(int64_t value) {
  // The longest 64-bit number has 20 characters with its sign, so 24 and the slack hold it.
  char field[24 + rec::kFieldSlack];
  return std::string(field, rec::put_int_field(field, value, 0));
}
std::string fixed_value(double value, int32_t decimals) {
  char field[64 + rec::kFieldSlack];
  return std::string(field, rec::put_fixed_field(field, value, 0, decimals));
}

// `none` is the null value of the column: "." for an alternate location, "?" for an insertion
// code.
std::string char_value(char c, const char* none) {
  return c == ' ' ? std::string(none) : cif_text(std::string_view(&c, 1));
}

}  // namespace

void append_cif_atoms(std::string& out, std::string_view block, const std::vector<CifAtom>& atoms) {
  std::vector<std::string> values;
  values.reserve(atoms.size() * kCifAtomTags.size());
  for (const CifAtom& a : atoms) {
    const std::string name = cif_text(unpadded(a.name));
    const std::string residue_name = cif_text(unpadded(a.residue_name));
    // cif_text would turn an empty chain into the null value ".", so the chain columns get the
    // name A instead.
    const std::string chain = cif_text(a.chain.empty() ? std::string_view("A") : a.chain);
    const std::string_view element = unpadded(a.element);
    values.emplace_back(a.kind == AtomLine::Kind::atom ? "ATOM" : "HETATM");
    values.push_back(int_value(a.serial));
    values.push_back(element.empty() ? std::string("?") : cif_text(element));
    values.push_back(name);
    values.push_back(char_value(a.alternate, "."));
    values.push_back(residue_name);
    values.push_back(chain);
    // The entity and the label sequence number are not part of CifAtom, so both columns hold null
    // values.
    values.emplace_back("?");
    values.emplace_back(".");
    values.push_back(char_value(a.insertion, "?"));
    values.push_back(fixed_value(a.x, col::kCoordinateDecimals));
    values.push_back(fixed_value(a.y, col::kCoordinateDecimals));
    values.push_back(fixed_value(a.z, col::kCoordinateDecimals));
    values.push_back(fixed_value(a.occupancy, col::kFactorDecimals));
    values.push_back(fixed_value(a.b_factor, col::kFactorDecimals));
    values.push_back(int_value(a.residue));
    values.push_back(residue_name);
    values.push_back(chain);
    values.push_back(name);
    values.push_back(int_value(a.model));
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  const std::string id = cif_text(block);
  // An empty block means that the rows continue an earlier loop, so no _entry.id goes out a second
  // time.
  if (!block.empty()) pairs.emplace_back("_entry.id", id);
  cif_writer::append_loop(out, std::string(block), pairs, kCifAtomTags, std::move(values));
}

}  // namespace pdb
