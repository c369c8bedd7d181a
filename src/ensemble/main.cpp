#include <csignal>

#include "common/records.hpp"
#include "ensemble/Ensemble_Modes.hpp"
#include "ensemble/Program_Usage.hpp"

int main(int argc, char** argv) {
  // A write past the file-size limit fails as on a full disk (reported,
  // temporaries removed, exit status 1) instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);
  if (const int status = cli::handle_arguments(ens::usage(), argc, argv); status >= 0) return status;
  try {
    ens::ensemble_modes();
  } catch (const rec::Stop& stop) {
    return rec::finish(stop);
  }
  return rec::finish();
}
