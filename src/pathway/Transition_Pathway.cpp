#include "pathway/Transition_Pathway.hpp"

#include <cmath>
#include <cstdio>
#include <exception>

#include "common/Math_Subroutine.hpp"
#include "common/Parameters.hpp"
#include "common/Pair_Names.hpp"
#include "common/Threads.hpp"
#include "common/records.hpp"
#include "pathway/Pairing.hpp"
#include "pathway/Common_Residue.hpp"
#include "pathway/Energy_Plot.hpp"
#include "pathway/Energy_evaluation.hpp"
#include "pathway/Intermediate_Structures.hpp"
#include "pathway/Min_RMSD.hpp"
#include "pdb/node_list.hpp"
#include "pdb/selection_list.hpp"
#include "pathway/PDB_Trajectory_Writing.hpp"
#include "pathway/Program_Usage.hpp"
#include "pathway/TopEnergyStructure.hpp"
#include "pathway/Transition_State.hpp"
#include "pathway/Transition_PyMOL.hpp"

namespace tp {

namespace {

const char* const kParameterFile = "Transition_Pathway.inp";

// A console error line, then the error stop.
[[noreturn]] void refuse(std::initializer_list<std::string_view> pieces) {
  rec::stop_with_console_line(pieces);
}

}  // namespace

void check_identifier(const rec::InFile& in, std::string_view id) {
  if (rec::trim(id).empty() || !pdb::file_safe_identifier(id))
    refuse({"Error! The structure identifier [", rec::shown(id), "] on line ",
            rec::int_text(in.record_number()), " of [", in.name(),
            rec::trim(id).size() > names::Identifier::kMaxLength
                ? "] can not stand in a file name: it is longer than 64 characters."
                : "] can not stand in a file name: use letters, digits, _ - and . only."});
}

void load_structure(const names::Identifier& id, const pdb::LoadOptions& load, Structure& s,
                    const pdb::Selection* selection) {
  const pdb::Source source = pdb::Source::file(id);
  pdb::LoadOptions options = load;
  options.selection = selection;
  const rec::Echo echo = options.echo();
  try {
    pdb::read_structure(source, options, s);
    const pdb::NodeList list = pdb::node_list_for(id, echo);
    pdb::choose_nodes(source, list, options, s);
  } catch (const pdb::Error& e) {
    if (e.console_line()) {
      echo.list({e.message()});
      rec::stop_error();
    }
    rec::stop_error(e.message());
  }
}


void read_parameters(RunParameters& p, const cli::Usage& program) {
  cli::note_if_missing(program, kParameterFile);
  // Two label records, each holding a word, before every value.
  params::LabelledFile in(kParameterFile, 2, params::Labels::words);
  // Each identifier is the first word of its line.
  std::string line;
  in.text(line, 80);
  p.first_id = names::Identifier(line).padded();
  check_identifier(in.file(), p.first_id);
  in.text(line, 80);
  p.second_id = names::Identifier(line).padded();
  check_identifier(in.file(), p.second_id);
  in.value(p.iteration_count);
  if (p.iteration_count < 0)
    refuse({"Error! The number of deformation iterations on line ", rec::int_text(in.record()),
            " of [", kParameterFile, "] is negative : ", rec::int_text(p.iteration_count)});
  in.value(p.rmsd_interval);
  if (!std::isfinite(p.rmsd_interval))
    in.file().fail("free-form read of a real", "the RMSD interval is not a finite number");
  in.value(p.first_model);
  in.close();
}

void read_deformations(const std::string& first_id, const std::string& second_id,
                       int32_t& iteration_count, int32_t common_count, Deformations& deform_a,
                       Deformations& deform_b) {
  const std::size_t n = static_cast<std::size_t>(common_count);
  const std::size_t w = 3 * n;
  if (iteration_count == 0) {
    deform_a.assign(w, 0.0f);
    deform_b.assign(w, 0.0f);
    iteration_count = 1;
    return;
  }
  if (int64_t{iteration_count} * static_cast<int64_t>(w) > kMaxPathwayValues)
    refuse({"Error! The deformation vectors of ", rec::int_text(iteration_count),
            " iterations for ", rec::int_text(common_count),
            " common nodes are too many for one run."});
  deform_a.assign(w * static_cast<std::size_t>(iteration_count), 0.0f);
  deform_b.assign(w * static_cast<std::size_t>(iteration_count), 0.0f);
  auto read_file = [&](const std::string& id, int32_t i, Deformations& deform) {
    rec::InFile in(names::deformation_file(id, i));  // its presence was checked at the start
    float* set = deform.data() + static_cast<std::size_t>(i - 1) * w;
    for (std::size_t j = 0; j < n; ++j) {
      int32_t ignored = 0;
      float x = 0.0f, y = 0.0f, z = 0.0f;
      in.list({ignored, x, y, z});
      if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        in.fail("free-form read of a real", "a displacement is not a finite number");
      set[j] = x;
      set[n + j] = y;
      set[2 * n + j] = z;
    }
    in.close();
  };
  for (int32_t i = 1; i <= iteration_count; ++i) {
    read_file(first_id, i, deform_a);
    read_file(second_id, i, deform_b);
  }
}

void plan_steps(float& rmsd_interval, float min_rmsd, const RmsdTable& rmsd_table,
                int32_t iteration_count, int32_t common_count, int32_t& step_count) {
  rec::OutFile& con = rec::OutFile::console();
  if (rmsd_interval == 0.0f) rmsd_interval = min_rmsd;
  if (!(rmsd_interval > 1.0e-4f))
    refuse({"Error!  The RMSD interval in the transition pathway is too small ! "});
  // The sum of the steps of every piece, counted as the intermediate
  // structures cut them, so that planning and generation always agree.
  const int64_t planned = planned_steps(iteration_count, rmsd_interval, rmsd_table);
  if (planned >= kTooManySteps ||
      planned * 3 * static_cast<int64_t>(common_count) > kMaxPathwayValues)
    refuse({"Error! The transition pathway would have too many steps (",
            planned >= kTooManySteps ? std::string("over 2147483647") : rec::int_text(planned),
            ") for ", rec::int_text(common_count),
            " common nodes: give a larger RMSD interval."});
  step_count = static_cast<int32_t>(planned);
  con.write("(A,I6)", {"The steps in the transition pathway will be : ", step_count});
}

// The output files of the pair, removed before the output stages: a run
// that stops part-way through them (a missing "Energy_Function.inp", say)
// must not leave an earlier run's files beside its own.
static void remove_outputs(const std::string& first_id, const std::string& second_id,
                           int32_t iteration_count) {
  // The structures as PDB or mmCIF files, whichever an earlier run wrote.
  for (const std::string& name :
       {names::pair_file(first_id, second_id, "_Transition Trajectory.pdb"),
        names::pair_file(first_id, second_id, "_Transition Trajectory.cif"),
        names::pair_file(first_id, second_id, "_Transition Trajectory.pml"),
        names::energy_file(first_id, second_id, iteration_count, ".dat"),
        names::energy_file(first_id, second_id, iteration_count, ".svg"),
        names::energy_file(first_id, second_id, iteration_count, ".log"),
        names::pair_file(first_id, second_id, "_TopEngStruc.pdb"),
        names::pair_file(first_id, second_id, "_TopEngStruc.cif"),
        names::pair_file(first_id, second_id, "_Transition_State.pdb"),
        names::pair_file(first_id, second_id, "_Transition_State.cif")})
    rec::remove_output(name);
}

void confirm(Confirmation how) {
  static constexpr std::string_view question = "Do you want to continue? (Y/N)";
  rec::OutFile& con = rec::OutFile::console();
  con.write("(A)", {std::string(29, ' ')});
  if (how == Confirmation::yes) {
    con.write("(A)", {rec::join({question, " Y"})});
    return;
  }
  con.write("(A)", {question});
  std::string answer;
  rec::InFile::console().read("(A1)", {rec::Target(answer, 1)});
  if (answer[0] == 'N' || answer[0] == 'n') rec::stop();
}

// The structure writers lay their atoms out on a grid over the first
// structure's range: one that cannot be allocated stops the run as a grid of
// a load does.
void transition_pathway(Confirmation how) try {
  // The run parameters.
  RunParameters p;
  read_parameters(p);
  // Every input is read before the question, these before any output file
  // is written: the energy function, and the deformation vector files opened
  // (they are read once the common nodes are known).
  EnergyParameters energy;
  read_energy_function(energy);
  for (int32_t i = 1; i <= p.iteration_count; ++i)
    for (const std::string& id : {p.first_id, p.second_id}) {
      const std::string name = names::deformation_file(id, i);
      const bool present = cli::note_if_missing(usage(), name);
      try {
        rec::InFile{name};
      } catch (rec::Stop& stop) {
        // A missing one: the message says where such files come from.
        if (!present) stop.notice += ": deformation_vectors writes it";
        throw;
      }
    }

  // Both structures.
  Structure a, b;
  const names::Identifier first(p.first_id), second(p.second_id);
  cli::note_if_missing(usage(), pdb::kNodeListFile);
  cli::note_if_missing(usage(), pdb::Source::file(first).name());
  const pdb::SelectionList selections = pdb::read_selection_list();
  pdb::warn_unused_selections(selections, {first, second});
  load_structure(first, kPathwayLoad, a, selections.find(first));
  cli::note_if_missing(usage(), pdb::Source::file(second).name());
  load_structure(second, kPathwayLoad, b, selections.find(second));

  // The common nodes and their coordinates in both structures.
  const CommonSites sites =
      pair_ends(p.first_id, p.second_id, a, b,
                selections.pairing_sequence ? PairingRule::sequence : PairingRule::site);
  if (sites.empty())
    refuse({"Error! The two structures have no common node: check their residue ranges, ",
            "residue names and [PDB Nodes Atoms.inp]."});
  const CommonNodes& common_nodes = sites.first;
  warn_pooled_models(p.first_id, p.second_id, common_nodes);
  const auto common_count = static_cast<int32_t>(common_nodes.size());
  CoordSet nodes_a, nodes_b;
  common_coordinates(common_nodes, a, nodes_a);
  common_coordinates(sites.second, b, nodes_b);

  // Deformations, RMSD check and step planning.
  Deformations deform_a, deform_b;
  read_deformations(p.first_id, p.second_id, p.iteration_count, common_count, deform_a, deform_b);
  RmsdTable rmsd_table;
  float min_rmsd = 0.0f;
  minrmsd(p.iteration_count, nodes_a, nodes_b, deform_a, deform_b, rmsd_table, min_rmsd);
  int32_t step_count = 0;
  plan_steps(p.rmsd_interval, min_rmsd, rmsd_table, p.iteration_count, common_count, step_count);

  // The confirmation, then the earlier run's outputs of the pair removed.
  confirm(how);
  remove_outputs(p.first_id, p.second_id, p.iteration_count);

  // The intermediate structures.
  Intermediates intermediates;
  generate_intermediates(p.iteration_count, step_count, p.rmsd_interval, nodes_a, nodes_b, deform_a, deform_b,
            rmsd_table, intermediates);

  // The outputs: trajectory, movie script, energy table, top-energy structure.
  // The energies are summed beside the writing of the trajectory, which
  // keeps one thread busy with the disk; a failure of the sums stops the run
  // where the table comes, as if they were summed there.
  EnergyTable table;
  std::exception_ptr energy_failure;
  std::string trajectory_extension;
  threads::run_beside(
      [&] {
        try {
          energy_table(energy, common_count, step_count, intermediates, table);
        } catch (...) {
          energy_failure = std::current_exception();
        }
      },
      [&] {
        trajectory_extension =
            trajectorywriting(p.first_id, p.second_id, a, common_nodes, intermediates, p.first_model);
      });
  transpymol(p.first_id, p.second_id, step_count, trajectory_extension);
  if (energy_failure) std::rethrow_exception(energy_failure);
  // The transition state, bisected on the pieces the steps were cut from.
  TransitionState ts;
  {
    PathPieces path;
    path_pieces(p.iteration_count, p.rmsd_interval, nodes_a, nodes_b, deform_a, deform_b,
                rmsd_table, path);
    find_transition_state(energy, common_count, step_count, intermediates, table, path, ts);
  }
  const TransitionMark mark{static_cast<double>(ts.step) + static_cast<double>(ts.way), ts.energy};
  std::vector<float> step_energies;
  write_energy_evaluation(p.first_id, p.second_id, p.iteration_count, table, step_energies,
                          ts.found ? &mark : nullptr);
  write_top_energy_structure(p.first_id, p.second_id, a, common_nodes, intermediates, step_energies);
  write_transition_state(p.first_id, p.second_id, p.iteration_count, a, common_nodes,
                         intermediates, step_energies, ts);

  // The normal end.
  rec::stop();
} catch (const pdb::Error& e) {
  rec::stop_error(e.message());
}

}  // namespace tp
