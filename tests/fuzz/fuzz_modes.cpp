// The modes stage on two threads: an arbitrary "fuzz.xyz" through
// anm_hessian's node-file route with a "Normal_Modes.inp" beside it, so that
// the modes are found beside the writing of the Hessian and three mode
// movies are written on threads of their own; then the GNM stage at a cutoff
// of its own, with the cross-correlations of both.
#include "anm/Modes_Stage.hpp"
#include "anm/anm.hpp"
#include "common/Threads.hpp"
#include "fuzz_support.hpp"

namespace {

anm::BatchParameters g_parameters;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup();
  threads::set_thread_count(2);
  fz::write_file("Normal_Modes.inp", "Modes\n3\nMovies\n3\nAmplitude\n1.5\nFrames\n4\n");
  g_parameters.cutoff = 15.0f;
  g_parameters.force_constant = 1.0f;
  g_parameters.modes = modes::read_parameters();
  g_parameters.gnm = modes::GnmParameters{10.0f, 3};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // A file of more than a kilobyte is left out: the modes of its larger
  // network take this build a tenth of a second, and the threads and the
  // files they write are those of a small one.
  if (size > 1024) return 0;
  fz::write_file("fuzz.xyz", fz::text(data, size));
  fz::run([] {
    anm::structure_pipeline(names::Identifier("fuzz"), anm::node_file_route(), g_parameters);
  });
  return 0;
}
