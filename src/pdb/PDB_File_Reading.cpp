// Coordinate reading: every atom of a recognised residue into the structure
// grids at (model, chain, residue number, atom slot).
#include "pdb/pdb.hpp"
#include "pdb/pdb_records.hpp"

namespace pdb {

void readpdb(std::string_view pdb_id, const LoadOptions& options, Structure& s) {
  using detail::int_text;
  if (s.load_status != kStatusOk) {
    rec::stop_error(rec::join({"Error! readpdb: structure load status ", int_text(s.load_status)}));
  }
  const Range& range = s.range;
  s.atom_name.create(pdb_id, range);
  s.residue_name.create(pdb_id, range);
  s.coord_x.create(pdb_id, range);
  s.coord_y.create(pdb_id, range);
  s.coord_z.create(pdb_id, range);
  s.b_factor.create(pdb_id, range);
  s.residue_class.create(pdb_id, range);
  const Grid<int32_t>& residue_class = s.residue_class;

  const rec::Echo echo = options.echo();
  const std::string file = detail::pdb_file(pdb_id);
  if (!rec::exists(file)) detail::no_pdb_file(pdb_id, echo);  // gone since it was scanned

  rec::InFile in(file);
  std::string_view line;
  int32_t model = 1;
  detail::AtomRecord atom;
  AtomName* names = s.atom_name.data();
  ResidueName* residues = s.residue_name.data();
  float* xs = s.coord_x.data();
  float* ys = s.coord_y.data();
  float* zs = s.coord_z.data();
  float* bs = s.b_factor.data();
  int32_t* classes = s.residue_class.data();
  while (in.next(line)) {
    if (detail::starts_with(line, "MODEL")) {
      detail::read_model_number(in, line, model);
    } else if (detail::starts_with(line, "ATOM")) {
      detail::read_atom_record(in, line, atom, detail::Coordinates::read);
      const int32_t cls = residue_class_of(atom.residue_name);
      if (cls == 0) continue;
      const int32_t chain = chainindex(atom.chain);
      const int32_t slot = aaa(atom.atom_name, options.hydrogens);
      if (!residue_class.contains(model, chain, atom.residue, slot)) {
        if (model < range.model_low || model > range.model_high) {
          in.fail("reading the ATOM record",
                  rec::join({"model ", int_text(model), " lies outside the scanned model range ",
                             int_text(range.model_low), " to ", int_text(range.model_high),
                             " (atoms ahead of the first MODEL record belong to model 1)"}));
        }
        in.fail("reading the ATOM record",
                rec::join({"chain \"", std::string_view(&atom.chain, 1), "\" residue ",
                           int_text(atom.residue),
                           " lies outside the scanned range (the file changed since the scan)"}));
      }
      const std::size_t at = residue_class.index(model, chain, atom.residue, slot);
      names[at] = atom.atom_name;
      residues[at] = atom.residue_name;
      xs[at] = atom.x;
      ys[at] = atom.y;
      zs[at] = atom.z;
      bs[at] = atom.b;
      classes[at] = cls;
    }
  }
  in.close();

  static const std::string blank7(7, ' ');
  echo.list({blank7});
  echo.list({rec::pad(pdb_id, 4), "  Successfully read in!"});
}

}  // namespace pdb
