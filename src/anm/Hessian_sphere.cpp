// The spherical perturbation route: the structure centred on the mass centre
// of its nodes, every node weighted by its polar angle, the spring of a pair
// K * w(i) * w(j); the nodes are listed in pdb_id_Coordinates check.dat.
//
// "spherical_pertubation.inp", nine lines: comment, comment, weight_mode,
// comment, comment, equator weight, comment, comment, pole weight.
#include <cstdint>
#include <string>
#include <vector>

#include "anm/anm.hpp"
#include "anm/Modes_Stage.hpp"

namespace anm {

namespace {

struct Perturbation {
  int32_t weight_mode = 0;
  double equator_weight = 0.0;
  double pole_weight = 0.0;
};

void read_perturbation(Perturbation& p) {
  static const char* const kFile = "spherical_pertubation.inp";
  rec::InFile in(kFile);
  std::string comment;
  auto comments = [&] {
    in.read("(A)", {rec::Target(comment, 120)});
    in.read("(A)", {rec::Target(comment, 120)});
  };
  comments();
  in.list({p.weight_mode});
  const int64_t mode_record = in.record_number();
  comments();
  in.list({p.equator_weight});
  comments();
  in.list({p.pole_weight});
  in.close();
  if (p.weight_mode < 0 || p.weight_mode > 2)
    rec::stop_error(rec::join({"Error! Unknown weight_mode ", int_text(p.weight_mode), " in [",
                               kFile, "], record ", int_text(mode_record),
                               ": use 0 (none), 1 (tent) or 2 (parabola)"}));
}

}  // namespace

Outcome hessian_sphere(std::string_view pdb_id, float cutoff, float force_constant) {
  const std::string id = rec::pad(pdb_id, 4);
  Perturbation p;
  read_perturbation(p);

  rec::OutFile log(rec::join({id, "_Hessian.log"}));
  Structure s;
  if (!load_nodes(id, log, s)) return Outcome::failed;
  const int32_t n = s.node_count();
  if (n <= 0) {
    report_no_nodes(id, log);
    return Outcome::failed;
  }

  positioning(id, s);

  std::vector<double> x, y, z;
  node_coordinates(s, x, y, z);
  const bool modes_wanted = modes::stage_requested();
  std::vector<modes::NodeLabel> labels;
  if (modes_wanted) labels = modes::node_labels(s);
  s = Structure{};  // the grids are no longer needed

  const auto size = static_cast<std::size_t>(n);
  std::vector<double> r(size), theta(size), phi(size), w(size);
  for (int32_t k = 0; k < n; ++k) {
    xyz_to_spherical(x[k], y[k], z[k], r[k], theta[k], phi[k]);
    w[k] = poleweight(theta[k], p.weight_mode, p.equator_weight, p.pole_weight);
  }

  {
    // Seven fields F10.5, each followed by 3 blanks; the blanks after the
    // last field are not written (88 columns):
    //   1-10 x  14-23 y  27-36 z  40-49 r  53-62 theta  66-75 phi  79-88 weight
    static const rec::Format kNode("(7(F10.5,3x))");
    rec::OutFile check(rec::join({id, "_Coordinates check.dat"}));
    check.write("(A)", {"   x            y            z            r            theta         phi"
                        "         weight"});
    for (int32_t k = 0; k < n; ++k)
      check.write(kNode, {x[k], y[k], z[k], r[k], theta[k], phi[k], w[k]});
    check.close();
  }

  Contacts contacts;
  modes::Solution solution;
  if (!hessian_assembly(id, x, y, z, w, cutoff, force_constant, log, RijSum::logged, contacts,
                        modes_beside(modes_wanted, solution, x, y, z, w, force_constant,
                                     &labels)))
    return Outcome::failed;
  if (modes_wanted && !modes::modes_stage(id, x, y, z, w, contacts.start, contacts.index, force_constant, &labels,
                       std::move(solution)))
    return Outcome::incomplete;
  return Outcome::complete;
}

}  // namespace anm
