/*
 * Turns the steps of the pathway into structure files by moving the atoms of the first structure
 * along with the common nodes. A list of records is built once, fixing which atoms are written,
 * their serial numbers and the nodes they follow; it does not depend on the step, so each model
 * reuses it. Per step, an atom's displacement is looked up through its node and added to its
 * original position. Whether the records fit the PDB columns is decided before the output is
 * opened, and that one answer selects the extension and the layout of the whole file.
 */
#include "pathway/PDB_Trajectory_Writing.hpp"

#include <algorithm>
#include <array>

#include "common/Math_Subroutine.hpp"
#include "common/Pair_Names.hpp"
#include "common/Threads.hpp"
#include "common/records.hpp"
#include "pathway/B-Color.hpp"
#include "pathway/Common_Range.hpp"
#include "pdb/PDB_File_Writing.hpp"

namespace tp {

// Each step takes three values per node, so 300 values for 10 nodes are 10 steps. Without nodes
// the answer is 0, which also avoids a division by zero.
int32_t held_steps(const CommonNodes& common_nodes, const Intermediates& intermediates) {
  const std::size_t w = 3 * common_nodes.size();
  return w == 0 ? 0 : static_cast<int32_t>(intermediates.size() / w);
}

void node_motion(int32_t n, int32_t m, const Intermediates& intermediates, NodeMotion& motion) {
  // Only the address is kept: `intermediates` must outlive `motion` and must not be resized while
  // it is in use.
  motion.steps = intermediates.data();
  colour_values(n, m, intermediates, motion.colour);
}

// `group` is used directly as an index into both header arrays, and the count, not the length of
// the line list, ends the loop.
void format_header_group(std::string& out, const Structure& first, int group) {
  static const rec::Format a80("(A80)");
  const std::vector<std::string>& lines = first.header_lines[static_cast<std::size_t>(group)];
  for (int32_t i = 1; i <= first.header_counts[static_cast<std::size_t>(group)]; ++i)
    rec::format_to(out, a80, {lines[static_cast<std::size_t>(i - 1)]});
}

void write_header_group(rec::OutFile& out, const Structure& first, int group) {
  std::string text;
  format_header_group(text, first, group);
  out.append_records(text);
}

// Works in two passes: the common nodes are entered in a grid by cell, then the cells are walked
// by model, chain, residue and slot, looking their node up in that grid. The walking order is the
// writing order and so fixes the serial numbers.
void place_atoms(const Structure& first, const CommonNodes& common_nodes, Placement placement,
                 std::vector<PlacedRecord>& records) {
  const RangeBlock rb = range_block(first.range);
  const pdb::Grid<int32_t>& cls = first.residue_class;
  const auto common_count = static_cast<int32_t>(common_nodes.size());
  const bool ca_only = placement == Placement::ca_only;

  // Common node number of every cell that holds a common node (a cell listed
  // twice keeps the later number).
  pdb::Grid<int32_t> common_number;
  common_number.create("", cls.range());
  for (int32_t j = 1; j <= common_count; ++j) {
    const pdb::NodeSite& s = common_nodes[static_cast<std::size_t>(j - 1)];
    // Nodes outside the range of the first structure's grid are passed over, as indexing them
    // would leave the grid.
    if (common_number.contains(s.model, s.chain, s.residue, s.atom))
      common_number(s.model, s.chain, s.residue, s.atom) = j;
  }
  auto node_at = [&](int32_t m, int32_t c, int32_t r, int32_t a) {
    return common_number.contains(m, c, r, a) ? common_number(m, c, r, a) : 0;
  };
  // A neighbour node blends in only from the same model and chain.
  auto same_chain = [&](int32_t j, int32_t m, int32_t c) {
    // Needs a `j` from 1 to the number of common nodes; the test on `k` at the call guarantees it.
    const pdb::NodeSite& s = common_nodes[static_cast<std::size_t>(j - 1)];
    return s.model == m && s.chain == c;
  };

  records.clear();
  // Wide loop counters: a bound may be the largest 4-byte integer.
  for (int64_t m64 = rb[0]; m64 <= rb[4]; ++m64) {
    const auto m = static_cast<int32_t>(m64);
    // Serial numbers start again at 1 in each model.
    int32_t serial = 0;
    for (int64_t c64 = rb[1]; c64 <= rb[5]; ++c64) {
      const auto c = static_cast<int32_t>(c64);
      bool any = false;
      PlacedRecord ter;
      ter.ter = true;
      // Column 22 holds one character: a longer chain name gives its first.
      const char chain = first.chains.name(c)[0];
      for (int64_t r64 = rb[2]; r64 <= rb[6]; ++r64)
        for (int64_t a64 = rb[3]; a64 <= rb[7]; ++a64) {
          const auto r = static_cast<int32_t>(r64), a = static_cast<int32_t>(a64);
          const int32_t k_class = cls(m, c, r, a);
          if (k_class <= 0) continue;
          // The TER record names the last residue of the chain holding an atom.
          any = true;
          // Noted before the filters below, so the TER record can name a residue whose atoms are
          // not written.
          ter.cell = cls.index(m, c, r, a);
          ter.residue = r;
          PlacedRecord at;
          at.cell = ter.cell;
          at.model = m;
          at.residue = r;
          at.chain = chain;
          at.chain_index = c;
          if (ca_only) {
            if (a != 2) continue;
            at.node = node_at(m, c, r, 2);
          } else if (k_class == 1) {
            if (a > 4) continue;  // side-chain atoms are not written
            const int32_t k = node_at(m, c, r, 2);
            at.node = k;
            // Slot 1 leans towards the previous node, slots 3 and 4 towards the next. For k = 5,
            // slot 1 takes 0.75 of node 5 and 0.25 of node 4, while slot 4 takes half each of
            // nodes 5 and 6. Slot 2 follows its own node alone, as do atoms of the first and last
            // common nodes, which lack a neighbour on one side. The test k > 1 also keeps out 0,
            // the mark for no node.
            if (k > 1 && k < common_count && a != 2) {
              const int32_t nb = a == 1 ? k - 1 : k + 1;
              if (same_chain(nb, m, c)) {
                at.neighbour = nb;
                at.own_weight = a == 4 ? 0.5f : 0.75f;
                at.neighbour_weight = a == 4 ? 0.5f : 0.25f;
              }
            }
          } else {
            // Residues of the other classes move as one body: whatever its slot, the atom follows
            // the node of slot 40.
            at.node = node_at(m, c, r, 40);
          }
          if (at.node == 0) continue;  // a residue without a common node is left out
          // Counted only after all the filters, so atoms left out make no gaps in the numbering.
          at.serial = ++serial;
          records.push_back(at);
        }
      if (any) {
        ter.model = m;
        ter.chain = chain;
        ter.chain_index = c;
        // The TER record uses up a serial number too, so the next chain starts one higher.
        ter.serial = ++serial;
        records.push_back(ter);
      }
    }
  }
}

namespace {

// Where an atom of a written model lies, and its colour value: moved with
// its node (blended with its neighbour node where it has one).
struct Placed {
  float x, y, z, value;
};

// Adds the displacement of the node, or the weighted displacements of two nodes, to the atom's
// original position. With x = 10, displacements 2 and 4 and weights 0.75 and 0.25, the result is
// 10 + 1.5 + 1 = 12.5. The record must have a node of at least 1, so callers deal with TER records
// before coming here.
template <class Displacement>
Placed placed(const Structure& first, const PlacedRecord& r, const NodeMotion& motion,
              Displacement displacement) {
  const std::vector<float>& colour = motion.colour;
  float x = first.coord_x.data()[r.cell];
  float y = first.coord_y.data()[r.cell];
  float z = first.coord_z.data()[r.cell];
  float value = colour[static_cast<std::size_t>(r.node - 1)];
  const std::array<float, 3> d = displacement(r.node);
  if (r.neighbour == 0) {
    x = x + d[0];
    y = y + d[1];
    z = z + d[2];
  } else {
    const std::array<float, 3> e = displacement(r.neighbour);
    // These are 4-byte sums, where a different grouping can change the last digits; the brackets
    // fix the order.
    x = (x + r.own_weight * d[0]) + r.neighbour_weight * e[0];
    y = (y + r.own_weight * d[1]) + r.neighbour_weight * e[1];
    z = (z + r.own_weight * d[2]) + r.neighbour_weight * e[2];
    // The colour is blended with the same weights as the position, so it changes gradually between
    // nodes.
    value = r.own_weight * value +
            r.neighbour_weight * colour[static_cast<std::size_t>(r.neighbour - 1)];
  }
  return {x, y, z, value};
}

}  // namespace

void format_placed(std::string& out, const Structure& first,
                   const std::vector<PlacedRecord>& records, int32_t n, int32_t s,
                   const NodeMotion& motion) {
  // The records as the structure writer lays them out, in place: every atom
  // moved with its node, occupancy 1.0, the colour value as temperature
  // factor, segment "00" + the model in two digits (columns 73-76), the
  // second character of the atom name as element (column 78); a TER record
  // after the last atom of every chain.
  const std::size_t nn = static_cast<std::size_t>(n);
  // Steps and nodes are numbered from 1 here and from 0 in the step array.
  auto displacement = [&](int32_t node) {
    return step_displacement(motion.steps, nn, static_cast<std::size_t>(s - 1),
                             static_cast<std::size_t>(node - 1));
  };
  int32_t seg_model = 0;
  std::string segment = "00" + rec::zero_padded(seg_model, 2);
  char element[2] = {' ', ' '};
  pdb::AtomLine line;
  line.segment = segment;
  // A view of the local array: setting element[1] for each atom below changes the line without
  // assigning it again.
  line.element = std::string_view(element, 2);
  const std::size_t start = out.size();
  // Room for all records is made first, with slack for the field writers, and `p` is taken
  // afterwards because resizing can move the buffer.
  out.resize(start + records.size() * pdb::kAtomBytes + rec::kFieldSlack);
  char* p = out.data() + start;
  for (const PlacedRecord& r : records) {
    line.serial = r.serial;
    line.residue_name = std::string_view(first.residue_name.data()[r.cell].data(), 3);
    line.chain = r.chain;
    line.residue = r.residue;
    // A TER record has no node or coordinates, so it must leave the loop before the atom is
    // placed.
    if (r.ter) {
      p = pdb::put_ter(p, line);
      continue;
    }
    if (r.model != seg_model) {
      seg_model = r.model;
      segment = "00" + rec::zero_padded(r.model, 2);
      // The view has to be renewed, since assigning the string can change its buffer and its
      // length.
      line.segment = segment;
    }
    const Placed at = placed(first, r, motion, displacement);
    const pdb::AtomName& name = first.atom_name.data()[r.cell];
    line.name = std::string_view(name.data(), 4);
    line.x = at.x;
    line.y = at.y;
    line.z = at.z;
    line.b_factor = at.value;
    element[1] = name[1];
    p = pdb::put_atom(p, line);
  }
  // Cuts off the unused room, leaving the text that was in `out` before plus the records just
  // written.
  out.resize(static_cast<std::size_t>(p - out.data()));
}

// TER records are checked as well, since they carry a serial number and a residue too. An empty
// list fits.
bool placed_fit_pdb(const Structure& first, const std::vector<PlacedRecord>& records) {
  return std::all_of(records.begin(), records.end(), [&](const PlacedRecord& r) {
    return pdb::pdb_chain_fits(first.chains.name(r.chain_index)) &&
           pdb::pdb_residue_fits(r.residue) && pdb::pdb_serial_fits(r.serial);
  });
}

void format_placed_cif(std::string& out, std::string_view block, const Structure& first,
                       const std::vector<PlacedRecord>& records, int32_t n, int32_t s,
                       const NodeMotion& motion, int64_t model, int64_t serial_base) {
  // The atoms of format_placed, with their chain names and numbers whole.
  const std::size_t nn = static_cast<std::size_t>(n);
  auto displacement = [&](int32_t node) {
    return step_displacement(motion.steps, nn, static_cast<std::size_t>(s - 1),
                             static_cast<std::size_t>(node - 1));
  };
  std::vector<pdb::CifAtom> atoms;
  atoms.reserve(records.size());
  std::vector<std::array<char, 1>> elements;
  // This reservation is required: the atoms hold views into `elements`, and growth of the vector
  // would move the characters and leave those views dangling.
  elements.reserve(records.size());
  for (const PlacedRecord& r : records) {
    if (r.ter) continue;
    const Placed at = placed(first, r, motion, displacement);
    const pdb::AtomName& name = first.atom_name.data()[r.cell];
    pdb::CifAtom& a = atoms.emplace_back();
    // The atom is already in the list, so its size is the atom's number: the first one after a
    // base of 200 gets 201. TER records are not counted, so the numbers can differ from those in
    // the PDB layout.
    a.serial = serial_base + static_cast<int64_t>(atoms.size());
    a.name = std::string_view(name.data(), 4);
    a.residue_name = std::string_view(first.residue_name.data()[r.cell].data(), 3);
    a.chain = first.chains.name(r.chain_index);
    a.residue = r.residue;
    a.x = at.x;
    a.y = at.y;
    a.z = at.z;
    a.b_factor = at.value;
    elements.push_back({name[1]});
    a.element = std::string_view(elements.back().data(), 1);
    a.model = model;
  }
  pdb::append_cif_atoms(out, block, atoms);
}

void write_placed(rec::OutFile& out, const Structure& first,
                  const std::vector<PlacedRecord>& records, int32_t n, int32_t s,
                  const NodeMotion& motion) {
  std::string text;
  format_placed(text, first, records, n, s, motion);
  out.append_records(text);
}

void write_placed_structure(const std::string& base, const std::string& id,
                            const Structure& first, const std::vector<PlacedRecord>& records,
                            int32_t n, int32_t s, const NodeMotion& motion,
                            const std::vector<std::string>& remarks) {
  const bool pdb_columns = placed_fit_pdb(first, records);
  rec::OutFile out(base + placed_extension(pdb_columns));
  std::string text;
  if (pdb_columns) {
    write_header_group(out, first, 1);
    for (const std::string& remark : remarks) out.record(remark);
    write_header_group(out, first, 5);
    write_placed(out, first, records, n, s, motion);
  } else {
    for (const std::string& remark : remarks) out.record(rec::join({"# ", remark}));
    // A non-empty block name makes this call begin the document; the single model is number 1 and
    // its serials start at 1.
    format_placed_cif(text, rec::trim(id), first, records, n, s, motion, 1, 0);
    pdb::append_cif_end(text);
    out.append_records(text);
  }
  out.close();
}

// Prepares the motion and the records once, then formats the steps in chunks and writes them in
// order. The returned extension tells the caller which of the two layouts was chosen.
std::string trajectorywriting(const std::string& first_id, const std::string& second_id,
                       const Structure& first, const CommonNodes& common_nodes,
                       const Intermediates& intermediates, int32_t first_model) {
  const auto n = static_cast<int32_t>(common_nodes.size());
  const int32_t m = held_steps(common_nodes, intermediates);
  NodeMotion motion;
  node_motion(n, m, intermediates, motion);
  std::vector<PlacedRecord> records;
  place_atoms(first, common_nodes, Placement::backbone, records);

  const bool pdb_columns = placed_fit_pdb(first, records);
  const std::string extension = placed_extension(pdb_columns);
  // Atoms without the TER records, matching what the mmCIF layout writes per step, so that serial
  // numbers run on from model to model without gaps.
  const auto atom_count = static_cast<int64_t>(
      std::count_if(records.begin(), records.end(), [](const PlacedRecord& r) { return !r.ter; }));
  rec::OutFile out(names::pair_file(first_id, second_id, "_Transition Trajectory" + extension));
  rec::OutFile& con = rec::OutFile::console();
  static const rec::Format step_fmt("(A,I4)");
  static const rec::Format a6("(A6)");
  if (pdb_columns) write_header_group(out, first, 1);
  // The models, a few consecutive steps (about a megabyte of text) to a
  // chunk, laid out on the worker threads and written in step order.
  const std::size_t model_bytes = 80 * (records.size() + 8);
  // With 1000 records a model is taken as 80 * 1008 = 80640 bytes, so 1048576 / 80640 gives 13
  // steps to a chunk. The limits keep at least one step for very large models and at most 64 for
  // small ones.
  const int32_t per_chunk = static_cast<int32_t>(
      std::clamp<std::size_t>((std::size_t{1} << 20) / model_bytes, 1, 64));
  // Rounds up: 30 steps at 13 to a chunk make 3 chunks, holding steps 1-13, 14-26 and 27-30. No
  // steps make no chunks.
  const std::size_t chunk_count = static_cast<std::size_t>((m + per_chunk - 1) / per_chunk);
  auto first_step = [&](std::size_t k) { return static_cast<int32_t>(k) * per_chunk + 1; };
  auto last_step = [&](std::size_t k) { return std::min(m, first_step(k) + per_chunk - 1); };
  threads::ordered_chunks(
      chunk_count,
      [&](std::size_t k, std::string& text) {
        // Chunks may be formatted at the same time, so this part only reads the shared data and
        // appends to its own `text`.
        for (int32_t s = first_step(k); s <= last_step(k); ++s) {
          if (!pdb_columns) {
            // mmCIF: the document of the first structure's identifier, a
            // model per step.
            format_placed_cif(text, s == 1 ? rec::trim(first_id) : std::string_view(), first,
                              records, n, s, motion, int64_t{s} + first_model - 1,
                              int64_t{s - 1} * atom_count);
            continue;
          }
          // Wide arithmetic: a MODEL number too large for I4 is written as asterisks.
          pdb::append_model(text, int64_t{s} + first_model - 1);
          format_header_group(text, first, 5);
          format_placed(text, first, records, n, s, motion);
          pdb::append_endmdl(text);
        }
      },
      [&](std::size_t k, std::string& text) {
        // The progress lines are written here rather than while formatting, so that they appear in
        // step order.
        for (int32_t s = first_step(k); s <= last_step(k); ++s)
          con.write(step_fmt, {"-> Now writing the trajectory PDB files | .......Step : ", s});
        out.append_records(text);
        return true;
      });
  if (pdb_columns) {
    out.write(a6, {"END   "});
  } else {
    std::string end;
    pdb::append_cif_end(end);
    out.append_records(end);
  }
  out.close();

  con.list({" "});
  // The number of the last step's model: 30 steps starting from model 5 end at 34.
  con.write(step_fmt, {"The final MODEL number is : ", int64_t{m} + first_model - 1});
  con.list({" "});
  return extension;
}

}  // namespace tp
