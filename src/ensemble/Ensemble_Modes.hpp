// The ensemble_modes run driver: reads "Ensemble.inp", loads every structure
// of it (each model a member), keeps the nodes every member shares (the
// common-node rule of pathway, member by member against the first),
// superposes the members iteratively onto their mean, and writes their
// principal components, the projections with their plot and, with
// "Normal_Modes.inp", the overlap with the normal modes of the first member.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Identifier.hpp"
#include "ensemble/Ensemble_PCA.hpp"
#include "pathway/types.hpp"

namespace ens {

inline constexpr const char* kInputFile = "Ensemble.inp";
// The most identifiers of "Ensemble.inp", and the range of the number of
// components.
inline constexpr std::size_t kMaxIdentifiers = 10000;
inline constexpr int32_t kMaxComponents = 1000;
// The largest ensemble: members times coordinates (2^26 values: 512 MiB as
// 8-byte reals, a few copies of which the run holds at its peak), and the
// smaller of the two counts, the size of the dense eigenproblem (two
// matrices of 8000 x 8000, 1 GiB).
inline constexpr int64_t kMaxValues = int64_t{1} << 26;
inline constexpr int64_t kMaxDense = 8000;

// "Ensemble.inp": a label record; the identifiers, one a record (columns
// 1-4), ended by a record beginning with "===="; a label record; the number
// of components (free-form).
struct Input {
  std::vector<names::Identifier> ids;
  int32_t components = 0;
};
// Reads and checks "Ensemble.inp"; stops with the record and the value at
// fault.
Input read_input();

// A member: a model of a loaded structure.
struct Member {
  std::size_t structure = 0;  // its structure's place in the list, from 0
  int32_t model = 0;          // the model index of the structure library
};

// The models of `s` that hold a node, ascending.
std::vector<int32_t> member_models(const pdb::Structure& s);

// The nodes every member shares, found member by member: the candidates are
// the atoms of the first member named in `names`; every further member keeps
// those where it holds an atom of the same residue class and residue name
// (pathway's rule, tp::common_model_nodes, for the first member and that
// member).  Each member's coordinates of the candidates it keeps are taken as
// it comes, so that no structure but the first need stay loaded.
class SharedNodes {
 public:
  // The first member: model `model` of `first`, which must outlive this.
  SharedNodes(const pdb::Structure& first, int32_t model, std::vector<pdb::AtomName> names,
              int64_t max_values = kMaxValues);
  // Narrows the candidates to those member `model` of `s` shares, and takes
  // its coordinates of them.  False, and nothing taken, when the members'
  // coordinates of the candidates would exceed `max_values`.
  bool add(const pdb::Structure& s, int32_t model);

  std::size_t members() const { return taken_.size(); }
  // The sites every member holds, in pathway's order (chain, residue, atom
  // slot), with the first member's model.
  tp::CommonNodes sites() const;
  // Every member's coordinates of those sites, widened to 8 bytes.
  std::vector<Coordinates> coordinates() const;

 private:
  const pdb::Structure& first_;
  int32_t model_;
  std::vector<pdb::AtomName> names_;
  int64_t max_values_;
  tp::CommonNodes candidates_;
  tp::RangeBlock box_{};  // the bounds of the candidates (the first structure's range when none)
  std::vector<char> kept_;
  std::vector<std::vector<float>> taken_;  // per member: x, y, z of every candidate
};

// The outputs.  `id` is the first identifier.
void write_components(const std::string& name, const names::Identifier& id, const Components& c);
void write_projections(const std::string& name, const names::Identifier& id,
                       const std::vector<names::Identifier>& ids, const std::vector<Member>& members,
                       const Components& c, const std::vector<double>& p);
void write_projection_plot(const std::string& name, const names::Identifier& id,
                           const Components& c, const std::vector<double>& p);
void write_overlaps(const std::string& name, const names::Identifier& id, const Components& c,
                    const std::vector<double>& table, std::size_t modes);

// The whole run; ends through a stop.
[[noreturn]] void ensemble_modes();

}  // namespace ens
