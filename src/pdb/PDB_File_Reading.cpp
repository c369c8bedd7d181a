// Coordinate reading: every atom of a recognised residue into the structure
// grids at (model, chain, residue number, atom slot).
#include <algorithm>
#include <map>
#include <utility>

#include "pdb/pdb.hpp"
#include "pdb/pdb_records.hpp"

namespace pdb {

namespace {

// Why a stored atom was replaced by a later record of the same grid element.
enum Replacement : std::size_t { kInsertion, kAlternate, kRepeated, kReplacements };

// What the warnings of a read need to know; gathered while reading, told at
// the end in one line per kind.
class ReadNotes {
 public:
  explicit ReadNotes(const Range& range) : icode_(cell_count(range), kUnset) {}

  // A stored atom of a recognised residue; `cell` is its grid index with the
  // atom slot at its low, `replaces` whether the element held an atom.
  void stored(const detail::AtomRecord& atom, int32_t model, int32_t chain, int32_t slot,
              std::size_t cell, bool replaces) {
    if (chain >= 1 && chain <= 36 && !chain_seen_[chain]) {
      chain_seen_[chain] = true;
      chains_.push_back(chain);
    }
    char& icode = icode_[cell];
    if (icode == kUnset) icode = atom.icode;
    // Slots 94 and 99 hold every name outside the atom-name table: their
    // atoms replace each other by design.
    if (replaces && slot != 94 && slot != 99) {
      const Replacement why = atom.icode != icode ? kInsertion
                              : atom.alt != ' '   ? kAlternate
                                                  : kRepeated;
      Count& c = replaced_[why];
      if (c.atoms++ == 0) c.first = where(atom, model);
    }
  }

  // A record that is not stored: a HETATM record, or an ATOM record of a
  // residue outside the residue table.  Its atom name, its residue name, and
  // the columns 18-27 that tell one residue from the next.
  void skipped(std::string_view line, int32_t model) {
    const std::string_view key = rec::columns(line, 18, 10);  // 18-27 residue, chain, number
    if (!in_skipped_ || model != skip_model_ || key != skip_key_) {
      flush_residue();
      in_skipped_ = true;
      skip_model_ = model;
      skip_key_.assign(key);
      skip_residue_.fill(' ');
      const std::string_view r = rec::columns(line, 18, 3);
      std::copy(r.begin(), r.end(), skip_residue_.begin());
    }
    AtomName name;
    name.fill(' ');
    const std::string_view a = rec::columns(line, 13, 4);
    std::copy(a.begin(), a.end(), name.begin());
    if (std::find(skip_atoms_.begin(), skip_atoms_.end(), name) == skip_atoms_.end())
      skip_atoms_.push_back(name);
  }

  // The warnings, and the skipped atoms into `s`.
  void tell(std::string_view file, Structure& s) {
    flush_residue();
    s.skipped.clear();
    for (const auto& [key, residues] : skipped_)
      s.skipped.push_back({key.first, key.second, residues});
    using detail::int_text;
    static constexpr std::string_view kWhy[kReplacements] = {
        " atoms replaced by an atom of the same name in a residue of the same number with "
        "another insertion code (column 27), first at ",
        " atoms replaced by a later alternate location (column 17) of the same atom, first at ",
        " atoms replaced by a later record of the same model, chain, residue number and atom "
        "name, first at "};
    static constexpr std::string_view kAfter[kReplacements] = {
        "; such residues share one residue number in the structure.",
        "; only the alternate read last is kept.", "; only the record read last is kept."};
    for (std::size_t k = 0; k < kReplacements; ++k) {
      const Count& c = replaced_[k];
      if (c.atoms > 0)
        detail::warn({"Warning! [", file, "]: ", int_text(c.atoms), kWhy[k], c.first, kAfter[k]});
    }
    if (!std::is_sorted(chains_.begin(), chains_.end())) {
      std::string in_file, in_order;
      std::vector<int32_t> sorted = chains_;
      std::sort(sorted.begin(), sorted.end());
      for (std::size_t k = 0; k < chains_.size(); ++k) {
        char a = ' ', b = ' ';
        chainname(a, chains_[k]);
        chainname(b, sorted[k]);
        if (k > 0) {
          in_file += ' ';
          in_order += ' ';
        }
        in_file += a;
        in_order += b;
      }
      detail::warn({"Warning! [", file, "]: the chains come in the file as ", in_file,
                    "; nodes are numbered by chain (", in_order,
                    "), then residue number, not in file order."});
    }
  }

 private:
  struct Count {
    int64_t atoms = 0;
    std::string first;  // where the first one was
  };

  static std::size_t cell_count(const Range& r) {
    auto extent = [](int32_t lo, int32_t hi) {
      return hi < lo ? std::size_t{0} : static_cast<std::size_t>(int64_t{hi} - lo + 1);
    };
    return extent(r.model_low, r.model_high) * extent(r.chain_low, r.chain_high) *
           extent(r.residue_low, r.residue_high);
  }

  static std::string where(const detail::AtomRecord& atom, int32_t model) {
    std::string residue = detail::int_text(atom.residue);
    if (atom.icode != ' ') residue += rec::shown(std::string_view(&atom.icode, 1));
    return rec::join({"model ", detail::int_text(model), ", chain ",
                      rec::shown(std::string_view(&atom.chain, 1)), ", residue ", residue,
                      ", atom ", detail::quoted(atom.atom_name)});
  }

  void flush_residue() {
    for (const AtomName& a : skip_atoms_) ++skipped_[{skip_residue_, a}];
    skip_atoms_.clear();
  }

  static constexpr char kUnset = '\0';
  // Per residue cell: the insertion code of the first atom stored there.
  std::vector<char> icode_;
  std::array<Count, kReplacements> replaced_{};
  std::array<bool, 37> chain_seen_{};
  std::vector<int32_t> chains_;  // chain indices in order of first appearance
  // The skipped residue being read, and the counts of those before it.
  bool in_skipped_ = false;
  int32_t skip_model_ = 0;
  std::string skip_key_;
  ResidueName skip_residue_{};
  std::vector<AtomName> skip_atoms_;
  std::map<std::pair<ResidueName, AtomName>, int64_t> skipped_;
};

}  // namespace

void readpdb(const StructureText& text, const LoadOptions& options, Structure& s) {
  using detail::int_text;
  const std::string& file = text.name();
  if (s.load_status != kStatusOk) {
    throw Error{Error::Kind::not_scanned, file, 0,
                rec::join({"readpdb: structure load status ", int_text(s.load_status)})};
  }
  const Range& range = s.range;
  s.atom_name.create(file, range);
  s.residue_name.create(file, range);
  s.coord_x.create(file, range);
  s.coord_y.create(file, range);
  s.coord_z.create(file, range);
  s.b_factor.create(file, range);
  s.residue_class.create(file, range);
  const Grid<int32_t>& residue_class = s.residue_class;

  detail::Records in(text);
  std::string_view line;
  int32_t model = 1;
  detail::AtomRecord atom;
  AtomName* names = s.atom_name.data();
  ResidueName* residues = s.residue_name.data();
  float* xs = s.coord_x.data();
  float* ys = s.coord_y.data();
  float* zs = s.coord_z.data();
  float* bs = s.b_factor.data();
  int32_t* classes = s.residue_class.data();
  ReadNotes notes(range);
  while (in.next(line)) {
    if (detail::starts_with(line, "MODEL")) {
      detail::read_model_number(in, line, model);
    } else if (detail::starts_with(line, "ATOM")) {
      detail::read_atom_record(in, line, atom, detail::Coordinates::read);
      const int32_t cls = residue_class_of(atom.residue_name);
      if (cls == 0) {
        notes.skipped(line, model);
        continue;
      }
      const int32_t chain = chainindex(atom.chain);
      const int32_t slot = atom_slot(atom.atom_name, options.hydrogens);
      if (!residue_class.contains(model, chain, atom.residue, slot)) {
        if (model < range.model_low || model > range.model_high) {
          in.fail("reading the ATOM record",
                  rec::join({"model ", int_text(model), " lies outside the scanned model range ",
                             int_text(range.model_low), " to ", int_text(range.model_high),
                             " (atoms ahead of the first MODEL record belong to model 1)"}));
        }
        in.fail("reading the ATOM record",
                rec::join({"chain \"", rec::shown(std::string_view(&atom.chain, 1)), "\" residue ",
                           int_text(atom.residue),
                           " lies outside the scanned range (the text differs from the one "
                           "scanned)"}));
      }
      const std::size_t at = residue_class.index(model, chain, atom.residue, slot);
      notes.stored(atom, model, chain, slot,
                   residue_class.index(model, chain, atom.residue, range.atom_low),
                   classes[at] > 0);
      names[at] = atom.atom_name;
      residues[at] = atom.residue_name;
      xs[at] = atom.x;
      ys[at] = atom.y;
      zs[at] = atom.z;
      bs[at] = atom.b;
      classes[at] = cls;
    } else if (detail::starts_with(line, "HETATM")) {
      notes.skipped(line, model);
    }
  }

  const rec::Echo echo = options.echo();
  static const std::string blank7(7, ' ');
  echo.list({blank7});
  echo.list({text.source().id().padded(), "  Successfully read in!"});
  notes.tell(file, s);
}

}  // namespace pdb
