// What pathway tells a user about itself: --help and the list of the files
// it needs.
#pragma once

#include "common/Usage.hpp"

namespace tp {
const rec::Usage& usage();
}
