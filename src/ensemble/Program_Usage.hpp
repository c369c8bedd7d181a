// What ensemble_modes prints for --help and --version.
#pragma once

#include "common/Usage.hpp"

namespace ens {
const cli::Usage& usage();
}
