/*
 * Finds the rigid motion that lays one node set on another and rewrites a structure file with that
 * motion applied. Both kabsch overloads run one template, which centres the two sets and takes the
 * rotation from the singular value decomposition of their covariance. The resulting Fit goes to
 * one of two writers, for column records or for mmCIF, and both move their points through apply. A
 * coordinate that cannot be read as a number stops the run in either writer.
 */
#include "deformation/Superposition.hpp"

#include <vector>

#include <Eigen/Dense>

#include "common/records.hpp"
#include "pdb/PDB_File_Writing.hpp"
#include "pdb/cif_parser.hpp"
#include "pdb/cif_writer.hpp"

namespace dv {

namespace {

// The fit of coordinate sets of 4- or 8-byte reals; every sum in 8 bytes.
template <class Real>
Fit kabsch_of(int32_t n, const std::vector<Real>& fixed, const std::vector<Real>& moving) {
  // A default Fit is the identity rotation with both centres at zero, so an empty set gives a
  // motion that leaves points where they are.
  Fit fit;
  const std::size_t nn = static_cast<std::size_t>(n);
  if (n <= 0) return fit;
  for (int c = 0; c < 3; ++c) {
    double sf = 0.0, sm = 0.0;
    // A set holds all x, then all y, then all z: with 100 nodes, y of node index 4 stands at 1 *
    // 100 + 4 = 104.
    for (std::size_t j = 0; j < nn; ++j) {
      sf += fixed[c * nn + j];
      sm += moving[c * nn + j];
    }
    fit.fixed_centre[c] = sf / static_cast<double>(n);
    fit.moving_centre[c] = sm / static_cast<double>(n);
  }
  // Covariance of the centred sets: h(a, b) = sum over nodes of m_a * f_b.
  Eigen::Matrix3d h = Eigen::Matrix3d::Zero();
  for (std::size_t j = 0; j < nn; ++j)
    for (int a = 0; a < 3; ++a) {
      const double m = moving[a * nn + j] - fit.moving_centre[a];
      for (int b = 0; b < 3; ++b) h(a, b) += m * (fixed[b * nn + j] - fit.fixed_centre[b]);
    }
  // With h = U S V^T and no mirror image, the best rotation is V U^T.
  const Eigen::JacobiSVD<Eigen::Matrix3d> svd(h, Eigen::ComputeFullU | Eigen::ComputeFullV);
  const Eigen::Matrix3d& u = svd.matrixU();
  const Eigen::Matrix3d& v = svd.matrixV();
  Eigen::Matrix3d flip = Eigen::Matrix3d::Identity();
  // This determinant is +1 or -1 up to rounding; a negative one means a mirror image. Eigen sorts
  // the singular values in decreasing order, so turning the third direction round costs the fit
  // least.
  if ((v * u.transpose()).determinant() < 0.0) {
    flip(2, 2) = -1.0;  // the smallest singular value's direction
    fit.reflection_avoided = true;
  }
  const Eigen::Matrix3d r = v * flip * u.transpose();
  // Copied by element because Eigen stores matrices by column while Fit is by row: r(1, 2) goes to
  // index 5.
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) fit.rotation[static_cast<std::size_t>(3 * a + b)] = r(a, b);
  return fit;
}

}  // namespace

Fit kabsch(int32_t n, const tp::CoordSet& fixed, const tp::CoordSet& moving) {
  return kabsch_of(n, fixed, moving);
}

Fit kabsch(int32_t n, const std::vector<double>& fixed, const std::vector<double>& moving) {
  return kabsch_of(n, fixed, moving);
}

std::array<double, 3> apply(const Fit& fit, double x, double y, double z) {
  const double d[3] = {x - fit.moving_centre[0], y - fit.moving_centre[1],
                       z - fit.moving_centre[2]};
  std::array<double, 3> out{};
  for (int a = 0; a < 3; ++a) {
    const double* row = fit.rotation.data() + 3 * a;
    out[static_cast<std::size_t>(a)] =
        (row[0] * d[0] + row[1] * d[1]) + row[2] * d[2] + fit.fixed_centre[a];
  }
  return out;
}

void write_superposed_copy(const std::string& source_file, const std::string& copy_file,
                           const Fit& fit) {
  // The coordinates of an ATOM or HETATM record (columns 31-54, F8.3 each)
  // are replaced; the rest of the record is copied as it stands.
  namespace col = pdb::atom_columns;
  rec::InFile in(source_file);
  rec::OutFile out(copy_file);  // under a temporary name until it is closed
  std::string line;
  std::string_view record;
  while (in.next(record)) {
    if (!pdb::is_atom_record(record)) {
      out.record(record);
      continue;
    }
    double v[3];
    for (int c = 0; c < 3; ++c) {
      const pdb::Columns at = (c == 0 ? col::x : c == 1 ? col::y : col::z);
      if (!rec::to_real(rec::columns(record, at.first, at.width), col::kCoordinateDecimals, v[c]))
        in.fail("reading the coordinates of an atom record",
                rec::join({"columns ", rec::int_text(static_cast<int64_t>(at.first)), "-",
                           rec::int_text(static_cast<int64_t>(at.first + at.width - 1)),
                           " do not hold a number"}));
    }
    const std::array<double, 3> p = apply(fit, v[0], v[1], v[2]);
    // The buffer is reused for each atom, and the call below appends to it, so it must be emptied
    // first.
    line.clear();
    if (!pdb::append_with_coordinates(line, record, p[0], p[1], p[2]))
      in.fail("writing the superposed coordinates",
              rec::join({"a moved coordinate does not fit the 8 columns of [", copy_file, "]: ",
                         rec::columns(line, col::x.first, 3 * col::x.width)}));
    out.append_records(line);
  }
  in.close();
  out.close();
}

void write_superposed_cif(const pdb::Source& source, const std::string& copy_file,
                          const Fit& fit) {
  const pdb::StructureText text(source);
  const std::vector<std::string> tags = {"Cartn_x", "Cartn_y", "Cartn_z"};
  const std::string whole(text.text());
  auto failed = [&](std::string_view why) {
    rec::OutFile::error().record(rec::join(
        {"Fatal: ", source.name(), ": writing the superposed coordinates: ", why}));
    rec::stop_error();
  };
  pdb::cif_parser::Loop loop;
  if (pdb::cif_parser::read_loop(whole, source.name(), "_atom_site.", tags, loop) !=
      pdb::cif_parser::Found::loop)
    failed("no _atom_site loop with coordinates");
  // Three values for each row, in the order of tags: row index 2 fills places 6 to 8.
  std::vector<std::string> values(loop.rows * 3);
  char field[64 + rec::kFieldSlack];
  for (std::size_t r = 0; r < loop.rows; ++r) {
    double v[3];
    for (std::size_t c = 0; c < 3; ++c)
      if (!loop.has(r, c) || !rec::to_real(loop.value(r, c), 0, v[c]))
        failed(rec::join({"row ", rec::int_text(static_cast<int64_t>(r) + 1), ": \"",
                          loop.value(r, c), "\" in _atom_site.", tags[c], " is not a number"}));
    const std::array<double, 3> p = apply(fit, v[0], v[1], v[2]);
    for (std::size_t c = 0; c < 3; ++c)
      values[r * 3 + c].assign(field, rec::put_fixed_field(field, p[c], 0, 3));
  }
  std::string written;
  if (!pdb::cif_writer::replace_loop_values(whole, source.name(), "_atom_site.", tags, values,
                                            written))
    failed("no _atom_site loop with coordinates");
  // Opened only after every row has been converted and put in place, so a bad value in the last
  // row stops the run before the copy is begun.
  rec::OutFile out(copy_file);  // under a temporary name until it is closed
  out.append_records(written);
  out.close();
}

}  // namespace dv
