// The anm_hessian batch driver: the structure list "PDBList.inp" (one
// identifier in columns 1-4 per record, ended by a record beginning with
// "===="), the network parameters "runANM.inp" (free-form: the cutoff, then
// the force constant on a later line), and one route per identifier chosen by
// the files present.
#include "anm/ANM_Hessian_Generator.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "anm/Program_Usage.hpp"
#include "anm/anm.hpp"
#include "common/records.hpp"
#include "pdb/pdb.hpp"

namespace anm {

void anm_hessian_generator() {
  auto& console = rec::OutFile::console();

  // The structure list: at most 499 identifiers.
  std::vector<std::string> ids;
  {
    rec::note_if_missing(usage(), "PDBList.inp");
    rec::InFile in("PDBList.inp");
    std::string record;
    for (;;) {
      in.read("(A)", {rec::Target(record, 80)});
      if (record.compare(0, 4, "====") == 0) break;
      ids.push_back(record.substr(0, 4));
      if (ids.size() >= 500) rec::stop_error("Error! PDB list too big! ");
    }
  }

  // The network parameters.
  float cutoff = 0.0f, force_constant = 0.0f;
  {
    rec::note_if_missing(usage(), "runANM.inp");
    rec::InFile in("runANM.inp");
    in.list({cutoff});
    in.list({force_constant});
  }

  // One route per identifier (the structure routes load with pdb::kAnmLoad).
  int64_t failed = 0, incomplete = 0;
  for (const std::string& id : ids) {
    if (!pdb::file_safe_identifier(id)) {
      console.write("(3A)", {"Error! Identifier [", rec::shown(rec::trim(id)),
                             "] holds a character other than letters, digits, _ - and . : skipped"});
      ++failed;
      continue;
    }
    // Results left by an earlier run must not pass for this run's when this
    // structure fails (even through a stop that ends the batch), nor when it
    // is handled with other files or parameters and writes fewer outputs.
    remove_earlier_outputs(id);
    const bool have_pdb = rec::exists(rec::join({id, ".pdb"}));
    const bool have_xyz = rec::exists(rec::join({id, ".xyz"}));
    const bool spherical = rec::exists("spherical_pertubation.inp");
    Outcome outcome = Outcome::failed;
    if (have_pdb) rec::note_if_missing(usage(), "PDB Nodes Atoms.inp");
    if (have_pdb && spherical)
      outcome = hessian_sphere(id, cutoff, force_constant);
    else if (have_pdb)
      outcome = hessian(id, cutoff, force_constant);
    else if (have_xyz)
      outcome = hessian_xyz(id, cutoff, force_constant);
    else
      console.write("(A,A)", {"Error: PDB and XYZ file does not exists! [PDBid] : ", id});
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
