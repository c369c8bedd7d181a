#include <csignal>

#include "common/records.hpp"
#include "deformation/Deformation_Vectors.hpp"
#include "deformation/Program_Usage.hpp"
#include "modes/ANM_Modes.hpp"

int main(int argc, char** argv) {
  // A write past the file-size limit fails as on a full disk (reported,
  // temporaries removed, exit status 1) instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);
  if (const int status = cli::handle_arguments(dv::usage(), argc, argv); status >= 0) return status;
  try {
    dv::deformation_vectors(&modes::anm_modes);
  } catch (const rec::Stop& stop) {
    return rec::finish(stop);
  }
  return rec::finish();
}
