// The network parameters "runANM.inp": free-form, the cutoff distance (first
// value of the file), then the force constant on a later record.  Every
// program that builds an elastic network of a structure reads them here.
#pragma once

#include "common/Usage.hpp"

namespace network {

inline constexpr const char* kParameterFile = "runANM.inp";

struct Parameters {
  float cutoff = 0.0f, force_constant = 0.0f;
};

// Reads "runANM.inp"; when it is missing, the files `program` needs are
// listed first (cli::note_if_missing), then the fatal read failure.
Parameters read_parameters(const cli::Usage& program);

}  // namespace network
