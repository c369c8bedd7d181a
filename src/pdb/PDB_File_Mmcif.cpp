// mmCIF atom sites: the _atom_site loop of an mmCIF text (read with gemmi's
// CIF parser, cif_parser.hpp) as the atom records the PDB reader makes: the
// author's chain, residue number and atom name; the insertion code; the
// alternate location; ATOM or HETATM; the model.
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

#include "pdb/cif_parser.hpp"
#include "pdb/pdb.hpp"
#include "pdb/pdb_records.hpp"

namespace pdb::detail {

bool is_cif_text(std::string_view text) {
  std::size_t pos = 0;
  std::string_view line;
  while (rec::next_record(text, pos, line)) {
    std::size_t b = 0;
    while (b < line.size() && (line[b] == ' ' || line[b] == '\t')) ++b;
    if (b == line.size() || line[b] == '#') continue;
    return line.substr(b, 5) == "data_";
  }
  return false;
}

namespace {

// The columns read, in this order (the first one required).
enum Column : std::size_t {
  kX, kY, kZ, kGroup, kAuthAtom, kLabelAtom, kAlt, kAuthComp, kLabelComp, kAuthAsym, kLabelAsym,
  kAuthSeq, kLabelSeq, kInsertion, kB, kModel, kElement
};
const std::vector<std::string>& column_tags() {
  static const std::vector<std::string> tags = {
      "Cartn_x",        "Cartn_y",       "Cartn_z",        "group_PDB",
      "auth_atom_id",   "label_atom_id", "label_alt_id",   "auth_comp_id",
      "label_comp_id",  "auth_asym_id",  "label_asym_id",  "auth_seq_id",
      "label_seq_id",   "pdbx_PDB_ins_code", "B_iso_or_equiv", "pdbx_PDB_model_num",
      "type_symbol"};
  return tags;
}

// The atom name in the columns 13-16 of a PDB record: a name of four
// characters fills them; a shorter one starts in column 14 when its element
// has one letter (" CA ", " OP1", " H5'"), in column 13 otherwise ("FE  ").
AtomName pdb_atom_name(std::string_view name, std::string_view element) {
  AtomName out;
  out.fill(' ');
  const bool one_letter = element.size() == 1 || (element.empty() && !name.empty());
  const std::size_t at = name.size() >= 4 || !one_letter ? 0 : 1;
  std::memcpy(out.data() + at, name.data(), std::min(name.size(), out.size() - at));
  return out;
}

// The residue name in the columns 18-20: right-aligned ("  A", " DA", "ALA");
// a longer name is cut to its first three characters.
ResidueName pdb_residue_name(std::string_view name) {
  ResidueName out;
  out.fill(' ');
  const std::size_t n = std::min(name.size(), out.size());
  std::memcpy(out.data() + out.size() - n, name.data(), n);
  return out;
}

}  // namespace

std::unique_ptr<const CifAtoms> read_cif_atoms(std::string_view file, std::string_view text) {
  auto result = std::make_unique<CifAtoms>();
  const std::string name(file);
  cif_parser::Loop table;
  cif_parser::Found found = cif_parser::Found::loop;
  try {
    found = cif_parser::read_loop(text, name, "_atom_site.", column_tags(), table);
  } catch (const std::exception& e) {
    // The parser's message names the file and the line.
    throw Error{Error::Kind::bad_record, name, 0,
                rec::join({"reading the mmCIF text: ", rec::shown(e.what())})};
  }
  if (found == cif_parser::Found::no_block)
    throw Error{Error::Kind::bad_record, name, 0, "reading the mmCIF text: it holds no data block"};
  if (found == cif_parser::Found::no_loop)
    throw Error{Error::Kind::bad_record, name, 0,
                "reading the mmCIF text: its first data block has no _atom_site loop with "
                "Cartn_x, Cartn_y and Cartn_z"};
  static const std::string kNoValue = "?";
  const std::size_t rows = table.rows;
  result->atoms.reserve(rows);
  std::string last_chain;
  std::string_view chain_view;
  for (std::size_t i = 0; i < rows; ++i) {
    const int64_t number = static_cast<int64_t>(i) + 1;
    const auto has = [&](Column c) { return table.has(i, c); };
    const auto value = [&](Column c) -> const std::string& { return has(c) ? table.value(i, c) : kNoValue; };
    const auto fail = [&](Column c, std::string_view what) {
      throw Error{Error::Kind::bad_record, name, 0,
                  rec::join({"reading the _atom_site loop: row ", int_text(number), ": \"",
                             rec::shown(value(c)), "\" in _atom_site.", column_tags()[c], " ",
                             what})};
    };
    // The first of two columns that holds a value; "" when neither does.
    const auto text_of = [&](Column first, Column second) -> const std::string& {
      static const std::string none;
      return has(first) ? table.value(i, first) : has(second) ? table.value(i, second) : none;
    };
    CifAtom a{};
    AtomRecord& atom = a.atom;
    a.row = number;
    a.hetatm = has(kGroup) && value(kGroup) == "HETATM";
    a.model = 1;
    if (has(kModel) && !rec::to_int(value(kModel), a.model)) fail(kModel, "is not an integer");
    atom.atom_name = pdb_atom_name(text_of(kAuthAtom, kLabelAtom), has(kElement) ? value(kElement) : "");
    atom.residue_name = pdb_residue_name(text_of(kAuthComp, kLabelComp));
    atom.alt = has(kAlt) && !value(kAlt).empty() ? value(kAlt)[0] : ' ';
    atom.icode = has(kInsertion) && !value(kInsertion).empty() ? value(kInsertion)[0] : ' ';
    const Column seq = has(kAuthSeq) ? kAuthSeq : kLabelSeq;
    if (!has(seq)) fail(kAuthSeq, "is no residue number");
    if (!rec::to_int(value(seq), atom.residue)) fail(seq, "is not an integer");
    const Column xyz[3] = {kX, kY, kZ};
    float* values[3] = {&atom.x, &atom.y, &atom.z};
    for (int c = 0; c < 3; ++c) {
      if (!has(xyz[c]) || !rec::to_real(value(xyz[c]), 0, *values[c]) || !std::isfinite(*values[c]))
        fail(xyz[c], "is not a number");
    }
    atom.b = 0.0f;
    if (has(kB) && (!rec::to_real(value(kB), 0, atom.b) || !std::isfinite(atom.b)))
      fail(kB, "is not a number");
    // The chain names, each kept once for a run of atoms.
    std::string chain = text_of(kAuthAsym, kLabelAsym);
    if (chain.empty()) chain.push_back(' ');
    if (result->names.empty() || chain != last_chain) {
      result->names.push_back(chain);
      last_chain = chain;
      chain_view = result->names.back();
    }
    atom.chain = chain_view;
    atom.segid = {};
    result->atoms.push_back(a);
  }
  return result;
}

}  // namespace pdb::detail
