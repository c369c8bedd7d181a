// Mode movies and the mode file for viewers.
//
// A movie is a multi-model PDB file (an mmCIF file of one model per frame
// when the PDB columns cannot hold its chain names or numbers): frame f (1 .. F) is the structure's
// nodes displaced by a * sqrt(N) * sin(2 pi (f - 1) / F) times the unit mode
// vector, a the RMS displacement of the nodes at the turning points; the .pml
// beside it loads it into PyMOL and plays it.  The .nmd file is the plain-text
// mode format of NMWiz (VMD) that ProDy reads and writes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "anm/Modes_Stage.hpp"
#include "pdb/PDB_File_Writing.hpp"

namespace modes {

namespace {

// The element of a PDB atom name, right-justified in 2 columns: its first
// character when that is a letter (a name written from column 13), else its
// second.
std::string element(const std::string& atom_name) {
  char e = 'C';
  if (atom_name.size() == 4 && atom_name[0] >= 'A' && atom_name[0] <= 'Z')
    e = atom_name[0];
  else if (atom_name.size() >= 2 && atom_name[1] >= 'A' && atom_name[1] <= 'Z')
    e = atom_name[1];
  return std::string(" ") + e;
}

// A name PyMOL accepts for an object: letters, digits and "_".
std::string object_name(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) c = '_';
  return out;
}

// The factor of the unit mode vector in frame f (0-based) of a movie.
double frame_factor(double scale, int32_t f, int32_t frames) {
  return scale * std::sin(2.0 * std::numbers::pi * static_cast<double>(f) / static_cast<double>(frames));
}

double movie_scale(double amplitude, std::size_t nodes) {
  return amplitude * std::sqrt(static_cast<double>(nodes));
}

}  // namespace

std::string movie_columns_problem(const ModeSet& m, int32_t movies,
                                  const std::vector<double>& x, const std::vector<double>& y,
                                  const std::vector<double>& z, double amplitude, int32_t frames) {
  const std::size_t n = x.size();
  if (movies <= 0 || frames <= 0) return {};
  // Every coordinate x + s v is monotonic in s, so its extremes over the
  // frames come with the smallest and the largest factor.
  const double scale = movie_scale(amplitude, n);
  double low = 0.0, high = 0.0;
  for (int32_t f = 0; f < frames; ++f) {
    const double s = frame_factor(scale, f, frames);
    low = std::min(low, s);
    high = std::max(high, s);
  }
  const std::vector<double>* axes[3] = {&x, &y, &z};
  for (int32_t j = 0; j < movies; ++j) {
    const int32_t mode = m.zero_count + j;
    const double* v = &m.vectors[static_cast<std::size_t>(mode) * 3 * n];
    for (std::size_t k = 0; k < n; ++k)
      for (int a = 0; a < 3; ++a)
        for (const double s : {low, high}) {
          const double p = (*axes[a])[k] + s * v[3 * k + static_cast<std::size_t>(a)];
          if (!rec::fits_fixed(p, 8, 3))
            return rec::join({"the movie of mode ", rec::int_text(mode + 1), " would move node ",
                              rec::int_text(static_cast<int64_t>(k) + 1), " to ",
                              std::string_view(&"xyz"[a], 1), " = ",
                              rec::format(rec::layout("(F0.3)"), {p}),
                              ", beyond the columns of a PDB coordinate (F8.3)"});
        }
  }
  return {};
}

bool movie_fits_pdb(const std::vector<NodeLabel>* labels, std::size_t nodes) {
  if (!pdb::pdb_serial_fits(static_cast<int64_t>(nodes))) return false;
  if (!labels) return pdb::pdb_residue_fits(static_cast<int64_t>(nodes));
  return std::all_of(labels->begin(), labels->end(), [](const NodeLabel& l) {
    return pdb::pdb_chain_fits(l.chain) && pdb::pdb_residue_fits(l.residue_number);
  });
}

namespace {

// The atom of node k (0-based) in a frame, at x, y, z: its labels, or for a
// node file " C  " of residue NOD k + 1 in chain A with B-factor 0.
template <class Atom>
void label_atom(Atom& atom, const std::vector<NodeLabel>* labels, std::size_t k,
                std::string& symbol) {
  if (labels) {
    const NodeLabel& l = (*labels)[k];
    symbol = element(l.atom_name);
    atom.name = l.atom_name;
    atom.residue_name = l.residue_name;
    atom.b_factor = l.b_factor;
  } else {
    symbol = " C";
    atom.name = " C  ";
    atom.residue_name = "NOD";
    atom.b_factor = 0.0;
  }
  atom.element = symbol;
}

}  // namespace

std::string write_movie(const std::string& base_name, std::string_view id, std::string_view object,
                        const ModeSet& m,
                        int32_t mode, const std::vector<double>& x, const std::vector<double>& y,
                        const std::vector<double>& z, const std::vector<NodeLabel>* labels,
                        double amplitude, int32_t frames) {
  const std::size_t n = x.size();
  const double* v = &m.vectors[static_cast<std::size_t>(mode) * 3 * n];
  const double scale = movie_scale(amplitude, n);
  const bool pdb_columns = movie_fits_pdb(labels, n);
  const std::string file = base_name + (pdb_columns ? ".pdb" : ".cif");
  if (pdb_columns) {
    rec::OutFile pdb(file);
    //   1-6 "REMARK"   8-80 text
    pdb.write("(A,I0,A,F0.3,A)", {"REMARK   1 MODE ", mode + 1, " MOVIE, RMS DISPLACEMENT ",
                                   amplitude, " ANGSTROM AT THE TURNING POINTS"});
    // The structure writer's records: a MODEL record for every frame, and
    // an ATOM record for every node, occupancy 1.0, the node's B-factor and
    // the element of its atom name.
    std::string line, symbol;
    pdb::AtomLine atom;
    for (int32_t f = 0; f < frames; ++f) {
      const double s = frame_factor(scale, f, frames);
      line.clear();
      pdb::append_model(line, f + 1);
      pdb.append_records(line);
      for (std::size_t k = 0; k < n; ++k) {
        atom.serial = static_cast<int64_t>(k) + 1;
        atom.x = x[k] + s * v[3 * k];
        atom.y = y[k] + s * v[3 * k + 1];
        atom.z = z[k] + s * v[3 * k + 2];
        label_atom(atom, labels, k, symbol);
        atom.chain = labels && !(*labels)[k].chain.empty() ? (*labels)[k].chain[0] : labels ? ' ' : 'A';
        atom.residue = labels ? (*labels)[k].residue_number : static_cast<int64_t>(k) + 1;
        line.clear();
        pdb::append_atom(line, atom);
        pdb.append_records(line);
      }
      line.clear();
      pdb::append_endmdl(line);
      pdb.append_records(line);
    }
    pdb.write("(A)", {"END"});
    pdb.close();
  } else {
    // One mmCIF block of the identifier, a model per frame: the same atoms,
    // every chain name and number whole.
    rec::OutFile cif(file);
    std::string text;
    std::vector<pdb::CifAtom> atoms(n);
    std::vector<std::string> symbols(n);
    for (int32_t f = 0; f < frames; ++f) {
      const double s = frame_factor(scale, f, frames);
      for (std::size_t k = 0; k < n; ++k) {
        pdb::CifAtom& atom = atoms[k];
        atom.serial = static_cast<int64_t>(f) * static_cast<int64_t>(n) + static_cast<int64_t>(k) + 1;
        atom.x = x[k] + s * v[3 * k];
        atom.y = y[k] + s * v[3 * k + 1];
        atom.z = z[k] + s * v[3 * k + 2];
        label_atom(atom, labels, k, symbols[k]);
        atom.chain = labels ? std::string_view((*labels)[k].chain) : std::string_view("A");
        atom.residue = labels ? (*labels)[k].residue_number : static_cast<int64_t>(k) + 1;
        atom.model = f + 1;
      }
      text.clear();
      pdb::append_cif_atoms(text, f == 0 ? rec::trim(id) : std::string_view(), atoms);
      cif.append_records(text);
    }
    text.clear();
    pdb::append_cif_end(text);
    cif.append_records(text);
    cif.close();
  }
  const std::string obj = object_name(object);
  rec::OutFile pml(base_name + ".pml");
  pml.write("(5A)", {"cmd.load(\"", file, "\", \"", obj, "\")"});
  pml.write("(2A)", {"hide everything, ", obj});
  if (labels) {
    pml.write("(A)", {"set ribbon_trace_atoms, 1"});
    pml.write("(2A)", {"show ribbon, ", obj});
  }
  pml.write("(2A)", {"show spheres, ", obj});
  pml.write("(2A)", {"set sphere_scale, 0.5, ", obj});
  pml.write("(2A)", {"orient ", obj});
  pml.write("(A,I0)", {"mset 1 -", frames});
  pml.write("(A)", {"mplay"});
  pml.close();
  return file;
}

void write_nmd(const std::string& name, std::string_view pdb_id, const ModeSet& m,
               const std::vector<double>& x, const std::vector<double>& y,
               const std::vector<double>& z, const std::vector<NodeLabel>* labels) {
  const std::size_t n = x.size();
  rec::OutFile out(name);
  std::string line;
  // A record of a keyword and one field per node, each after a blank.
  auto per_node = [&](std::string_view key, auto field) {
    line.assign(key);
    for (std::size_t k = 0; k < n; ++k) field(k);
    out.record(line);
  };
  out.write("(2A)", {"name ", rec::trim(pdb_id)});
  if (labels) {
    auto text = [&](std::string_view key, std::string NodeLabel::*member) {
      per_node(key, [&](std::size_t k) {
        std::string_view t = rec::trim((*labels)[k].*member);
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        line += ' ';
        line += t.empty() ? std::string_view("_") : t;
      });
    };
    text("atomnames", &NodeLabel::atom_name);
    text("resnames", &NodeLabel::residue_name);
    text("chainids", &NodeLabel::chain);
    static const rec::Format kResid("(1x,I0)");
    per_node("resids", [&](std::size_t k) { append_field(line, kResid, (*labels)[k].residue_number); });
    static const rec::Format kB("(1x,F0.2)");
    per_node("bfactors", [&](std::size_t k) { append_field(line, kB, (*labels)[k].b_factor); });
  }
  static const rec::Format kCoordinate("(1x,F0.3)");
  per_node("coordinates", [&](std::size_t k) {
    append_field(line, kCoordinate, x[k]);
    append_field(line, kCoordinate, y[k]);
    append_field(line, kCoordinate, z[k]);
  });
  // "mode", the mode number, the square root of its variance 1 / value, then
  // the 3N components of its unit vector.
  static const rec::Format kNumber("(1x,I0)");
  static const rec::Format kScale("(1x,E15.8)");
  static const rec::Format kComponent("(1x,F0.6)");
  for (std::size_t c = static_cast<std::size_t>(m.zero_count); c < m.values.size(); ++c) {
    line.assign("mode");
    append_field(line, kNumber, static_cast<int64_t>(c) + 1);
    append_field(line, kScale, 1.0 / std::sqrt(m.values[c]));
    for (std::size_t r = 0; r < 3 * n; ++r) append_field(line, kComponent, m.vectors[c * 3 * n + r]);
    out.record(line);
  }
  out.close();
}

}  // namespace modes
