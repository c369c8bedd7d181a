// What deformation_vectors prints for --help and --version.
#pragma once

#include "common/Usage.hpp"

namespace dv {
const cli::Usage& usage();
}
