// The deformation vector files that pathway reads: one record per common
// node, in the order of the common-node list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pathway/Common_Residue.hpp"

namespace dv {

// Records of an existing file that hold anything but blanks.
int64_t record_count(const std::string& file);

// Stops the run when a deformation file of one of the identifiers, for an
// iteration from 1 to iteration_count, already exists with a record count
// other than common_count: it was made for other nodes.  Otherwise removes
// the existing files, so that a run that stops part-way never leaves an
// earlier run's later iterations beside its own earlier ones.
void check_existing(const std::vector<std::string>& ids, int32_t iteration_count,
                    int32_t common_count);

// The records of one deformation file (named `file` in a message) from a
// coordinate set of 8-byte reals, and in `written` the displacements exactly
// as pathway will read them.  The first structure's grids label each record
// with its node's chain, residue and atom.
void format_deformation(const std::string& file, const tp::CommonNodes& common_nodes,
                        const pdb::Structure& labels, const std::vector<double>& step,
                        std::string& records, tp::CoordSet& written);

// Writes one deformation file (complete or not at all) of those records.
void write_deformation(const std::string& file, const std::string& records);

// Both at once.
void write_deformation(const std::string& file, const tp::CommonNodes& common_nodes,
                       const pdb::Structure& labels, const std::vector<double>& step,
                       tp::CoordSet& written);

}  // namespace dv
