// What pathway tells a user about itself: --help, its option and the list
// of the files it needs.
#pragma once

#include "common/Usage.hpp"

namespace tp {
const cli::Usage& usage();
// The option that answers the confirmation Y.
inline constexpr std::string_view kYesOption = "--yes";
}
