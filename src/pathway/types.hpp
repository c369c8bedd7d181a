// The data that the stages of a pathway run hand to each other.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "pdb/pdb.hpp"

namespace tp {

// The five run parameters of "Transition_Pathway.inp".
struct RunParameters {
  std::string first_id, second_id;  // 4 characters each, blanks kept
  int32_t iteration_count = 0;
  float rmsd_interval = 0.0f;
  int32_t first_model = 1;
};

// One loaded structure.
using Structure = pdb::Structure;

// A range held as a 4 x 2 block, lows first: model_low, chain_low,
// residue_low, atom_low, then model_high, chain_high, residue_high, atom_high.
using RangeBlock = std::array<int32_t, 8>;

// Model, chain, residue and atom slot of every common node; common node j is
// element j - 1.
using CommonNodes = std::vector<pdb::NodeSite>;

// A coordinate set of n nodes: the n x values, then the n y values, then the
// n z values.
using CoordSet = std::vector<float>;

// Deformation vectors of one structure: iteration i (1-based) is the
// coordinate set of n nodes at offset (i - 1) * 3n.
using Deformations = std::vector<float>;

// Rows 0 to iteration_count; row 0 holds the initial RMSD (column 1) and the
// final gap RMSD (column 2), row i the RMSD of deformation i on the first
// (column 1) and the second (column 2) structure's side.
using RmsdTable = std::vector<std::array<float, 2>>;

// An allocator whose containers leave the elements they make without a value
// (resize(n), a size-only constructor): the pathway steps are tens to
// thousands of megabytes, every value is written by the threads that build
// them, and zeroing them first on one thread would cost as much again.
template <class T>
struct UnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Pathway steps: step s (1-based) is the coordinate set of n nodes at offset
// (s - 1) * 3n.  A size-only construction or resize leaves the values unset.
using Intermediates = std::vector<float, UnsetAllocator<float>>;

// The memory budget of the run: the largest number of 4-byte reals one array
// may hold (the deformation vectors of one structure, or all pathway steps
// together), 2^30 values or 4 GiB.
inline constexpr int64_t kMaxPathwayValues = int64_t{1} << 30;

}  // namespace tp
