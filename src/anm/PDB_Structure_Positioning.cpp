// Positioning: moves a loaded structure so that the mass centre of its nodes
// lies at the origin, with residue masses from "Amino Acids List.inp".
//
// Layout of a table record, "(A20,4x,A3,12x,A22,2x,F6.2)":
//    1-20 full name   25-27 residue code   40-61 text   64-69 mass F6.2
// Every record from the third to the last is an entry (the first records are
// consumed by three free-form reads, blank records skipped).
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "anm/anm.hpp"

namespace anm {

namespace {

struct AminoAcid {
  std::string full_name;  // 20 characters, not used
  std::string code;       // 3 characters
  std::string text;       // 22 characters, not used
  float mass = 0.0f;
};

void read_table(std::vector<AminoAcid>& table) {
  static const rec::Format kEntry("(A20,4x,A3,12x,A22,2x,F6.2)");
  static const rec::Format kSkip("(A50)");
  rec::InFile in("Amino Acids List.inp");
  std::string word;
  for (int k = 0; k < 3; ++k) in.list({rec::Target(word, 80)});
  std::string skipped;
  for (;;) {
    in.backspace();
    AminoAcid e;
    // A mass field that is not a number ends the table at that record.
    if (in.try_read(kEntry, {rec::Target(e.full_name, 20), rec::Target(e.code, 3),
                             rec::Target(e.text, 22), e.mass}) != rec::Status::ok)
      break;
    table.push_back(std::move(e));
    if (in.try_read(kSkip, {rec::Target(skipped, 50)}) != rec::Status::ok) break;
  }
}

}  // namespace

void positioning(const names::Identifier& id, Structure& s) {
  std::vector<AminoAcid> table;
  read_table(table);

  // Mass centre in 4-byte arithmetic; the entry read last wins.
  float sum_x = 0.0f, sum_y = 0.0f, sum_z = 0.0f, total = 0.0f;
  for (const pdb::NodeSite& node : s.node_table) {
    const pdb::ResidueName& name = s.residue_name(node.model, node.chain, node.residue, node.atom);
    const std::string_view code(name.data(), name.size());
    const AminoAcid* match = nullptr;
    for (auto e = table.rbegin(); e != table.rend(); ++e)
      if (rec::same(e->code, code)) {
        match = &*e;
        break;
      }
    if (!match) rec::stop_error("Error! Can not find the reisude name from [Amino Acids List.inp]");
    const float p = match->mass;
    sum_x = sum_x + p * s.coord_x(node.model, node.chain, node.residue, node.atom);
    sum_y = sum_y + p * s.coord_y(node.model, node.chain, node.residue, node.atom);
    sum_z = sum_z + p * s.coord_z(node.model, node.chain, node.residue, node.atom);
    total = total + p;
  }
  const float cx = sum_x / total, cy = sum_y / total, cz = sum_z / total;
  if (total == 0.0f || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(cz))
    rec::stop_error(rec::join({"Error! The mass center of the nodes of [", id.padded(),
                               ".pdb] is not a number: their total mass is ",
                               total == 0.0f ? "zero" : "out of range",
                               " (check the masses in [Amino Acids List.inp])"}));

  auto& console = rec::OutFile::console();
  console.list({" "});
  console.list({"Mass center: ", cx, cy, cz});
  console.list({" "});

  // Every atom of the structure moves, not only the nodes.  The grids share
  // one layout, so the presence map indexes all of them alike.
  const std::size_t size = s.residue_class.size();
  const int32_t* present = s.residue_class.data();
  float* px = s.coord_x.data();
  float* py = s.coord_y.data();
  float* pz = s.coord_z.data();
  for (std::size_t e = 0; e < size; ++e)
    if (present[e] > 0) {
      px[e] = px[e] - cx;
      py[e] = py[e] - cy;
      pz[e] = pz[e] - cz;
    }
}

}  // namespace anm
