#include "modes/Mode_Parameters.hpp"

#include "common/Parameters.hpp"
#include "common/records.hpp"

namespace modes {

bool stage_requested() { return rec::exists(kParameterFile); }

StageParameters read_parameters() {
  // A label record before every value.
  StageParameters p;
  params::LabelledFile in(kParameterFile, 1);
  in.value(p.modes, "number of non-trivial modes", 1, 100000, "1 to 100000");
  in.value(p.movies, "number of mode movies", 0, p.modes,
           rec::join({"0 to the number of modes, ", rec::int_text(p.modes)}));
  in.value(p.amplitude, "movie amplitude (Angstrom)", 1e-6, 1e3, "a value above 0, at most 1000");
  in.value(p.frames, "number of movie frames", 2, 9999, "2 to 9999");
  // A file of eight records writes the Hessian file, as before the ninth
  // and tenth existed.
  int32_t hessian_file = 1;
  if (in.optional_value(hessian_file, "Hessian file switch", 0, 1,
                        "1 (write the Hessian file) or 0 (do not)"))
    p.hessian_file = hessian_file == 1;
  in.close();
  return p;
}

}  // namespace modes
