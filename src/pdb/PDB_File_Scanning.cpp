// Structure scanning: the index bounds (Range) of a structure text and its
// secondary-structure counts; the grid budget; the ATOM and MODEL record
// readers and the warnings shared with the other source units of the
// library.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "pdb/pdb.hpp"
#include "pdb/pdb_records.hpp"

namespace pdb {

namespace detail {

void warn(std::initializer_list<std::string_view> pieces) {
  rec::OutFile::error().record(rec::join(pieces));
}

namespace {

// Copies a field into a fixed-length text, blank-padded.
template <std::size_t N>
void text_field(std::string_view field, std::array<char, N>& out) {
  out.fill(' ');
  if (!field.empty()) std::memcpy(out.data(), field.data(), std::min(field.size(), N));
}

// What a numeric field should have held.
enum class Wanted : uint8_t { integer, real };

// `where`: the columns, the field and its edit item, as in
// "columns 23-26 (residue sequence number, I4)".
[[noreturn]] void bad_number(const Records& in, std::string_view record, std::string_view where,
                             std::string_view value, Wanted wanted) {
  // An integer field of digits only (and a sign) is beyond the 4-byte range.
  const bool integer = wanted == Wanted::integer;
  std::string_view digits = value.substr(std::min(value.find_first_not_of(' '), value.size()));
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  const bool range = integer && digits.find_first_of("0123456789") != std::string_view::npos &&
                     digits.find_first_not_of("0123456789 ") == std::string_view::npos;
  in.fail(rec::join({"reading the ", record, " record"}),
          rec::join({"\"", rec::shown(value), "\" in ", where,
                     range ? " is out of range for a 4-byte integer"
                           : integer ? " is not an integer" : " is not a number"}));
}

// A field that is certainly a valid Fw.d number: blanks, an optional sign,
// digits with at most one point, blanks.  Anything else (exponents, inner
// blanks, letters) is left to the full conversion.
bool plain_real(std::string_view f) {
  std::size_t i = 0;
  const std::size_t n = f.size();
  while (i < n && f[i] == ' ') ++i;
  if (i < n && (f[i] == '-' || f[i] == '+')) ++i;
  bool digit = false, point = false;
  for (; i < n && f[i] != ' '; ++i) {
    if (f[i] >= '0' && f[i] <= '9') {
      digit = true;
    } else if (f[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  while (i < n && f[i] == ' ') ++i;
  return digit && i == n;
}

// One real field: converted into `value`, or only checked when `value` is
// null; a field that does not convert is fatal, and so is one holding a word
// such as NaN or Inf: a coordinate or temperature factor is a finite number.
void real_field(const Records& in, std::string_view line, std::size_t first, std::size_t width,
                int decimals, std::string_view where, float* value) {
  const std::string_view f = rec::columns(line, first, width);
  if (!value && plain_real(f)) return;
  float v = 0.0f;
  if (!rec::to_real(f, decimals, v) || !std::isfinite(v))
    bad_number(in, "ATOM", where, f, Wanted::real);
  if (value) *value = v;
}

}  // namespace

void read_atom_record(const Records& in, std::string_view line, AtomRecord& atom,
                      Coordinates coordinates) {
  const bool values = coordinates == Coordinates::read;
  text_field(rec::columns(line, 13, 4), atom.atom_name);     // 13-16 A4
  text_field(rec::columns(line, 18, 3), atom.residue_name);  // 18-20 A3
  atom.chain = line.size() >= 22 ? line.substr(21, 1) : std::string_view(" ");  // 22 A1
  atom.alt = line.size() >= 17 ? line[16] : ' ';             // 17    A1
  atom.icode = line.size() >= 27 ? line[26] : ' ';           // 27    A1
  std::string_view segid = rec::columns(line, 73, 4);        // 73-76 A4
  while (!segid.empty() && segid.front() == ' ') segid.remove_prefix(1);
  atom.segid = rec::trim(segid);
  const std::string_view f = rec::columns(line, 23, 4);      // 23-26 I4 or hybrid-36
  // The number of a residue outside the residue table is never used (a
  // solvent may be numbered in hexadecimal): one that does not convert is 0.
  if (!rec::to_hybrid36(f, 4, atom.residue) && residue_class_of(atom.residue_name) == 0) {
    atom.residue = 0;
  } else if (!rec::to_hybrid36(f, 4, atom.residue)) {
    bad_number(in, "ATOM", "columns 23-26 (residue sequence number, I4)", f, Wanted::integer);
  }
  real_field(in, line, 31, 8, 3, "columns 31-38 (x, F8.3)", values ? &atom.x : nullptr);
  real_field(in, line, 39, 8, 3, "columns 39-46 (y, F8.3)", values ? &atom.y : nullptr);
  real_field(in, line, 47, 8, 3, "columns 47-54 (z, F8.3)", values ? &atom.z : nullptr);
  real_field(in, line, 61, 6, 2, "columns 61-66 (temperature factor, F6.2)",
             values ? &atom.b : nullptr);
}

// Free-form read of (text, integer) from one record: values end at a blank, a
// comma, a slash or the record's end; any run of blanks and commas separates
// two values (there are no null values), a slash ends the read, and r*v
// stands for r copies of v.
bool read_model_number(const Records& in, std::string_view line, int32_t& model) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  auto ends_value = [&](char c) { return blank(c) || c == ',' || c == '/'; };
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n && blank(line[i])) ++i;
  // The text value: the record begins with "MODEL", so it is not quoted.
  while (i < n && !ends_value(line[i])) ++i;
  // The separator after it.
  while (i < n && (blank(line[i]) || line[i] == ',')) ++i;
  if (i < n && line[i] == '/') return false;
  if (i >= n) {
    in.fail("reading the MODEL record free-form", "the record ends before the model number");
  }
  std::size_t start = i;
  while (i < n && !ends_value(line[i])) ++i;
  std::string_view value = line.substr(start, i - start);
  if (std::size_t star = value.find('*'); star != std::string_view::npos) {
    int32_t repeat = 0;
    if (!rec::to_int(value.substr(0, star), repeat) || repeat <= 0 || star == 0) {
      bad_number(in, "MODEL", "the model number (free-form integer)", value, Wanted::integer);
    }
    if (star + 1 == value.size())  // r* without its value
      bad_number(in, "MODEL", "the model number (free-form integer)", value, Wanted::integer);
    value = value.substr(star + 1);
  }
  int32_t v = 0;
  if (!rec::to_int(value, v))
    bad_number(in, "MODEL", "the model number (free-form integer)", value, Wanted::integer);
  model = v;
  return true;
}

}  // namespace detail

int64_t grid_bytes(const Range& r) {
  // The grids of a load: atom and residue names, x, y, z, temperature
  // factor, residue class, node number.
  constexpr int64_t kPerElement = sizeof(AtomName) + sizeof(ResidueName) + 4 * sizeof(float) +
                                  2 * sizeof(int32_t);
  auto extent = [](int32_t lo, int32_t hi) { return hi < lo ? int64_t{0} : int64_t{hi} - lo + 1; };
  int64_t n = kPerElement;
  for (int64_t e : {extent(r.model_low, r.model_high), extent(r.chain_low, r.chain_high),
                    extent(r.residue_low, r.residue_high), extent(r.atom_low, r.atom_high)}) {
    if (e == 0) return 0;
    if (n > INT64_MAX / e) return -1;
    n *= e;
  }
  return n;
}

void check_grid_budget(std::string_view file, const Range& r) {
  using detail::int_text;
  const int64_t bytes = grid_bytes(r);
  const int64_t budget = std::max(kGridBytesFloor, r.atom_records > INT64_MAX / kGridBytesPerAtom
                                                       ? INT64_MAX
                                                       : r.atom_records * kGridBytesPerAtom);
  if (bytes >= 0 && bytes <= budget) return;
  auto span = [](int32_t lo, int32_t hi) { return rec::join({int_text(lo), " to ", int_text(hi)}); };
  throw Error{Error::Kind::grid_budget, std::string(file), 0,
              rec::join({"would need ", bytes < 0 ? std::string("more than 2^63") : int_text(bytes),
                         " bytes for models ", span(r.model_low, r.model_high), ", chains ",
                         span(r.chain_low, r.chain_high), ", residues ",
                         span(r.residue_low, r.residue_high), " and atom slots ",
                         span(r.atom_low, r.atom_high), ": more than the ", int_text(budget),
                         " bytes allowed for ", int_text(r.atom_records),
                         " ATOM records; renumber the residues or split the models."})};
}

void grid_too_large(std::string_view file, int64_t elements) {
  using detail::int_text;
  const std::string limit = int_text(kMaxGridElements);
  std::string detail =
      elements < 0 ? rec::join({"are too large: more than ", limit,
                                " elements (models x chains x residues x atom slots)."})
      : elements > kMaxGridElements
          ? rec::join({"are too large: ", int_text(elements), " elements, more than ", limit,
                       " (models x chains x residues x atom slots)."})
          : rec::join({"are too large: ", int_text(elements),
                       " elements could not be allocated (models x chains x residues x atom "
                       "slots)."});
  throw Error{Error::Kind::grid_too_large, std::string(file), 0, std::move(detail)};
}

namespace {

constexpr int32_t kMaxSheet = 999;

}  // namespace

void scanpdb(const StructureText& text, const LoadOptions& options, Structure& s) {
  Range& range = s.range;
  int32_t& helix_count = s.helix_count;
  int32_t& sheet_count = s.sheet_count;
  int32_t& strand_count = s.strand_count;
  int32_t& turn_count = s.turn_count;
  range.model_low = 9999;
  range.model_high = -999;
  range.chain_low = 9999;
  range.chain_high = -999;
  range.residue_low = 9999;
  range.residue_high = -999;
  range.atom_low = options.first_atom_slot;
  range.atom_high = 100;
  range.atom_records = 0;
  s.alternate_records = 0;

  {
    // First pass: model, chain and residue bounds, and the chain table.
    detail::ChainGroups chains;
    detail::Segments segments;
    int32_t residue_low = INT32_MAX, residue_high = INT32_MIN;
    // An atom of a recognised residue (read from an ATOM record, or from a
    // HETATM record of a residue read from those too).
    auto take = [&](const detail::AtomRecord& atom, int32_t model, auto&& bad_chain) {
      if (residue_class_of(atom.residue_name) == 0) return;
      if (atom.alt != ' ') ++s.alternate_records;
      // (9999 and -999 stand for no residue: a hybrid-36 number lies beyond)
      residue_low = std::min(residue_low, atom.residue);
      residue_high = std::max(residue_high, atom.residue);
      if (!detail::valid_chain(atom.chain)) {
        s.load_status = kStatusBadChain;
        bad_chain();
      }
      const std::string_view chain = detail::chain_key(atom.chain);
      chains.add(chain, atom.segid, segments.instance(chain, atom.segid), model, atom.residue,
                 atom.icode);
    };
    bool any_model = false;
    if (const detail::CifAtoms* cif = text.cif()) {
      for (const detail::CifAtom& a : cif->atoms) {
        any_model = true;
        range.model_low = std::min(range.model_low, a.model);
        range.model_high = std::max(range.model_high, a.model);
        if (a.hetatm && !detail::read_from_hetatm(a.atom.residue_name)) continue;
        ++range.atom_records;
        take(a.atom, a.model, [&] {
          throw Error{Error::Kind::bad_chain, text.name(), 0, rec::shown(a.atom.chain)};
        });
      }
    } else {
      detail::Records in(text);
      std::string_view line;
      int32_t model = 1;
      detail::AtomRecord atom;
      while (in.next(line)) {
        if (detail::starts_with(line, "MODEL")) {
          any_model = true;
          if (detail::read_model_number(in, line, model)) {
            range.model_low = std::min(range.model_low, model);
            range.model_high = std::max(range.model_high, model);
          }
        } else if (detail::starts_with(line, "ATOM") ||
                   (detail::starts_with(line, "HETATM") && detail::hetatm_read(line))) {
          ++range.atom_records;
          detail::read_atom_record(in, line, atom, detail::Coordinates::check);
          take(atom, model, [&] { in.fail(Error::Kind::bad_chain, rec::shown(atom.chain)); });
        } else if (detail::starts_with(line, "TER")) {
          segments.ter();
        }
      }
    }
    if (!any_model) {
      range.model_low = 1;
      range.model_high = 1;
    }
    chains.make_table(s.chains, range.chain_low, range.chain_high);
    if (residue_low <= residue_high) {
      range.residue_low = residue_low;
      range.residue_high = residue_high;
    }
  }

  {
    helix_count = 0;
    sheet_count = 0;
    strand_count = 0;
    turn_count = 0;
    std::vector<std::string> sheet_names(kMaxSheet, "***");

    // Second pass: HELIX, SHEET and TURN records ahead of the first atom
    // (of a PDB text; an mmCIF text is not counted).
    detail::Records in(text);
    std::string_view line;
    // `count` becomes the larger of itself and an integer field of the record.
    auto raise_to = [&](std::string_view record, std::size_t first, std::size_t width,
                        std::string_view where, int32_t& count) {
      const std::string_view f = rec::columns(line, first, width);
      int32_t v = 0;
      if (!rec::to_int(f, v)) detail::bad_number(in, record, where, f, detail::Wanted::integer);
      count = std::max(count, v);
    };
    while (!text.cif() && in.next(line)) {
      const std::string_view name = rec::columns(line, 1, 6);
      if (detail::ends_header(name)) break;
      if (rec::same(name, "HELIX")) {
        raise_to("HELIX", 7, 4, "columns 7-10 (serial number, I4)", helix_count);
      } else if (rec::same(name, "SHEET")) {
        const std::string_view id3 = rec::columns(line, 12, 3);  // 12-14 sheet identifier A3
        const int32_t sheet = sheetindex(id3, kMaxSheet, sheet_names);
        if (sheet == 0) in.fail(Error::Kind::too_many_sheets, {});
        sheet_count = std::max(sheet_count, sheet);
        raise_to("SHEET", 15, 2, "columns 15-16 (number of strands, I2)", strand_count);
      } else if (rec::same(name, "TURN")) {
        raise_to("TURN", 7, 4, "columns 7-10 (serial number, I4)", turn_count);
      }
    }
  }

  const rec::Echo echo = options.echo();
  static const std::string rule(63, '_');
  static const std::string blank59(59, ' ');
  echo.write("(A)", {rule});
  echo.write("(2A)", {"Reading File : ", text.name()});
  echo.list({blank59});
  echo.write("(A,I5,A,I5)", {"Model   Range  : ", range.model_low, " to ", range.model_high});
  echo.write("(A,I5,A,I5)", {"Chain   Range  : ", range.chain_low, " to ", range.chain_high});
  echo.write("(A,I5,A,I5)", {"Residue Range  : ", range.residue_low, " to ", range.residue_high});
  echo.list({blank59});
  echo.write("(A,I5)", {"Helix   Number : ", helix_count});
  echo.write("(A,I5)", {"Sheet   Number : ", sheet_count});
  echo.write("(A,I5)", {"Strand  Number : ", strand_count});
  echo.write("(A,I5)", {"Turn    Number : ", turn_count});
  echo.write("(A)", {rule});
  echo.list({blank59});
  rec::OutFile::console().write("(A)", {"Initializing the Array . . . . . ."});
}

}  // namespace pdb
