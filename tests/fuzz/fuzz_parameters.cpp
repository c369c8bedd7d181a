// The parameter readers: the first byte chooses the file the rest becomes,
// "Transition_Pathway.inp", "Energy_Function.inp", "Network_illustration.inp"
// (then drawn for two nodes) or "Color Palette.dat".
#include <vector>

#include "anm/anm.hpp"
#include "fuzz_support.hpp"
#include "network/Contacts.hpp"
#include "pathway/Energy_evaluation.hpp"
#include "pathway/Transition_Pathway.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view content = fz::text(data + 1, size - 1);
  std::remove("Color Palette.dat");
  switch (data[0] % 4) {
    case 0:
      fz::write_file("Transition_Pathway.inp", content);
      fz::run([] {
        tp::RunParameters p;
        tp::read_parameters(p);
      });
      break;
    case 1:
      fz::write_file("Energy_Function.inp", content);
      fz::run([] {
        tp::EnergyParameters p;
        tp::read_energy_function(p);
      });
      break;
    case 2:
      fz::write_file("Network_illustration.inp", content);
      fz::write_file("Color Palette.dat", "title\nwhite            1.00    1.00    1.00\nred              1.00    0.00    0.00\n");
      fz::run([] {
        const std::vector<double> x{0.0, 3.8}, y{0.0, 0.0}, z{0.0, 0.0};
        anm::Contacts contacts;
        network::find_contacts(network::NodeView(x, y, z), network::cutoff_squared(15.0f),
                               contacts);
        anm::network_illustration(names::Identifier("fuzz"), anm::read_drawing(), x, y, z,
                                  contacts);
      });
      break;
    default:
      fz::write_file("Color Palette.dat", content);
      fz::run([] {
        std::string name = "red";
        float r = 0, g = 0, b = 0;
        int32_t found = 0;
        anm::color_palette(name, r, g, b, found);
      });
      break;
  }
  return 0;
}
