// The file names of a pathway: the outputs of a structure pair, named by
// both identifiers in brackets, and the deformation vector files of one
// structure, which deformation_vectors writes and pathway reads.  Identifiers
// stand as read, blank-padded to their columns ("ub7 " gives "[ub7 -u87f]").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/Math_Subroutine.hpp"
#include "common/records.hpp"

namespace names {

// "[A-B]": the pair as its file names and titles hold it.
inline std::string pair(std::string_view first_id, std::string_view second_id) {
  return rec::join({"[", first_id, "-", second_id, "]"});
}

// "[A-B]" and the suffix: "[ub71-u87f]_TopEngStruc.pdb".
inline std::string pair_file(std::string_view first_id, std::string_view second_id,
                             std::string_view suffix) {
  return rec::join({"[", first_id, "-", second_id, "]", suffix});
}

// The energy table of the pair for a run of `iterations` deformation
// iterations, with the extension: "[A-B]_Energy Evaluation[05].dat".
inline std::string energy_file(std::string_view first_id, std::string_view second_id,
                               int32_t iterations, std::string_view extension) {
  return rec::join({"[", first_id, "-", second_id, "]_Energy Evaluation[", rec::zero_padded(iterations, 2),
                    "]", extension});
}

// The deformation vector file of structure `id` for an iteration (01 to 99):
// "[ID]_DfmVector_IterationNN.xyz".
inline std::string deformation_file(std::string_view id, int32_t iteration) {
  return rec::join({"[", id, "]_DfmVector_Iteration", rec::zero_padded(iteration, 2), ".xyz"});
}

}  // namespace names
