/*
 * Takes the cutoff and then the force constant from one sequential reader, so the two reads cannot
 * be swapped.
 */
#include "network/Parameters.hpp"

#include "common/Parameters.hpp"

namespace network {

Parameters read_parameters(const cli::Usage& program) {
  cli::note_if_missing(program, kParameterFile);
  params::LabelledFile in(kParameterFile, 0);
  Parameters p;
  in.value(p.cutoff);
  in.value(p.force_constant);
  return p;
}

}  // namespace network
