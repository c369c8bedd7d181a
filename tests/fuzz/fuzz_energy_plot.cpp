// The energy table and its plot: an arbitrary "fuzz.dat" laid out as the
// energy table pathway writes (a heading, then step, rate, diversity,
// Energy, Eng1 and Eng2 of a step on each record, free-form) gives the table
// (a step that no record gives holds zeros), which is written and plotted as
// pathway writes and plots its own, with a transition state marked between
// two of its steps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "pathway/Energy_Plot.hpp"
#include "pathway/Energy_evaluation.hpp"

namespace {

// More steps than the plot draws one by one.
constexpr int32_t kMaxSteps = 3000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fz::write_file("fuzz.dat", fz::text(data, size));
  fz::run([] {
    rec::InFile in("fuzz.dat");
    std::string_view heading;
    if (!in.next(heading)) return;
    tp::EnergyTable t;
    for (;;) {
      int32_t step = 0;
      float rate = 0, diversity = 0, energy = 0, eng1 = 0, eng2 = 0;
      if (in.try_list({step, rate, diversity, energy, eng1, eng2}) != rec::Status::ok) break;
      if (step < 1 || step > kMaxSteps) return;
      const auto k = static_cast<std::size_t>(step);
      if (k > t.energy.size())
        for (std::vector<float>* column : {&t.rate, &t.diversity, &t.energy, &t.eng1, &t.eng2})
          column->resize(k, 0.0f);
      t.rate[k - 1] = rate;
      t.diversity[k - 1] = diversity;
      t.energy[k - 1] = energy;
      t.eng1[k - 1] = eng1;
      t.eng2[k - 1] = eng2;
    }
    in.close();
    // A transition state between two of the steps (where the first row's
    // diversity puts it), of the first row's rate as its energy.
    tp::TransitionMark mark;
    const bool marked = t.energy.size() >= 2;
    if (marked) {
      const double span = static_cast<double>(t.energy.size() - 1);
      const double at = std::fabs(static_cast<double>(t.diversity[0]));
      mark.position = 1.0 + (std::isfinite(at) ? std::fmod(at, span) : 0.0);
      mark.energy = t.rate[0];
    }
    std::vector<float> step_energies;
    tp::energyevaluating("ub71", "u87f", 5, t, step_energies, marked ? &mark : nullptr);
  });
  return 0;
}
