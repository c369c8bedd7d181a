// The anm_hessian batch driver: the structure list "PDBList.inp" (one
// identifier in columns 1-4 per record, ended by a record beginning with
// "===="), the network parameters "runANM.inp" (free-form: the cutoff, then
// the force constant on a later line) and the optional parameter files, all
// read before the first structure; then one route per identifier, chosen by
// the files present, through the structure pipeline.
#include "anm/ANM_Hessian_Generator.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "anm/Program_Usage.hpp"
#include "anm/anm.hpp"
#include "common/Identifier.hpp"
#include "network/Parameters.hpp"
#include "common/records.hpp"
#include "pdb/pdb.hpp"
#include "pdb/selection_list.hpp"

namespace anm {

void anm_hessian_generator() {
  auto& console = rec::OutFile::console();

  // The structure list: at most 499 identifiers.
  std::vector<names::Identifier> ids;
  {
    cli::note_if_missing(usage(), "PDBList.inp");
    rec::InFile in("PDBList.inp");
    std::string record;
    for (;;) {
      in.read("(A)", {rec::Target(record, 80)});
      if (record.compare(0, 4, "====") == 0) break;
      ids.emplace_back(record);
      if (ids.size() >= 500) rec::stop_error("Error! PDB list too big! ");
    }
  }

  // The network parameters: the cutoff, then the force constant.
  BatchParameters p;
  {
    const network::Parameters n = network::read_parameters(usage());
    p.cutoff = n.cutoff;
    p.force_constant = n.force_constant;
  }
  // The optional parameter files, each read once when it exists: the
  // spherical perturbation's presence is tested again for every identifier
  // (one that appears during the batch is read then), the drawing's and the
  // two modes stages' only here.
  std::optional<Perturbation> perturbation;
  if (rec::exists(kPerturbationFile)) perturbation = read_perturbation();
  if (rec::exists(kDrawingFile)) p.drawing = read_drawing();
  if (modes::stage_requested()) p.modes = modes::read_parameters();
  if (modes::gnm_stage_requested()) p.gnm = modes::read_gnm_parameters();
  p.selections = pdb::read_selection_list();
  pdb::warn_unused_selections(p.selections, ids);

  // One route per identifier (the structure routes load with kAnmLoad).
  int64_t failed = 0, incomplete = 0;
  for (const names::Identifier& id : ids) {
    if (!pdb::file_safe_identifier(id.padded())) {
      console.write("(3A)", {"Error! Identifier [", rec::shown(id.trimmed()),
                             id.trimmed().size() > names::Identifier::kMaxLength
                                 ? "] is longer than 64 characters: skipped"
                                 : "] holds a character other than letters, digits, _ - and . : skipped"});
      ++failed;
      continue;
    }
    // Results left by an earlier run must not pass for this run's when this
    // structure fails (even through a stop that ends the batch), nor when it
    // is handled with other files or parameters and writes fewer outputs.
    remove_earlier_outputs(id);
    const bool have_pdb = !pdb::find_structure_file(id).empty();
    const bool have_xyz = rec::exists(id.file(".xyz"));
    const bool spherical = rec::exists(kPerturbationFile);
    Outcome outcome = Outcome::failed;
    if (have_pdb) cli::note_if_missing(usage(), "PDB Nodes Atoms.inp");
    if (have_pdb && spherical) {
      if (!perturbation) perturbation = read_perturbation();
      outcome = structure_pipeline(id, spherical_route(*perturbation, p.selections), p);
    } else if (have_pdb) {
      outcome = structure_pipeline(id, structure_route(p.selections), p);
    } else if (have_xyz) {
      outcome = structure_pipeline(id, node_file_route(), p);
    } else {
      std::string tried;
      for (const std::string& name : pdb::structure_file_names(id)) tried += name + ", ";
      console.write("(4A)", {"Error: PDB and XYZ file does not exists! [PDBid] : ", id.padded(),
                             rec::join({" (looked for ", tried, id.file(".xyz")}), ")"});
    }
    if (outcome == Outcome::failed) ++failed;
    if (outcome == Outcome::incomplete) ++incomplete;
  }

  // A structure without its Hessian, or without the modes asked for, is a
  // failure of the batch.
  const std::string total = int_text(static_cast<int64_t>(ids.size()));
  const std::string no_modes = rec::join({"Error! ", int_text(incomplete), " of ", total,
                                          " structures of [PDBList.inp] produced no normal modes"});
  if (failed > 0) {
    if (incomplete > 0) rec::OutFile::error().record(no_modes);
    rec::stop_error(rec::join({"Error! ", int_text(failed), " of ", total,
                               " structures of [PDBList.inp] produced no _Hessian.dat"}));
  }
  if (incomplete > 0) rec::stop_error(no_modes);
  rec::stop();
}

}  // namespace anm
