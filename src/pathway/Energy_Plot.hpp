// The energy table as a picture: an SVG line plot of the energy of every
// pathway step in the networks of the first and the last step (Eng1, Eng2)
// and of the two-state profile (Energy), with the top-energy step marked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pathway/Energy_evaluation.hpp"

namespace tp {

// The transition state on the plot: its place on the step axis (step s plus
// the share of the way to step s + 1) and its energy.
struct TransitionMark {
  double position = 0.0;
  float energy = 0.0f;
};

// The SVG document of the plot; `pair` names the pathway in the title
// ("[A-B]"), `top` is the marked step (1-based, as the top-energy structure
// takes it); `transition`, when given, is marked too.
std::string energy_svg(const EnergyTable& table, int32_t top, std::string_view pair,
                       const TransitionMark* transition = nullptr);

// Writes "[id1-id2]_Energy Evaluation[NN].svg" beside the energy table.
void energy_plot(const std::string& first_id, const std::string& second_id,
                 int32_t iteration_count, const EnergyTable& table,
                 const TransitionMark* transition = nullptr);

}  // namespace tp
