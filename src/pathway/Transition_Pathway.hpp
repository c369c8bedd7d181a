// The pathway run driver: reads "Transition_Pathway.inp", loads both
// structures and runs the pathway stages in their fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/Identifier.hpp"
#include "common/records.hpp"
#include "pathway/Program_Usage.hpp"
#include "pathway/types.hpp"

namespace tp {

// Reads and checks "Transition_Pathway.inp".  An identifier must be
// file-safe (pdb::file_safe_identifier) and not blank.
// `program` names the files a run needs when the file is missing.
void read_parameters(RunParameters& p, const cli::Usage& program = usage());

// Refuses, with a console error line naming the record of `in` just read, a
// structure identifier that is blank or not file-safe.
void check_identifier(const rec::InFile& in, std::string_view id);

// How pathway loads its structures: slots from 1, a slot of their own for
// hydrogens, the sequence listing, the header records.
inline constexpr pdb::LoadOptions kPathwayLoad{1, pdb::HydrogenSlot::own, pdb::SequenceFile::write,
                                               pdb::Headers::capture, nullptr};

// Loads the structure file of `id` with `options`: the structure, then the
// names of "PDB Nodes Atoms.inp", then its nodes.  An error of the load ends
// the run with its message: a console line then the error stop, or the
// stop's own message.  The nodes come from the part `selection` keeps (all
// of the structure when null).
void load_structure(const names::Identifier& id, const pdb::LoadOptions& options, Structure& s,
                    const pdb::Selection* selection = nullptr);

// Reads the deformation vector files of both structures, or makes one zero
// deformation each (and raises iteration_count to 1) when there are none.
void read_deformations(const std::string& first_id, const std::string& second_id,
                       int32_t& iteration_count, int32_t common_count, Deformations& deform_a,
                       Deformations& deform_b);

// The effective interval and the number of steps; writes the step line.
void plan_steps(float& rmsd_interval, float min_rmsd, const RmsdTable& rmsd_table,
                int32_t iteration_count, int32_t common_count, int32_t& step_count);

// How the confirmation is answered: from standard input, or Y given on the
// command line (--yes).
enum class Confirmation { ask, yes };

// Asks whether to go on; the answer N (or n) ends the run.  Answered yes,
// the question is printed with its answer Y, and standard input is not read.
void confirm(Confirmation how = Confirmation::ask);

// The whole run; ends through a stop.
[[noreturn]] void transition_pathway(Confirmation how = Confirmation::ask);

}  // namespace tp
