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

// Library settings, fixed by each program before its first load
// (`log_copy` is set per structure by the ANM routes).
struct LoadOptions {
  int32_t first_atom_slot = 1;
  rec::OutFile* log_copy = nullptr;  // console lines of a load are written here too
  bool hydrogen_slot = true;         // names beginning with "H" share slot 94
  bool write_sequence_file = true;   // sequpdb writes pdb_id + "_Sequence.dat"
};
LoadOptions& load_options();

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
      data_.assign(static_cast<std::size_t>(n), T{});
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
  std::vector<T> data_;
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
int32_t aaa(const AtomName& name);  // atom slot 1..37, 40..94 or 99
// Residue class of a residue name: 1 amino acid, 2 nucleotide, 0 other.
int32_t residue_class_of(const ResidueName& name);

// PDB_File_Scanning --------------------------------------------------------
void scanpdb(std::string_view pdb_id, Range& range, int32_t& helix_count, int32_t& sheet_count,
             int32_t& strand_count, int32_t& turn_count, int32_t& load_status);

// PDB_File_Reading ---------------------------------------------------------
void readpdb(std::string_view pdb_id, const Range& range, int32_t& load_status,
             Grid<AtomName>& atom_name, Grid<ResidueName>& residue_name, Grid<float>& coord_x,
             Grid<float>& coord_y, Grid<float>& coord_z, Grid<float>& b_factor,
             Grid<int32_t>& residue_class);

// PDB_File_Heading ---------------------------------------------------------
inline constexpr int32_t kHeaderGroups = 100;
inline constexpr int32_t kHeaderCapacity = 5000;
// header_lines[g][n - 1] is line n of group g (g = 1..100; index 0 unused);
// header_counts[g] is the number of lines of group g.
using HeaderLines = std::array<std::vector<std::string>, kHeaderGroups + 1>;
using HeaderCounts = std::array<int32_t, kHeaderGroups + 1>;
void headpdb(std::string_view pdb_id, HeaderLines& header_lines, HeaderCounts& header_counts);

// PDB_File_Site ------------------------------------------------------------
inline constexpr const char* kNodeListFile = "PDB Nodes Atoms.inp";
// Reads the node-atom list of "PDB Nodes Atoms.inp" (names up to the "===="
// line).  False when the file does not exist; a list without its terminator
// or with more than 100 names stops the run.
bool read_node_atom_names(std::vector<AtomName>& names);
void sitepdb(std::string_view pdb_id, const Range& range, const Grid<AtomName>& atom_name,
             const Grid<ResidueName>& residue_name, const Grid<int32_t>& residue_class,
             int32_t& node_count);

// PDB_File_Sequence --------------------------------------------------------
struct NodeSite {
  int32_t model, chain, residue, atom;
};
using NodeTable = std::vector<NodeSite>;  // node k is element k - 1
void sequpdb(std::string_view pdb_id, const Range& range, const Grid<AtomName>& atom_name,
             const Grid<ResidueName>& residue_name, const Grid<int32_t>& residue_class,
             int32_t node_count, NodeTable& node_table, Grid<int32_t>& node_number);

// PDB_File_Loading ---------------------------------------------------------
// One loaded structure: everything the loading sequence fills.
struct Structure {
  Range range;
  int32_t helix_count = 0, sheet_count = 0, strand_count = 0, turn_count = 0;
  int32_t load_status = kStatusOk;
  Grid<AtomName> atom_name;
  Grid<ResidueName> residue_name;
  Grid<float> coord_x, coord_y, coord_z, b_factor;
  Grid<int32_t> residue_class;
  HeaderLines header_lines;  // filled only with `with_headers`
  HeaderCounts header_counts{};
  int32_t node_count = 0;
  NodeTable node_table;
  Grid<int32_t> node_number;
};
// The loading sequence of both programs: scanpdb, the grids over the Range,
// readpdb, headpdb (with `with_headers`), sitepdb, the node_number grid,
// sequpdb (which fills node_table).
void load_structure(std::string_view pdb_id, Structure& s, bool with_headers);

}  // namespace pdb
