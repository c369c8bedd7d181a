// Structure library: scans a PDB file for its index bounds, reads its atoms
// into dense 4-D grids (model, chain, residue, atom slot; model varying
// fastest), captures header records, and selects and numbers node atoms.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/Echo.hpp"
#include "common/Zeroed_Allocator.hpp"
#include "common/records.hpp"

namespace pdb {

// Inclusive bounds of the four grid indices of a loaded structure.
struct Range {
  int32_t model_low = 0, model_high = 0;
  int32_t chain_low = 0, chain_high = 0;
  int32_t residue_low = 0, residue_high = 0;
  int32_t atom_low = 0, atom_high = 0;
  int64_t atom_records = 0;  // ATOM records the scan counted
};

// How a program loads its structures; each program passes its preset below.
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

  // The console, and the log copy when there is one.
  rec::Echo echo() const { return rec::Echo(log_copy); }
};

// The pathway program: slots from 1, own hydrogen slot, the sequence
// listing, the header records.
inline constexpr LoadOptions kPathwayLoad{1, HydrogenSlot::own, SequenceFile::write,
                                          Headers::capture, nullptr};
// The anm_hessian program: slots from 0, no hydrogen slot, no listing, no
// header records; its routes copy the console lines into their log.
inline constexpr LoadOptions kAnmLoad{0, HydrogenSlot::other, SequenceFile::none, Headers::skip,
                                      nullptr};
// The deformation_vectors program: the pathway's slots and hydrogen slot (so
// that its common nodes are the pathway's), no listing, no header records.
inline constexpr LoadOptions kDeformationLoad{1, HydrogenSlot::own, SequenceFile::none,
                                              Headers::skip, nullptr};
// `options` with the console lines of the load copied into `log`.
inline LoadOptions logged(LoadOptions options, rec::OutFile& log) {
  options.log_copy = &log;
  return options;
}

using AtomName = std::array<char, 4>;
using ResidueName = std::array<char, 3>;

// Largest grid the library allocates (elements); a structure whose bounding
// box is larger is refused with a message rather than exhausting memory.
inline constexpr int64_t kMaxGridElements = int64_t{1} << 27;
[[noreturn]] void grid_too_large(std::string_view pdb_id, int64_t elements);

// Memory the grids of one structure may take: kGridBytesPerAtom for every
// ATOM record the scan counted, and at least kGridBytesFloor (a hundred
// times what the largest test entries need).  A file whose index ranges
// would need more (residue numbers -999 and 99999 in a two-atom file) is
// refused before any grid is created.
inline constexpr int64_t kGridBytesFloor = int64_t{256} << 20;
inline constexpr int64_t kGridBytesPerAtom = 16384;
// Bytes of every grid of a load over `r`; -1 beyond 64 bits.
int64_t grid_bytes(const Range& r);
// Stops with a message giving the index ranges and the bytes needed when
// the grids over `r` exceed the budget of its atom count.
void check_grid_budget(std::string_view pdb_id, const Range& r);

// A dense 4-D grid over a Range, model index varying fastest, then chain,
// residue, atom slot.
template <class T>
class Grid {
 public:
  Grid() = default;
  // Allocates over `r`; a grid too large to allocate stops the run with a
  // message naming the structure and the element count.
  void create(std::string_view pdb_id, const Range& r) {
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
    else if (overflow) grid_too_large(pdb_id, -1);
    if (n > kMaxGridElements) grid_too_large(pdb_id, n);
    try {
      // A new block, all zero: the elements value-initialised, and a load
      // that writes a few cells in a thousand pays only for their pages.
      std::vector<T, rec::ZeroedAllocator<T>>().swap(data_);
      data_.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
      grid_too_large(pdb_id, n);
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
  std::vector<T, rec::ZeroedAllocator<T>> data_;
};

// Load status values.
inline constexpr int32_t kStatusOk = 100;
inline constexpr int32_t kStatusBadChain = 103;
inline constexpr int32_t kStatusNoFile = 110;

// PDB_File_Function --------------------------------------------------------
int32_t chainindex(char chain_identifier);                 // 0 (invalid) .. 36
void chainname(char& chain_identifier_out, int32_t chain_index);  // "?" when out of 1..36
// Sheet number (1-based) of `sheet_id` (3 characters), adding it to the table.
int32_t sheetindex(std::string_view sheet_id, int32_t max_sheet,
                   std::vector<std::string>& sheet_names);

// True when `pdb_id` holds only letters, digits, '_', '-' and '.' followed by
// trailing blanks, so that the file names built from it stay in the working
// directory and in the scripts' quotes.
bool file_safe_identifier(std::string_view pdb_id);

// PDB_Amino_Acids_Atom -----------------------------------------------------
// Atom slot 1..37, 40..93, 94 (a hydrogen with HydrogenSlot::own) or 99.
int32_t aaa(const AtomName& name, HydrogenSlot hydrogens);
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
  int32_t helix_count = 0, sheet_count = 0, strand_count = 0, turn_count = 0;
  int32_t load_status = kStatusOk;
  Grid<AtomName> atom_name;
  Grid<ResidueName> residue_name;
  Grid<float> coord_x, coord_y, coord_z, b_factor;
  Grid<int32_t> residue_class;
  HeaderLines header_lines;  // filled only with Headers::capture
  HeaderCounts header_counts{};
  NodeTable node_table;
  Grid<int32_t> node_number;
  std::vector<SkippedAtoms> skipped;  // filled by readpdb

  int32_t node_count() const { return static_cast<int32_t>(node_table.size()); }
};

// PDB_File_Scanning --------------------------------------------------------
// Fills the range, the secondary-structure counts and the load status of `s`.
void scanpdb(std::string_view pdb_id, const LoadOptions& options, Structure& s);

// PDB_File_Reading ---------------------------------------------------------
// Allocates the grids of `s` over its scanned range and reads the atoms.
void readpdb(std::string_view pdb_id, const LoadOptions& options, Structure& s);

// PDB_File_Heading ---------------------------------------------------------
// Fills the header lines and counts of `s`.
void headpdb(std::string_view pdb_id, const LoadOptions& options, Structure& s);

// PDB_File_Site ------------------------------------------------------------
inline constexpr const char* kNodeListFile = "PDB Nodes Atoms.inp";
// Reads the node-atom list of "PDB Nodes Atoms.inp" (names up to the "===="
// line).  False when the file does not exist; a list without its terminator
// or with more than 100 names stops the run.
bool read_node_atom_names(std::vector<AtomName>& names);
// The number of node atoms of a read structure, with its console line.
int32_t sitepdb(std::string_view pdb_id, const LoadOptions& options, const Structure& s);

// PDB_File_Sequence --------------------------------------------------------
// Numbers the node atoms of `s` in sequence order: its node table and
// node_number grid.  A count other than `node_count`, the count of sitepdb,
// stops the run.
void sequpdb(std::string_view pdb_id, const LoadOptions& options, int32_t node_count,
             Structure& s);

// PDB_File_Loading ---------------------------------------------------------
// The loading sequence of both programs: scanpdb, readpdb, headpdb (with
// Headers::capture), sitepdb, sequpdb.  `step`, when given, tells how far
// the load got: a stop in the node step may come from the node list, which
// concerns every structure, a stop before it comes from the structure file.
enum class LoadStep : uint8_t { structure, nodes };
void load_structure(std::string_view pdb_id, const LoadOptions& options, Structure& s,
                    LoadStep* step = nullptr);

}  // namespace pdb
