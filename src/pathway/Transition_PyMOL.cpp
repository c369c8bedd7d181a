/*
 * Builds the movie script as text, one PyMOL command per record, from the two identifiers, the
 * step count and the trajectory's extension. The trajectory's extension has to be known first,
 * because the script loads that file by its full name.
 */
#include "pathway/Transition_PyMOL.hpp"

#include <utility>

#include "common/Pair_Names.hpp"
#include "common/records.hpp"
#include "pdb/pdb.hpp"

namespace tp {

void transpymol(const std::string& first_id, const std::string& second_id, int32_t step_count,
                std::string_view extension) {
  const std::string id1(rec::trim(first_id)), id2(rec::trim(second_id));
  const std::string pair = rec::join({id1, "-", id2});
  const std::string trajectory = names::pair_file(first_id, second_id, "_Transition Trajectory");
  const std::string q = "\"";

  rec::OutFile out(trajectory + ".pml");
  out.write("(3A)", {rec::join({"load ", trajectory, extension}), " , ", pair});
  // Each end as the file it was read from.
  for (const auto& [id, object] : {std::pair{&first_id, &id1}, std::pair{&second_id, &id2}})
    out.write("(3A)", {rec::join({"load ", pdb::Source::file(names::Identifier(*id)).name()}), " , ",
                       *object});
  out.write("(A)", {"preset.pretty(\"all\")"});
  // The colours follow preset.pretty because that preset colours the objects itself and would
  // override them. The names are quoted since these lines are Python calls.
  out.write("(A)", {rec::join({"cmd.color(6,", q, pair, q, ")"})});
  out.write("(A)", {rec::join({"cmd.color(4,", q, id1, q, ")"})});
  out.write("(A)", {rec::join({"cmd.color(3,", q, id2, q, ")"})});
  // Only the second structure stays visible behind the moving trajectory.
  out.write("(A)", {rec::join({"cmd.disable(", q, id1, q, ")"})});
  out.write("(A)", {rec::join({"cmd.enable(", q, id2, q, ")"})});
  // The movie: states 1 to M, then back to 1.
  out.write("(A,3I)", {"mset ", int32_t{1}, -step_count, int32_t{-1}});
  out.write("(A)", {"cmd.mplay()"});
  out.close();
}

}  // namespace tp
