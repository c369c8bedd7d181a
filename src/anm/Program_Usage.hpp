// What anm_hessian tells a user about itself: --help and the list of the
// files it needs.
#pragma once

#include "common/Usage.hpp"

namespace anm {
const cli::Usage& usage();
}
