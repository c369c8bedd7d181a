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
enum Replacement : std::size_t { kInsertion, kAlternate, kRepeated, kShared, kReplacements };

// Residue cells of the grids over `r` (models x chains x residues).
std::size_t cell_count(const Range& r) {
  auto extent = [](int32_t lo, int32_t hi) {
    return hi < lo ? std::size_t{0} : static_cast<std::size_t>(int64_t{hi} - lo + 1);
  };
  return extent(r.model_low, r.model_high) * extent(r.chain_low, r.chain_high) *
         extent(r.residue_low, r.residue_high);
}

// What the warnings of a read need to know; gathered while reading, told at
// the end in one line per kind.
class ReadNotes {
 public:
  explicit ReadNotes(const Range& range) : icode_(cell_count(range), kUnset) {}

  // A stored atom of a recognised residue; `cell` is its grid index with the
  // atom slot at its low, `replaces` whether the element held an atom.
  void stored(const detail::AtomRecord& atom, int32_t model, int32_t chain, int32_t slot,
              std::size_t cell, bool replaces) {
    if (chains_.empty() || chains_.back() != chain) {
      if (std::find(chains_.begin(), chains_.end(), chain) == chains_.end())
        chains_.push_back(chain);
    }
    char& icode = icode_[cell];
    if (icode == kUnset) icode = atom.icode;
    if (replaces) {
      // Slots 94 and 99 hold every name outside the atom-name table: their
      // atoms replace each other.
      const Replacement why = slot == 94 || slot == 99 ? kShared
                              : atom.icode != icode    ? kInsertion
                              : atom.alt != ' '        ? kAlternate
                                                       : kRepeated;
      Count& c = replaced_[why];
      if (c.atoms++ == 0) c.first = where(atom, model);
    }
  }

  // An atom of another alternate location than the one its residue keeps.
  void dropped(const detail::AtomRecord& atom, int32_t model) {
    if (alternates_.atoms++ == 0) alternates_.first = where(atom, model);
  }
  // A residue with alternate locations keeps `alt`.
  void kept(char alt) { ++kept_[static_cast<unsigned char>(alt)]; }

  // A record that is not stored: a HETATM record, or an ATOM record of a
  // residue outside the residue table.  Its atom name, its residue name, and
  // the columns 18-27 that tell one residue from the next.
  void skipped(std::string_view line, int32_t model) {
    // 18-27 residue, chain, number; 18-20 residue name; 13-16 atom name
    skipped(rec::columns(line, 18, 10), rec::columns(line, 18, 3), rec::columns(line, 13, 4),
            model);
  }
  // The same of an atom site: `key` tells one residue from the next.
  void skipped(std::string_view key, std::string_view residue, std::string_view atom,
               int32_t model) {
    if (!in_skipped_ || model != skip_model_ || key != skip_key_) {
      flush_residue();
      in_skipped_ = true;
      skip_model_ = model;
      skip_key_.assign(key);
      skip_residue_.fill(' ');
      std::copy(residue.begin(), residue.begin() + std::min<std::ptrdiff_t>(3, std::ssize(residue)),
                skip_residue_.begin());
    }
    AtomName name;
    name.fill(' ');
    std::copy(atom.begin(), atom.begin() + std::min<std::ptrdiff_t>(4, std::ssize(atom)),
              name.begin());
    if (std::find(skip_atoms_.begin(), skip_atoms_.end(), name) == skip_atoms_.end())
      skip_atoms_.push_back(name);
  }

  // The warnings, and the skipped atoms into `s`.
  void tell(std::string_view file, Structure& s, bool pdb_columns) {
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
        "name, first at ",
        " atoms replaced by an atom of another name outside the atom-name table in the same "
        "residue (such names share one slot), first at "};
    static constexpr std::string_view kAfter[kReplacements] = {
        "; such residues share one residue number in the structure.",
        "; only the alternate read last is kept.", "; only the record read last is kept.",
        "; only the atom read last is kept."};
    for (std::size_t k = 0; k < kReplacements; ++k) {
      const Count& c = replaced_[k];
      if (c.atoms > 0)
        detail::warn({"Warning! [", file, "]: ", int_text(c.atoms), kWhy[k], c.first, kAfter[k]});
    }
    if (alternates_.atoms > 0) {
      std::string kept;
      int64_t residues = 0;
      for (std::size_t a = 0; a < kept_.size(); ++a) {
        if (kept_[a] == 0) continue;
        residues += kept_[a];
        if (!kept.empty()) kept += ", ";
        const char letter = static_cast<char>(a);
        kept += rec::join({rec::shown(std::string_view(&letter, 1)), " in ", int_text(kept_[a])});
      }
      detail::warn({"Warning! [", file, "]: ", int_text(residues),
                    " residues have alternate locations", pdb_columns ? " (column 17)" : "",
                    "; each keeps one (", kept, "); ", int_text(alternates_.atoms),
                    " atoms of other alternate locations dropped, first at ", alternates_.first,
                    "."});
    }
    if (!std::is_sorted(chains_.begin(), chains_.end())) {
      std::string in_file, in_order;
      std::vector<int32_t> sorted = chains_;
      std::sort(sorted.begin(), sorted.end());
      for (std::size_t k = 0; k < chains_.size(); ++k) {
        if (k > 0) {
          in_file += ' ';
          in_order += ' ';
        }
        in_file += rec::shown(s.chains.name(chains_[k]));
        in_order += rec::shown(s.chains.name(sorted[k]));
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

  static std::string where(const detail::AtomRecord& atom, int32_t model) {
    std::string residue = detail::int_text(atom.residue);
    if (atom.icode != ' ') residue += rec::shown(std::string_view(&atom.icode, 1));
    return rec::join({"model ", detail::int_text(model), ", chain ",
                      rec::shown(atom.chain), ", residue ", residue, ", atom ",
                      detail::quoted(atom.atom_name)});
  }

  void flush_residue() {
    for (const AtomName& a : skip_atoms_) ++skipped_[{skip_residue_, a}];
    skip_atoms_.clear();
  }

  static constexpr char kUnset = '\0';
  // Per residue cell: the insertion code of the first atom stored there.
  std::vector<char> icode_;
  std::array<Count, kReplacements> replaced_{};
  Count alternates_;                 // atoms of alternate locations not kept
  std::array<int64_t, 256> kept_{};  // residues keeping each alternate location
  std::vector<int32_t> chains_;      // chain indices in order of first appearance
  // The skipped residue being read, and the counts of those before it.
  bool in_skipped_ = false;
  int32_t skip_model_ = 0;
  std::string skip_key_;
  ResidueName skip_residue_{};
  std::vector<AtomName> skip_atoms_;
  std::map<std::pair<ResidueName, AtomName>, int64_t> skipped_;
};

}  // namespace

namespace {

// Calls atom(model, record, line, fail) for every atom a load reads (ATOM
// records, and HETATM records of residues read from those too; `line` is
// the PDB record, empty for an atom site) and skip(...) with the arguments
// of ReadNotes::skipped for every other HETATM record; `fail(operation,
// detail)` is the bad_record error of the record at hand; ter() for every
// TER record.
template <class Atom, class Skip, class Ter>
void visit_atoms(const StructureText& text, detail::Coordinates coordinates, Atom&& atom,
                 Skip&& skip, Ter&& ter) {
  if (const detail::CifAtoms* cif = text.cif()) {
    for (const detail::CifAtom& a : cif->atoms) {
      const auto fail = [&](std::string_view operation, std::string_view detail) {
        throw Error{Error::Kind::bad_record, text.name(), 0,
                    rec::join({operation, ": row ", detail::int_text(a.row),
                               " of the _atom_site loop: ", detail})};
      };
      if (a.hetatm && !detail::read_from_hetatm(a.atom.residue_name)) {
        const std::string key = rec::join({std::string_view(a.atom.residue_name.data(), 3), "|",
                                           a.atom.chain, "|", detail::int_text(a.atom.residue),
                                           std::string_view(&a.atom.icode, 1)});
        skip(key, std::string_view(a.atom.residue_name.data(), 3),
             std::string_view(a.atom.atom_name.data(), 4), a.model);
        continue;
      }
      atom(a.model, a.atom, std::string_view(), fail);
    }
    return;
  }
  detail::Records in(text);
  std::string_view line;
  int32_t model = 1;
  detail::AtomRecord record;
  const auto fail = [&](std::string_view operation, std::string_view detail) {
    in.fail(operation, detail);
  };
  while (in.next(line)) {
    if (detail::starts_with(line, "MODEL")) {
      detail::read_model_number(in, line, model);
    } else if (detail::starts_with(line, "ATOM") ||
               (detail::starts_with(line, "HETATM") && detail::hetatm_read(line))) {
      detail::read_atom_record(in, line, record, coordinates);
      atom(model, record, line, fail);
    } else if (detail::starts_with(line, "HETATM")) {
      skip(line, model);
    } else if (detail::starts_with(line, "TER")) {
      ter();
    }
  }
}

// The chain index of the atoms of one pass over a text, in file order,
// remembering the last one looked up.
class ChainIndex {
 public:
  explicit ChainIndex(const ChainTable& table) : table_(table) {}
  int32_t operator()(const detail::AtomRecord& atom) {
    const std::string_view chain = detail::chain_key(atom.chain);
    const int32_t instance = segments_.instance(chain, atom.segid);
    if (index_ == 0 || chain != chain_ || atom.segid != segid_ || instance != instance_) {
      chain_.assign(chain);
      segid_.assign(atom.segid);
      instance_ = instance;
      index_ = table_.find(chain_, segid_, instance_);
    }
    return index_;
  }
  void ter() { segments_.ter(); }

 private:
  const ChainTable& table_;
  detail::Segments segments_;
  std::string chain_, segid_;
  int32_t instance_ = 0;
  int32_t index_ = 0;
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

  AtomName* names = s.atom_name.data();
  ResidueName* residues = s.residue_name.data();
  float* xs = s.coord_x.data();
  float* ys = s.coord_y.data();
  float* zs = s.coord_z.data();
  float* bs = s.b_factor.data();
  int32_t* classes = s.residue_class.data();
  ReadNotes notes(range);

  // The alternate location each residue keeps: the one the selection names
  // where the residue has it, else the first one of the residue in the file
  // (atoms without an alternate location belong to every one).
  const char wanted =
      options.selection && !options.selection->altloc.empty() ? options.selection->altloc[0] : '\0';
  std::vector<char> keep(cell_count(range), '\0');
  const auto cell_of = [&](int32_t model, int32_t chain, int32_t residue) {
    return residue_class.index(model, chain, residue, range.atom_low);
  };
  ChainIndex first_chain_of(s.chains);
  if (s.alternate_records > 0)
    visit_atoms(
      text, detail::Coordinates::check,
      [&](int32_t model, const detail::AtomRecord& atom, std::string_view, auto&&) {
        if (residue_class_of(atom.residue_name) == 0) return;
        const int32_t chain = first_chain_of(atom);
        if (atom.alt == ' ') return;
        if (!residue_class.contains(model, chain, atom.residue, range.atom_low)) return;
        char& k = keep[cell_of(model, chain, atom.residue)];
        if (k == '\0' || (atom.alt == wanted && k != wanted)) k = atom.alt;
      },
      [](auto&&...) {}, [&] { first_chain_of.ter(); });
  for (char k : keep)
    if (k != '\0') notes.kept(k);

  ChainIndex chain_of(s.chains);
  visit_atoms(
      text, detail::Coordinates::read,
      [&](int32_t model, const detail::AtomRecord& atom, std::string_view line, auto&& fail) {
        const int32_t cls = residue_class_of(atom.residue_name);
        if (cls == 0 && !line.empty()) {
          notes.skipped(line, model);
          return;
        }
        if (cls == 0) {
          const std::string key = rec::join({std::string_view(atom.residue_name.data(), 3), "|",
                                             atom.chain, "|", int_text(atom.residue),
                                             std::string_view(&atom.icode, 1)});
          notes.skipped(key, std::string_view(atom.residue_name.data(), 3),
                        std::string_view(atom.atom_name.data(), 4), model);
          return;
        }
        const int32_t chain = chain_of(atom);
        const int32_t slot = atom_slot(atom.atom_name, options.hydrogens);
        if (!residue_class.contains(model, chain, atom.residue, slot)) {
          if (model < range.model_low || model > range.model_high) {
            fail("reading the ATOM record",
                 rec::join({"model ", int_text(model), " lies outside the scanned model range ",
                            int_text(range.model_low), " to ", int_text(range.model_high),
                            " (atoms ahead of the first MODEL record belong to model 1)"}));
          }
          fail("reading the ATOM record",
               rec::join({"chain \"", rec::shown(atom.chain), "\" residue ", int_text(atom.residue),
                          " lies outside the scanned range (the text differs from the one "
                          "scanned)"}));
        }
        const std::size_t cell = cell_of(model, chain, atom.residue);
        if (atom.alt != ' ' && atom.alt != keep[cell]) {
          notes.dropped(atom, model);
          return;
        }
        const std::size_t at = residue_class.index(model, chain, atom.residue, slot);
        notes.stored(atom, model, chain, slot, cell, classes[at] > 0);
        names[at] = atom.atom_name;
        residues[at] = atom.residue_name;
        xs[at] = atom.x;
        ys[at] = atom.y;
        zs[at] = atom.z;
        bs[at] = atom.b;
        classes[at] = cls;
      },
      [&](auto&&... skipped) { notes.skipped(skipped...); }, [&] { chain_of.ter(); });

  const rec::Echo echo = options.echo();
  static const std::string blank7(7, ' ');
  echo.list({blank7});
  echo.list({text.source().id().padded(), "  Successfully read in!"});
  notes.tell(file, s, text.cif() == nullptr);
}

}  // namespace pdb
