// The parameter readers: the first byte chooses the file the rest becomes,
// "Transition_Pathway.inp", "Energy_Function.inp", "Network_illustration.inp"
// (then drawn for two nodes), "Color Palette.dat" or "Selection.inp" (then
// every entry applied to a structure of two models and two chains).
#include <vector>

#include "anm/anm.hpp"
#include "fuzz_support.hpp"
#include "network/Contacts.hpp"
#include "pathway/Energy_evaluation.hpp"
#include "pathway/Transition_Pathway.hpp"
#include "pdb/selection_list.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // An empty input has no byte to choose with, and size - 1 below would wrap round to a huge
  // length.
  if (size == 0) return 0;
  const std::string_view content = fz::text(data + 1, size - 1);
  // The working directory outlives the input, so a palette written for an earlier one would still
  // be there; removing it keeps each result dependent on its own bytes.
  std::remove("Color Palette.dat");
  // The remainder 3 has no case of its own and falls to the default: a first byte of 8 gives 3,
  // the palette, and 9 gives 4, the selection.
  switch (data[0] % 5) {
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
      // A fixed palette, written again for each such input because the removal above took the last
      // one away.
      fz::write_file("Color Palette.dat", "title\nwhite            1.00    1.00    1.00\nred              1.00    0.00    0.00\n");
      fz::run([] {
        // The nodes lie 3.8 apart, so their squared distance of 14.44 is well within 15 squared,
        // 225, and there is a contact to draw.
        const std::vector<double> x{0.0, 3.8}, y{0.0, 0.0}, z{0.0, 0.0};
        anm::Contacts contacts;
        network::find_contacts(network::NodeView(x, y, z), network::cutoff_squared(15.0f),
                               contacts);
        anm::network_illustration(names::Identifier("fuzz"), anm::read_drawing(), x, y, z,
                                  contacts);
      });
      break;
    case 4:
      fz::write_file("Selection.inp", content);
      fz::run([] {
        // Built once, on the first selection input, and shared by the later ones.
        static const std::string structure = [] {
          std::string s;
          for (const char* model : {"MODEL        1\n", "MODEL        2\n"}) {
            s += model;
            s += "ATOM      1  CA  ALA A  -2       0.000   0.000   0.000  1.00 10.00\n"
                 "ATOM      2  CA  GLY A   7       3.800   0.000   0.000  1.00 10.00\n"
                 "ATOM      3  P     G 9   1       7.600   0.000   0.000  1.00 10.00\n"
                 "ENDMDL\n";
          }
          return s;
        }();
        const pdb::SelectionList list = pdb::read_selection_list();
        const pdb::NodeList nodes{"PDB Nodes Atoms.inp", {{' ', 'C', 'A', ' '}, {' ', 'P', ' ', ' '}}};
        for (const pdb::SelectionEntry& e : list.entries) {
          // The options hold a pointer into `list`, which must therefore outlive the loads of this
          // loop.
          pdb::LoadOptions options{1, pdb::HydrogenSlot::own, pdb::SequenceFile::none,
                                   pdb::Headers::skip, nullptr, &e.selection};
          const pdb::Source source = pdb::Source::memory(names::Identifier("fuzz"), structure);
          pdb::Structure s;
          // Caught inside the loop, so that an entry the structure cannot satisfy does not keep
          // the later entries from being tried.
          try {
            pdb::read_structure(source, options, s);
            pdb::choose_nodes(source, nodes, options, s);
          } catch (const pdb::Error&) {
          }
          (void)pdb::selection_text(e.selection);
        }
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
