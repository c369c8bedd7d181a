// The pipeline every structure of a batch runs through, whatever its route:
// the nodes of the route's source, the Hessian file and the network
// statistics, the network drawing, the modes stage.
#include <functional>

#include "anm/anm.hpp"
#include "common/Progress.hpp"

namespace anm {

Outcome structure_pipeline(const names::Identifier& id, const Route& route,
                           const BatchParameters& p) {
  rec::OutFile log(id.file(route.log_suffix));
  Nodes nodes;
  const progress::Clock reading;
  if (!route.nodes(id, log, p.modes.has_value() || p.gnm.has_value(), nodes)) return Outcome::failed;
  progress::report(reading.seconds(), {"reading [", id.padded(), "]: ",
                                       rec::int_text(static_cast<int64_t>(nodes.x.size())), " nodes"});
  const std::vector<double>&x = nodes.x, &y = nodes.y, &z = nodes.z, &w = nodes.w;
  const std::vector<modes::NodeLabel>* labels = nodes.stage_labels();

  // With the modes asked for, the stage is prepared once the contacts are
  // known (`c` is `contacts`) and, where that pays, solved while the Hessian
  // is written: the contacts and the nodes stay as they are until the
  // writing returns.
  Contacts contacts;
  modes::Solution solution;
  BesideWriting beside;
  if (p.modes)
    beside = [&](const Contacts& c) -> std::function<void()> {
      const auto entries = static_cast<int64_t>(c.index.size());
      solution = modes::prepare_stage(*p.modes, x, y, z, entries, labels);
      if (!modes::solves_beside(solution, entries)) return {};
      return [&] {
        modes::solve_stage(solution, x, y, z, w, contacts.start, contacts.index, p.force_constant);
      };
    };
  // A structure without node sites is reported there.
  if (!hessian_assembly(id.padded(), x, y, z, w, p.cutoff, p.force_constant, log, route.rij_sum,
                        contacts, beside,
                        p.modes && !p.modes->hessian_file ? HessianText::skipped
                                                          : HessianText::written))
    return Outcome::failed;

  if (route.draws && p.drawing) network_illustration(id, *p.drawing, x, y, z, contacts);
  const bool modes_written =
      p.modes && modes::modes_stage(id, *p.modes, x, y, z, w, contacts.start, contacts.index,
                                    p.force_constant, labels, std::move(solution));
  bool gnm_written = true;
  if (p.gnm) {
    // The GNM network has a cutoff of its own: the contacts are searched
    // again unless it is the Hessian's.
    const double cutoff2 = network::cutoff_squared(p.gnm->cutoff);
    Contacts own;
    if (cutoff2 != network::cutoff_squared(p.cutoff))
      network::find_contacts(network::NodeView(x, y, z), cutoff2, own);
    const Contacts& c = cutoff2 != network::cutoff_squared(p.cutoff) ? own : contacts;
    gnm_written = modes::gnm_stage(id, *p.gnm, x, y, z, w, c.start, c.index, labels, !modes_written);
  }
  return (p.modes && !modes_written) || !gnm_written ? Outcome::incomplete : Outcome::complete;
}

}  // namespace anm
