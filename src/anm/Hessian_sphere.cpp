// The spherical perturbation route: the structure centred on the mass centre
// of its nodes, every node weighted by its polar angle, the spring of a pair
// K * w(i) * w(j); the nodes are listed in pdb_id_Coordinates check.dat.
#include <cstdint>
#include <string>
#include <vector>

#include "anm/anm.hpp"
#include "common/Parameters.hpp"

namespace anm {

Perturbation read_perturbation() {
  // Two comment records before every value.
  Perturbation p;
  params::LabelledFile in(kPerturbationFile, 2);
  in.value(p.weight_mode);
  const int64_t mode_record = in.record();
  in.value(p.equator_weight);
  in.value(p.pole_weight);
  in.close();
  if (p.weight_mode < 0 || p.weight_mode > 2)
    rec::stop_error(rec::join({"Error! Unknown weight_mode ", int_text(p.weight_mode), " in [",
                               kPerturbationFile, "], record ", int_text(mode_record),
                               ": use 0 (none), 1 (tent) or 2 (parabola)"}));
  return p;
}

namespace {

bool spherical_nodes(const Perturbation& p, const pdb::Selection* selection,
                     const names::Identifier& id, rec::OutFile& log, bool labels, Nodes& nodes) {
  Structure s;
  if (!load_nodes(id.padded(), log, s, selection)) return false;
  const int32_t n = s.node_count();
  if (n <= 0) {
    report_no_nodes(id.padded(), log);
    return false;
  }

  positioning(id, s);

  std::vector<double>& x = nodes.x;
  std::vector<double>& y = nodes.y;
  std::vector<double>& z = nodes.z;
  node_coordinates(s, x, y, z);
  nodes.labelled = true;
  if (labels) nodes.labels = modes::node_labels(s);
  s = Structure{};  // the grids are no longer needed

  const auto size = static_cast<std::size_t>(n);
  std::vector<double> r(size), theta(size), phi(size);
  std::vector<double>& w = nodes.w;
  w.resize(size);
  for (int32_t k = 0; k < n; ++k) {
    xyz_to_spherical(x[k], y[k], z[k], r[k], theta[k], phi[k]);
    w[k] = poleweight(theta[k], p.weight_mode, p.equator_weight, p.pole_weight);
  }

  // Seven fields F10.5, each followed by 3 blanks; the blanks after the
  // last field are not written (88 columns):
  //   1-10 x  14-23 y  27-36 z  40-49 r  53-62 theta  66-75 phi  79-88 weight
  static const rec::Format kNode("(7(F10.5,3x))");
  rec::OutFile check(id.file("_Coordinates check.dat"));
  check.write("(A)", {"   x            y            z            r            theta         phi"
                      "         weight"});
  for (int32_t k = 0; k < n; ++k)
    check.write(kNode, {x[k], y[k], z[k], r[k], theta[k], phi[k], w[k]});
  check.close();
  return true;
}

}  // namespace

Route spherical_route(const Perturbation& p, const pdb::SelectionList& selections) {
  return Route{"_Hessian.log", RijSum::logged, false,
               [p, &selections](const names::Identifier& id, rec::OutFile& log, bool labels,
                                Nodes& nodes) {
                 return spherical_nodes(p, selections.find(id), id, log, labels, nodes);
               }};
}

}  // namespace anm
