// The pairing of the two ends of a pathway: which node of the second
// structure stands for each common node of the first.  By site (the same
// model, chain, residue number and atom, as the common-node rule has it) or
// by sequence (chains paired by sequence identity, residues by a global
// alignment); pathway and deformation_vectors pair their ends with this one
// code, and both warn of a poor pairing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pathway/types.hpp"

namespace tp {

enum class PairingRule : uint8_t { site, sequence };

// Common node j stands at first[j - 1] in the first structure and at
// second[j - 1] in the second; `first` is in the first structure's node order.
struct CommonSites {
  CommonNodes first, second;
  std::size_t size() const { return first.size(); }
  bool empty() const { return first.empty(); }
};

// The smallest sequence identity (percent of the shorter chain) of two chains
// paired by sequence.
inline constexpr double kMinChainIdentity = 90.0;
// A pairing is poor below this share of the smaller end's nodes, or above
// this RMSD (Å) after a least-squares superposition of the common nodes.
inline constexpr double kPoorShare = 0.9;
inline constexpr double kPoorRmsd = 5.0;

// The file of the sequence pairing of the pair: "[A-B]_Pairing.dat".
std::string pairing_file(std::string_view first_id, std::string_view second_id);

// The common sites of `a` and `b` (the identifiers name the pair's files and
// messages) with the console report of the rule: by site the common range and
// count of commonrange and commonresidue; by sequence the chains paired, the
// count, and the pairing written as pairing_file (which the site rule removes,
// so that no earlier run's pairing stands beside this run's).  A pairing with
// common nodes that is poor is told on the error stream, with both figures.
CommonSites pair_ends(std::string_view first_id, std::string_view second_id, const Structure& a,
                      const Structure& b, PairingRule rule);

// The RMSD of the common nodes after the least-squares superposition of the
// second structure's on the first's.
double superposed_rmsd(const CommonSites& sites, const Structure& a, const Structure& b);

}  // namespace tp
