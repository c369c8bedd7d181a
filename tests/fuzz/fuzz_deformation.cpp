// deformation_vectors' "Deformation_Vectors.inp": an arbitrary file read and
// checked against the ends of the bundled pathway example, then one adaptive
// step of a small network with its settings.
#include <cstdint>
#include <vector>

#include "deformation/Deformation_Vectors.hpp"
#include "fuzz_support.hpp"
#include "modes/ANM_Modes.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fz::write_file(dv::kParameterFile, fz::text(data, size));
  fz::run([] {
    dv::Settings s;
    dv::read_settings(s);
    tp::RunParameters p;
    p.first_id = "ub71";
    p.second_id = "u87f";
    dv::run_ends(p, s);
    // Five nodes (all x, then all y, then all z) and where they go.
    const tp::CoordSet moving{0.0f, 3.8f, 0.0f, 0.0f, 2.9f, 0.0f, 0.0f, 3.8f,
                              0.0f, 3.1f, 0.0f, 0.0f, 0.0f, 3.8f, 2.2f};
    const tp::CoordSet target{0.4f, 3.6f, -0.3f, 0.2f, 3.5f, 0.1f, 0.3f, 4.1f,
                              -0.2f, 2.4f, -0.1f, 0.2f, 0.5f, 3.2f, 2.9f};
    std::vector<double> step;
    dv::StepReport report;
    dv::adaptive_step(s.step, modes::anm_modes, 5, moving, target, step, report);
  });
  return 0;
}
