// The node-file route: the nodes of pdb_id.xyz, read free-form (the node
// count, then x y z of every node), with the log pdb_id_Hessian XYZ.log.
#include <cstdint>
#include <string>
#include <vector>

#include "anm/anm.hpp"

namespace anm {

bool hessian_xyz(std::string_view pdb_id, float cutoff, float force_constant) {
  auto& console = rec::OutFile::console();
  const std::string id = rec::pad(pdb_id, 4);
  const std::string node_file = rec::join({id, ".xyz"});

  rec::OutFile log(rec::join({id, "_Hessian XYZ.log"}));
  rec::InFile in(node_file);

  int32_t n = 0;
  in.list({n});
  if (n <= 0) {
    const std::string tail = rec::join({id, ".xyz] is not the total node number!"});
    console.write("(2A)", {"Error! The first line in file [", tail});
    log.write("(2A)", {"Error! The first line in file [", tail});
    console.list({"   "});
    log.list({"   "});
    remove_hessian_file(id);
    return false;
  }
  const std::string bracketed = rec::join({id, ".xyz]"});
  console.write("(3A,I)", {"The total node number read from [", bracketed, " file is : ", n});
  log.write("(3A,I)", {"The total node number read from [", bracketed, " file is : ", n});
  console.list({"   "});
  log.list({"   "});

  // The arrays grow with the nodes actually read, so a count far beyond the
  // file's contents costs no memory.
  std::vector<double> x, y, z;
  int32_t count = 0;
  for (int32_t i = 1; i <= n; ++i) {
    double xi = 0.0, yi = 0.0, zi = 0.0;
    const rec::Status s = in.list({xi, yi, zi}, rec::tell_all);
    if (s == rec::Status::end) break;
    if (s == rec::Status::bad) {
      // A value that is not a number ends the route without a further line.
      remove_hessian_file(id);
      return false;
    }
    x.push_back(xi);
    y.push_back(yi);
    z.push_back(zi);
    ++count;
  }

  if (count != n) {
    const std::string tail = rec::join({id, ".xyz] is not right!"});
    for (rec::OutFile* f : {&console, &log}) {
      f->write("(2A)", {"Error! The actual nodes number in file [", tail});
      f->write("(A,I)", {"-- Supposed to read in nodes : ", n});
      f->write("(A,I)", {"-- Actually to read in nodes : ", count});
      f->list({"   "});
    }
    remove_hessian_file(id);
    return false;
  }

  const std::string done = rec::join({id, ".xyz] file."});
  console.write("(2A)", {"Successfully read in the coordinates data from [", done});
  log.write("(2A)", {"Successfully read in the coordinates data from [", done});
  log.list({"   "});
  in.close();

  const std::vector<double> w(static_cast<std::size_t>(n), 1.0);
  return hessian_assembly(id, n, x, y, z, w, cutoff, force_constant, log, false);
}

}  // namespace anm
