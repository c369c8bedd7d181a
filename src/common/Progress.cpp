#include "common/Progress.hpp"

#include "common/records.hpp"

namespace progress {

void report(double seconds, std::initializer_list<std::string_view> pieces) {
  if (!(seconds > kLongStage)) return;
  rec::OutFile::console().write("(3A,F0.1,A)", {"Progress: ", rec::join(pieces), ", ", seconds, " s"});
}

}  // namespace progress
