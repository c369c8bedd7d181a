// Helpers of the deformation_vectors tests: full-length conformers of the
// NMR entry 2K39 and the parameter files of a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/records.hpp"
#include "pathway/Common_Residue.hpp"
#include "support/test_support.hpp"

namespace dvt {

// MODEL block `model` of the 2K39 CA ensemble as a structure file: the
// header records ahead of the first MODEL record, the ATOM records of that
// block without its MODEL and ENDMDL records, then END.
inline std::string conformer(int model) {
  const std::string all = ts::read_file(ts::data("pdb2k39_ca.pdb"));
  std::string header, body;
  int current = 0;
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    const std::string_view l(all.data() + pos, end - pos);
    pos = end + 1;
    if (l.substr(0, 5) == "MODEL") {
      current = std::stoi(std::string(l.substr(5)));
      continue;
    }
    if (current == 0)
      header.append(l).push_back('\n');
    else if (current == model && l.substr(0, 4) == "ATOM")
      body.append(l).push_back('\n');
  }
  return header + body + "END\n";
}

// `text` without the ATOM records of residue `number`.
inline std::string without_residue(const std::string& text, int32_t number) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string l = text.substr(pos, end - pos);
    pos = end + 1;
    int32_t r = 0;
    if (l.rfind("ATOM", 0) == 0 && rec::to_int(rec::columns(l, 23, 4), r) && r == number) continue;
    out += l + "\n";
  }
  return out;
}

inline std::string pathway_parameters(std::string_view first, std::string_view second,
                                      std::string_view iterations, std::string_view interval) {
  return rec::join({"# Transition pathway\n# First structure:\n", first, "\n# ----\n# Second:\n",
                    second, "\n# ----\n# Iterations:\n", iterations, "\n# ----\n# Interval:\n",
                    interval, "\n# ----\n# First MODEL number:\n1\n"});
}

struct DvValues {
  std::string cutoff = "15.0", gamma = "1.0", modes = "20", fraction = "0.5", max_step = "1.0",
              superpose = "1", source = "ubqB";
  std::string smallest_gain;  // the optional line, left out when empty
};
inline std::string settings(const DvValues& v) {
  return rec::join({"# Deformation vectors\n# Cutoff:\n", v.cutoff, "\n# ----\n# Force constant:\n",
                    v.gamma, "\n# ----\n# Modes considered:\n", v.modes,
                    "\n# ----\n# Step fraction:\n", v.fraction, "\n# ----\n# Largest step RMSD:\n",
                    v.max_step, "\n# ----\n# Superpose (1 yes, 0 no):\n", v.superpose,
                    "\n# ----\n# Second structure as given:\n", v.source, "\n",
                    v.smallest_gain.empty() ? "" : "# ----\n# Smallest gain of an iteration:\n",
                    v.smallest_gain, v.smallest_gain.empty() ? "" : "\n"});
}

inline const char* const kCaList = " CA \n====\n";
inline const char* const kEnergy =
    "# Energy\n# gamma:\n1.0\n# ----\n# cutoff:\n13.0\n# ----\n# epsilon:\n0.5\n# ----\n"
    "# Delta:\n0.0\n";

// Coordinates of the CA atoms of a structure file's text, as a coordinate set.
inline tp::CoordSet ca_coordinates(const std::string& text) {
  std::vector<float> x, y, z;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view l(text.data() + pos, end - pos);
    pos = end + 1;
    if (l.substr(0, 4) != "ATOM" || rec::columns(l, 13, 4) != " CA ") continue;
    float v[3];
    for (int c = 0; c < 3; ++c) rec::to_real(rec::columns(l, 31 + 8 * c, 8), 3, v[c]);
    x.push_back(v[0]);
    y.push_back(v[1]);
    z.push_back(v[2]);
  }
  tp::CoordSet s(x);
  s.insert(s.end(), y.begin(), y.end());
  s.insert(s.end(), z.begin(), z.end());
  return s;
}

}  // namespace dvt
