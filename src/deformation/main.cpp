/*
 * Runs the driver with the anm_modes solver and turns the rec::Stop that ends a run into the exit
 * status.
 */
#include "common/records.hpp"
#include "deformation/Deformation_Vectors.hpp"
#include "deformation/Program_Usage.hpp"
#include "modes/ANM_Modes.hpp"

int main(int argc, char** argv) {
  // A negative status means the run goes on.
  if (const int status = rec::handle_arguments(dv::usage(), argc, argv); status >= 0) return status;
  try {
    dv::deformation_vectors(&modes::anm_modes);
  } catch (const rec::Stop& stop) {
    return rec::finish(stop);
  }
  return rec::finish();
}
