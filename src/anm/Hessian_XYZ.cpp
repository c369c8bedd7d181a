// The node-file route: the nodes of pdb_id.xyz, read free-form (the node
// count, then x y z of every node), with the log pdb_id_Hessian XYZ.log.
#include <cstdint>
#include <string>
#include <vector>

#include "anm/anm.hpp"

namespace anm {

namespace {

bool xyz_nodes(const names::Identifier& id, rec::OutFile& log, bool, Nodes& nodes) {
  const rec::Echo echo(&log);
  const std::string file = id.file(".xyz");
  rec::InFile in(file);

  int32_t n = 0;
  in.list({n});
  if (n <= 0) {
    echo.write("(2A)", {"Error! The first line in file [",
                        rec::join({file, "] is not the total node number!"})});
    echo.list({"   "});
    return false;
  }
  echo.write("(3A,I)", {"The total node number read from [", rec::join({file, "]"}),
                        " file is : ", n});
  echo.list({"   "});

  // The arrays grow with the nodes actually read, so a count far beyond the
  // file's contents costs no memory.
  std::vector<double>& x = nodes.x;
  std::vector<double>& y = nodes.y;
  std::vector<double>& z = nodes.z;
  int32_t count = 0;
  for (int32_t i = 1; i <= n; ++i) {
    double xi = 0.0, yi = 0.0, zi = 0.0;
    const rec::Status s = in.try_list({xi, yi, zi});
    if (s == rec::Status::end) break;
    // A value that is not a number ends the route without a further line.
    if (s == rec::Status::bad) return false;
    x.push_back(xi);
    y.push_back(yi);
    z.push_back(zi);
    ++count;
  }

  if (count != n) {
    echo.write("(2A)", {"Error! The actual nodes number in file [",
                        rec::join({file, "] is not right!"})});
    echo.write("(A,I)", {"-- Supposed to read in nodes : ", n});
    echo.write("(A,I)", {"-- Actually to read in nodes : ", count});
    echo.list({"   "});
    return false;
  }

  echo.write("(2A)", {"Successfully read in the coordinates data from [",
                      rec::join({file, "] file."})});
  log.list({"   "});
  in.close();
  nodes.w.assign(static_cast<std::size_t>(n), 1.0);
  return true;
}

}  // namespace

Route node_file_route() { return Route{"_Hessian XYZ.log", RijSum::omitted, false, xyz_nodes}; }

}  // namespace anm
