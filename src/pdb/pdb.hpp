// Structure library: reads a structure from its source (the structure file
// of an identifier, read once per load, or the same text in memory) into
// dense 4-D grids (model, chain, residue, atom slot; model varying fastest),
// captures header records, and selects and numbers the node atoms among the
// names its caller hands in.  A fault of a load is thrown as a pdb::Error;
// each program turns it into its messages and exit status.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/Echo.hpp"
#include "common/Identifier.hpp"
#include "common/Zeroed_Allocator.hpp"
#include "common/records.hpp"
#include "pdb/Selection.hpp"

namespace pdb {

// Inclusive bounds of the four grid indices of a loaded structure.
struct Range {
  int32_t model_low = 0, model_high = 0;
  int32_t chain_low = 0, chain_high = 0;
  int32_t residue_low = 0, residue_high = 0;
  int32_t atom_low = 0, atom_high = 0;
  int64_t atom_records = 0;  // ATOM records the scan counted
};

// How a program loads its structures; each program fixes its settings once.
// Hydrogen names outside the atom-name table: slot 94 of their own, or slot
// 99 with every other unlisted name.
enum class HydrogenSlot : uint8_t { own, other };
// Whether sequpdb writes the listing pdb_id + "_Sequence.dat".
enum class SequenceFile : uint8_t { write, none };
// Whether the header records are captured for the structure writers.
enum class Headers : uint8_t { capture, skip };

struct LoadOptions {
  int32_t first_atom_slot = 1;
  HydrogenSlot hydrogens = HydrogenSlot::own;
  SequenceFile sequence_file = SequenceFile::write;
  Headers headers = Headers::capture;
  rec::OutFile* log_copy = nullptr;  // console lines of a load are written here too
  // What the load keeps of the structure; null: everything, each residue
  // with its first alternate location.  readpdb keeps the alternate location
  // it names; choose_nodes leaves out every atom outside its chains, model
  // and residue spans (select_sites), the grids staying those of the whole
  // file.  Must outlive the load.
  const Selection* selection = nullptr;

  // The console, and the log copy when there is one.
  rec::Echo echo() const { return rec::Echo(log_copy); }
};

// `options` with the console lines of the load copied into `log`.
inline LoadOptions logged(LoadOptions options, rec::OutFile& log) {
  options.log_copy = &log;
  return options;
}

using AtomName = std::array<char, 4>;
using ResidueName = std::array<char, 3>;

// Errors -------------------------------------------------------------------
// A fault of a load.  The library throws it and prints nothing of it; the
// programs show message() (a console line, copied to the log of the load,
// then the error stop, when console_line() says so; else the stop's own
// message) and choose the exit status.
struct Error {
  enum class Kind : uint8_t {
    missing_file,        // no structure file for the identifier
    unreadable,          // a structure file that exists but cannot be read
    bad_chain,           // a chain identifier with a control or non-ASCII character (103)
    bad_record,          // a used field that does not convert, a MODEL record without its
                         // number, an atom outside the scanned range
    too_many_sheets,     // more sheet identifiers than the sheet table holds
    grid_budget,         // the grids over the scanned ranges exceed the budget of the atoms
    grid_too_large,      // a grid beyond kMaxGridElements, or one that cannot be allocated
    too_many_nodes,      // more nodes than a 4-byte node number counts
    node_count_changed,  // the numbering finds another count than the count before it
    not_scanned,         // readpdb of a structure whose scan failed
    bad_selection,       // a selection names a model, chain or residues the structure lacks
  };
  Kind kind;
  std::string file;    // the structure file as messages name it ("1abc.pdb")
  int64_t record = 0;  // the record at fault, from 1; 0 when no one record is
  // What is wrong: for missing_file the identifier, for bad_chain the chain
  // character (shown), for unreadable and bad_record the operation and the
  // detail of the read failure, for the other kinds the message's own part.
  std::string detail;

  // The text the programs show.
  std::string message() const;
  // Whether the text is a console line (missing_file, bad_chain).
  bool console_line() const;
};

// Largest grid the library allocates (elements); a structure whose bounding
// box is larger is refused with an error rather than exhausting memory.
inline constexpr int64_t kMaxGridElements = int64_t{1} << 27;
// The grid_too_large error of the structure file `file`.
[[noreturn]] void grid_too_large(std::string_view file, int64_t elements);

// Memory the grids of one structure may take: kGridBytesPerAtom for every
// ATOM record the scan counted, and at least kGridBytesFloor (a hundred
// times what the largest test entries need).  A file whose index ranges
// would need more (residue numbers -999 and 99999 in a two-atom file) is
// refused before any grid is created.
inline constexpr int64_t kGridBytesFloor = int64_t{256} << 20;
inline constexpr int64_t kGridBytesPerAtom = 16384;
// Bytes of every grid of a load over `r`; -1 beyond 64 bits.
int64_t grid_bytes(const Range& r);
// Throws grid_budget, giving the index ranges and the bytes needed, when the
// grids over `r` exceed the budget of its atom count.
void check_grid_budget(std::string_view file, const Range& r);

// A dense 4-D grid over a Range, model index varying fastest, then chain,
// residue, atom slot.
template <class T>
class Grid {
 public:
  Grid() = default;
  // Allocates over `r`; a grid too large to allocate is the grid_too_large
  // error of the structure file `file`, with the element count.
  void create(std::string_view file, const Range& r) {
    auto extent = [](int32_t lo, int32_t hi) { return hi < lo ? int64_t{0} : int64_t{hi} - lo + 1; };
    range_ = r;
    nm_ = extent(r.model_low, r.model_high);
    nc_ = extent(r.chain_low, r.chain_high);
    nr_ = extent(r.residue_low, r.residue_high);
    na_ = extent(r.atom_low, r.atom_high);
    // Each extent is below 2^32, so the product is checked step by step; the
    // count is reported as it is (-1 only when it exceeds 64 bits).
    int64_t n = 1;
    bool empty = false, overflow = false;
    for (int64_t e : {nm_, nc_, nr_, na_}) {
      if (e == 0) empty = true;
      else if (n > INT64_MAX / e) overflow = true;
      else n *= e;
    }
    if (empty) n = 0;
    else if (overflow) grid_too_large(file, -1);
    if (n > kMaxGridElements) grid_too_large(file, n);
    try {
      // A new block, all zero: the elements value-initialised, and a load
      // that writes a few cells in a thousand pays only for their pages.
      std::vector<T, memory::ZeroedAllocator<T>>().swap(data_);
      data_.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
      grid_too_large(file, n);
    }
  }

  const Range& range() const { return range_; }
  std::size_t size() const { return data_.size(); }
  bool contains(int32_t m, int32_t c, int32_t r, int32_t a) const {
    return m >= range_.model_low && m <= range_.model_high && c >= range_.chain_low &&
           c <= range_.chain_high && r >= range_.residue_low && r <= range_.residue_high &&
           a >= range_.atom_low && a <= range_.atom_high;
  }
  std::size_t index(int32_t m, int32_t c, int32_t r, int32_t a) const {
    return static_cast<std::size_t>(
        (((static_cast<int64_t>(a) - range_.atom_low) * nr_ + (r - range_.residue_low)) * nc_ +
         (c - range_.chain_low)) * nm_ + (m - range_.model_low));
  }
  T& operator()(int32_t m, int32_t c, int32_t r, int32_t a) { return data_[index(m, c, r, a)]; }
  const T& operator()(int32_t m, int32_t c, int32_t r, int32_t a) const {
    return data_[index(m, c, r, a)];
  }
  void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }
  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }

 private:
  Range range_{};
  int64_t nm_ = 0, nc_ = 0, nr_ = 0, na_ = 0;
  std::vector<T, memory::ZeroedAllocator<T>> data_;
};

// Load status values: scanpdb leaves kStatusOk, or kStatusBadChain beside
// the bad_chain error (a missing file is the missing_file error of the
// source's text, before any scan).
inline constexpr int32_t kStatusOk = 100;
inline constexpr int32_t kStatusBadChain = 103;

// PDB_File_Function --------------------------------------------------------
int32_t chainindex(char chain_identifier);                 // 0 (invalid) .. 36
void chainname(char& chain_identifier_out, int32_t chain_index);  // "?" when out of 1..36

// The chains of one structure: the chain index of the grids against the
// chain name and segment identifier.  A chain named by one capital letter or
// digit (a blank stands for "A") has the index chainindex gives it (1..36),
// so the chains of a PDB file keep the node order they always had; every
// other chain (lower case, other characters, several characters) and every
// copy of a chain (told apart by its segment identifier, or repeating its
// residues after a TER record) takes the next index from kFirstOtherChain
// on, in order of first appearance.
class ChainTable {
 public:
  static constexpr int32_t kFirstOtherChain = 37;

  void clear() {
    names_.clear();
    segids_.clear();
    index_.clear();
  }
  // Gives (chain, segid, instance) the index `index`, named `chain` (several
  // keys may share an index); `instance` counts the copies of one chain name
  // and segment identifier that TER records part.
  void add(std::string_view chain, std::string_view segid, int32_t instance, int32_t index);
  // The index of (chain, segid, instance); 0 when the table has no such chain.
  int32_t find(std::string_view chain, std::string_view segid, int32_t instance = 0) const;
  // The name of chain `index`; "?" for an index the table does not hold.
  const std::string& name(int32_t index) const;
  // The segment identifier of chain `index` (of its first key), trimmed.
  const std::string& segid(int32_t index) const;
  // Does the table hold chain `index`?
  bool holds(int32_t index) const { return names_.count(index) != 0; }
  // The next index after every one given (kFirstOtherChain at least).
  int32_t next_other() const;

 private:
  std::map<int32_t, std::string> names_, segids_;
  std::map<std::string, int32_t, std::less<>> index_;
};
// Sheet number (1-based) of `sheet_id` (3 characters), adding it to the
// table; 0 when it is new and the table's `max_sheet` entries are taken.
int32_t sheetindex(std::string_view sheet_id, int32_t max_sheet,
                   std::vector<std::string>& sheet_names);

// True when `pdb_id` holds only letters, digits, '_', '-' and '.' followed by
// trailing blanks, at most names::Identifier::kMaxLength of them, so that
// the file names built from it stay in the working directory and in the
// scripts' quotes.
bool file_safe_identifier(std::string_view pdb_id);

// PDB_Amino_Acids_Atom -----------------------------------------------------
// Atom slot 1..37, 40..93, 94 (a hydrogen with HydrogenSlot::own) or 99.
int32_t aaa(const AtomName& name, HydrogenSlot hydrogens);
// The same under a name that says what it does.
inline int32_t atom_slot(const AtomName& name, HydrogenSlot hydrogens) { return aaa(name, hydrogens); }
// Residue class of a residue name: 1 amino acid, 2 nucleotide, 0 other.
int32_t residue_class_of(const ResidueName& name);

// Header records --------------------------------------------------------
inline constexpr int32_t kHeaderGroups = 100;
inline constexpr int32_t kHeaderCapacity = 5000;
// header_lines[g][n - 1] is line n of group g (g = 1..100; index 0 unused);
// header_counts[g] is the number of lines of group g.
using HeaderLines = std::array<std::vector<std::string>, kHeaderGroups + 1>;
using HeaderCounts = std::array<int32_t, kHeaderGroups + 1>;

// Node sites --------------------------------------------------------------
struct NodeSite {
  int32_t model, chain, residue, atom;
};
using NodeTable = std::vector<NodeSite>;  // node k is element k - 1
// The number of models the sites come from, with the lowest and the highest
// (both left as they are when there is no site).
int64_t model_count(const NodeTable& sites, int32_t& low, int32_t& high);

// Atoms that readpdb leaves out (HETATM records, and ATOM records of
// residues outside the residue table): per residue name and atom name, the
// number of residues holding that atom.  Only the warnings use them.
struct SkippedAtoms {
  ResidueName residue;
  AtomName atom;
  int64_t residues;
};

// One loaded structure: everything the loading sequence fills.
struct Structure {
  Range range;
  ChainTable chains;  // filled by scanpdb
  int64_t alternate_records = 0;  // atoms of recognised residues with an alternate location
  int32_t helix_count = 0, sheet_count = 0, strand_count = 0, turn_count = 0;
  int32_t load_status = kStatusOk;
  Grid<AtomName> atom_name;
  Grid<ResidueName> residue_name;
  Grid<float> coord_x, coord_y, coord_z, b_factor;
  Grid<int32_t> residue_class;  // 0 where no residue atom is, or a selection left it out
  HeaderLines header_lines;  // filled only with Headers::capture
  HeaderCounts header_counts{};
  NodeTable node_table;
  Grid<int32_t> node_number;
  std::vector<SkippedAtoms> skipped;  // filled by readpdb

  int32_t node_count() const { return static_cast<int32_t>(node_table.size()); }
};

// Sources -------------------------------------------------------------------
// The names a structure file of `id` is looked for under, in order: ID.pdb,
// ID.cif, ID.cif.gz, ID.pdb.gz, ID.ent.gz, then the same with the
// identifier in lower case (when that differs).
std::vector<std::string> structure_file_names(const names::Identifier& id);
// The first of those names that exists in the working directory; "" when
// none does.
std::string find_structure_file(const names::Identifier& id);

// Where a structure comes from: the structure file of an identifier, or text
// in memory standing for that file.  Messages name the file alike for both.
class Source {
 public:
  // The structure file of `id` in the working directory: the first of
  // structure_file_names(id) that exists, or id + ".pdb" when none does.
  static Source file(const names::Identifier& id);
  // `text` as the content of the file of `id`: nothing is read from disk.
  // The text must outlive every StructureText made of this source.
  static Source memory(const names::Identifier& id, std::string_view text);
  // A temporary string would be gone before the load reads it.
  template <class T>
    requires std::is_same_v<T, std::string>
  static Source memory(const names::Identifier& id, T&& text) = delete;

  const names::Identifier& id() const { return id_; }
  // The structure file's name, as messages give it ("1abc.pdb").
  const std::string& name() const { return name_; }
  bool in_memory() const { return in_memory_; }
  std::string_view memory_text() const { return text_; }
  // The names looked for when none existed (a file source); else empty.
  const std::vector<std::string>& tried() const { return tried_; }

 private:
  Source(const names::Identifier& id, std::string_view text, bool in_memory);

  names::Identifier id_;
  std::string name_;
  std::vector<std::string> tried_;
  std::string_view text_;
  bool in_memory_ = false;
};

namespace detail {
struct CifAtoms;
}

// The records of a source in hand for one load: a file source is read once,
// when this is made; the scan, the read and the header capture all work on
// this text.  A UTF-8 byte-order mark is not part of the first record.
// Gzip-compressed bytes (whatever the name) are decompressed first; a text
// that begins with a "data_" line is mmCIF, whose atom sites are read here,
// once, into the same atom records the PDB reader makes.
class StructureText {
 public:
  // Throws missing_file when the file does not exist, unreadable when it
  // cannot be read or decompressed, bad_record for an mmCIF text without
  // its atom sites or with a value that does not convert.
  explicit StructureText(const Source& source);
  StructureText(const StructureText&) = delete;
  StructureText& operator=(const StructureText&) = delete;
  ~StructureText();

  const Source& source() const { return source_; }
  const std::string& name() const { return source_.name(); }
  std::string_view text() const { return text_; }
  // The atom sites of an mmCIF text; null for a PDB text.
  const detail::CifAtoms* cif() const { return cif_.get(); }

 private:
  Source source_;
  std::string storage_;  // a file's content, decompressed
  std::string_view text_;
  std::unique_ptr<const detail::CifAtoms> cif_;
};

// The largest structure text decompressed from gzip (bytes).
inline constexpr std::size_t kMaxDecompressedBytes = std::size_t{2} << 30;

// Node atom names as the caller has them: in list order, with the name of
// the list they come from (its warnings and errors name it).
struct NodeList {
  std::string file;
  std::vector<AtomName> names;
};

// PDB_File_Scanning --------------------------------------------------------
// Fills the range, the secondary-structure counts and the load status of `s`.
void scanpdb(const StructureText& text, const LoadOptions& options, Structure& s);

// PDB_File_Reading ---------------------------------------------------------
// Allocates the grids of `s` over its scanned range and reads the atoms.
void readpdb(const StructureText& text, const LoadOptions& options, Structure& s);

// PDB_File_Heading ---------------------------------------------------------
// Fills the header lines and counts of `s`.
void headpdb(const StructureText& text, const LoadOptions& options, Structure& s);

// PDB_File_Site ------------------------------------------------------------
// The number of atoms of a read structure named in `list`, with its console
// line.
int32_t sitepdb(const Source& source, const NodeList& list, const LoadOptions& options,
                const Structure& s);

// PDB_File_Sequence --------------------------------------------------------
// Numbers the node atoms of `s` named in `list` in sequence order: its node
// table and node_number grid.  A count other than `node_count`, the count of
// sitepdb, is the node_count_changed error.
void sequpdb(const Source& source, const NodeList& list, const LoadOptions& options,
             int32_t node_count, Structure& s);

// PDB_File_Loading ---------------------------------------------------------
// The loading sequence of every program, in two parts so that a caller can
// read its node list between them.  The structure part: the source read
// once, scanpdb, the grid budget, readpdb, headpdb (with Headers::capture).
void read_structure(const Source& source, const LoadOptions& options, Structure& s);
// PDB_File_Selection -------------------------------------------------------
// Leaves out of `s` (its residue_class set to 0) every atom outside
// `selection`: another model than its model, a chain not among its chains,
// a residue outside its spans.  A model, chain or span that holds no
// residue of the structure is the bad_selection error.
void select_sites(const Source& source, const Selection& selection, Structure& s);

// The node part, on a structure the structure part filled: the selection of
// the options (select_sites), sitepdb, sequpdb.
void choose_nodes(const Source& source, const NodeList& list, const LoadOptions& options,
                  Structure& s);
// Both parts, for a caller that has the node names in hand.
void load_structure(const Source& source, const NodeList& list, const LoadOptions& options,
                    Structure& s);

}  // namespace pdb
