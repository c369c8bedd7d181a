#include "common/Progress.hpp"

#include <cstdlib>
#include <string_view>

#include "common/records.hpp"

namespace progress {

void report(double seconds, std::initializer_list<std::string_view> pieces) {
  if (!(seconds > kLongStage)) return;
  // CG_PROGRESS=0 keeps the console free of timings, for a script (or a
  // test) that compares consoles.
  const char* setting = std::getenv("CG_PROGRESS");
  if (setting && std::string_view(setting) == "0") return;
  rec::OutFile::console().write("(3A,F0.1,A)", {"Progress: ", rec::join(pieces), ", ", seconds, " s"});
}

}  // namespace progress
