// The modes stage's "Normal_Modes.inp": an arbitrary file read, then, when it
// is accepted, the stage run with it on a small node file on two threads (so
// that the movies are written on threads of their own).
#include <cstdint>

#include "anm/Modes_Stage.hpp"
#include "anm/anm.hpp"
#include "common/Threads.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup();
  threads::set_thread_count(2);
  // Five nodes in contact: 6 zero and 9 non-trivial modes.
  fz::write_file("five.xyz",
                 "5\n0.0 0.0 0.0\n3.8 0.0 0.0\n0.0 3.8 0.0\n0.0 0.0 3.8\n2.9 3.1 2.2\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fz::write_file(modes::kParameterFile, fz::text(data, size));
  fz::run([] {
    const modes::StageParameters p = modes::read_parameters();
    // Many movie frames only take time: every frame is laid out as those of
    // a short movie are.
    if (int64_t{p.frames} * p.movies > 400) return;
    anm::BatchParameters batch;
    batch.cutoff = 15.0f;
    batch.force_constant = 1.0f;
    batch.modes = p;
    anm::structure_pipeline(names::Identifier("five"), anm::node_file_route(), batch);
  });
  return 0;
}
