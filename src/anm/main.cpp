#include <csignal>

#include "anm/ANM_Hessian_Generator.hpp"
#include "anm/Program_Usage.hpp"
#include "common/records.hpp"

int main(int argc, char** argv) {
  // A write past the file-size limit fails as on a full disk (reported,
  // temporaries removed, exit status 1) instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);
  if (const int status = cli::handle_arguments(anm::usage(), argc, argv); status >= 0) return status;
  try {
    anm::anm_hessian_generator();
  } catch (const rec::Stop& stop) {
    return rec::finish(stop);
  }
  return rec::finish();
}
