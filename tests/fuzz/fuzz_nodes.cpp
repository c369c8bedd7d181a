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
  fz::run([] {
    anm::BatchParameters p;
    p.cutoff = 15.0f;
    p.force_constant = 1.0f;
    anm::structure_pipeline(names::Identifier("fuzz"), anm::node_file_route(), p);
  });
  return 0;
}
