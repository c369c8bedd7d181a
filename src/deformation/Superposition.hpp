// Least-squares superposition of one structure on another by their common
// nodes (Kabsch), and the superposed copy of a structure file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pathway/Common_Residue.hpp"
#include "pdb/pdb.hpp"

namespace dv {

// The rigid motion x -> rotation * (x - moving_centre) + fixed_centre, in
// 8-byte reals; `rotation` is row-major and proper (determinant +1).
struct Fit {
  std::array<double, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<double, 3> moving_centre{}, fixed_centre{};
  bool reflection_avoided = false;  // the best orthogonal fit was a reflection
};

// The rotation and translation that bring the n nodes of `moving` closest to
// those of `fixed` (least squares, every node weighted alike).  When the best
// orthogonal fit would be a reflection, the proper rotation nearest to it is
// taken instead.
Fit kabsch(int32_t n, const tp::CoordSet& fixed, const tp::CoordSet& moving);
// The same for coordinate sets of 8-byte reals, in the same layout.
Fit kabsch(int32_t n, const std::vector<double>& fixed, const std::vector<double>& moving);

// One point moved by the fit.
std::array<double, 3> apply(const Fit& fit, double x, double y, double z);

// Writes `copy_file` as the structure file `source_file` with the
// coordinates of every ATOM and HETATM record moved by the fit; every other
// record, and every other column, is copied as it stands.  The copy appears
// only when complete.  A coordinate that does not fit its column stops the
// run with a message naming the record.
void write_superposed_copy(const std::string& source_file, const std::string& copy_file,
                           const Fit& fit);
// The same for an mmCIF source: `copy_file` is the mmCIF document of
// `source` written anew (by gemmi's document writer) with the Cartn_x, y
// and z of every atom site moved by the fit (F0.3, as the record library
// writes them); every other value stands as it did.
void write_superposed_cif(const pdb::Source& source, const std::string& copy_file,
                          const Fit& fit);

}  // namespace dv
