// The node-file route: the nodes of pdb_id.xyz, read free-form (the node
// count, then x y z of every node), with the log pdb_id_Hessian XYZ.log.
#include <cstdint>
#include <string>
#include <vector>

#include "anm/anm.hpp"
#include "anm/Modes_Stage.hpp"

namespace anm {

Outcome hessian_xyz(std::string_view pdb_id, float cutoff, float force_constant) {
  const std::string id = rec::pad(pdb_id, 4);
  rec::OutFile log(rec::join({id, "_Hessian XYZ.log"}));
  const rec::Echo echo(&log);
  rec::InFile in(rec::join({id, ".xyz"}));

  int32_t n = 0;
  in.list({n});
  if (n <= 0) {
    echo.write("(2A)", {"Error! The first line in file [",
                        rec::join({id, ".xyz] is not the total node number!"})});
    echo.list({"   "});
    return Outcome::failed;
  }
  echo.write("(3A,I)",
             {"The total node number read from [", rec::join({id, ".xyz]"}), " file is : ", n});
  echo.list({"   "});

  // The arrays grow with the nodes actually read, so a count far beyond the
  // file's contents costs no memory.
  std::vector<double> x, y, z;
  int32_t count = 0;
  for (int32_t i = 1; i <= n; ++i) {
    double xi = 0.0, yi = 0.0, zi = 0.0;
    const rec::Status s = in.try_list({xi, yi, zi});
    if (s == rec::Status::end) break;
    // A value that is not a number ends the route without a further line.
    if (s == rec::Status::bad) return Outcome::failed;
    x.push_back(xi);
    y.push_back(yi);
    z.push_back(zi);
    ++count;
  }

  if (count != n) {
    echo.write("(2A)", {"Error! The actual nodes number in file [",
                        rec::join({id, ".xyz] is not right!"})});
    echo.write("(A,I)", {"-- Supposed to read in nodes : ", n});
    echo.write("(A,I)", {"-- Actually to read in nodes : ", count});
    echo.list({"   "});
    return Outcome::failed;
  }

  echo.write("(2A)", {"Successfully read in the coordinates data from [",
                      rec::join({id, ".xyz] file."})});
  log.list({"   "});
  in.close();

  const std::vector<double> w(static_cast<std::size_t>(n), 1.0);
  const bool modes_wanted = modes::stage_requested();
  Contacts contacts;
  modes::Solution solution;
  if (!hessian_assembly(id, x, y, z, w, cutoff, force_constant, log, RijSum::omitted, contacts,
                        modes_beside(modes_wanted, solution, x, y, z, w, force_constant,
                                     nullptr)))
    return Outcome::failed;
  if (modes_wanted && !modes::modes_stage(id, x, y, z, w, contacts.start, contacts.index, force_constant, nullptr,
                       std::move(solution)))
    return Outcome::incomplete;
  return Outcome::complete;
}

}  // namespace anm
