// The node-file route of anm_hessian: an arbitrary "fuzz.xyz" becomes a
// Hessian file (or a message).
#include "anm/anm.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fz::write_file("fuzz.xyz", fz::text(data, size));
  fz::run([] { anm::hessian_xyz("fuzz", 15.0f, 1.0f); });
  return 0;
}
