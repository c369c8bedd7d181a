// The members of an ensemble and the nodes they all share: every model a
// member, pathway's rule member by member against the first, in pathway's
// order, whether the members come from one file or from several.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ensemble/Ensemble_Modes.hpp"
#include "support/structure_records.hpp"

namespace {

struct Residue {
  const char* name;
  int number;
};

// One model of CA atoms (and a CB on every residue) at made-up places.
std::string model(int number, const std::vector<Residue>& residues, char chain = 'A') {
  std::string text = number > 0 ? "MODEL     " + std::to_string(number) + "\n" : "";
  int serial = 1;
  for (const Residue& r : residues) {
    for (const char* atom : {" CA ", " CB "}) {
      ts::Atom a;
      a.name = atom;
      a.residue = r.name;
      a.chain = chain;
      a.number = r.number;
      a.serial = serial++;
      a.x = r.number * 3.8 + number;
      a.y = atom[2] == 'B' ? 1.5 : 0.0;
      a.z = 0.1 * number;
      text += ts::atom(a);
    }
  }
  if (number > 0) text += "ENDMDL\n";
  return text;
}

pdb::Structure load(const char* id, const std::string& text) {
  pdb::Structure s;
  const pdb::NodeList list{"PDB Nodes Atoms.inp", {{' ', 'C', 'A', ' '}}};
  pdb::load_structure(pdb::Source::memory(names::Identifier(id), text), list,
                      {1, pdb::HydrogenSlot::own, pdb::SequenceFile::none, pdb::Headers::skip, nullptr},
                      s);
  return s;
}

std::vector<int> residues_of(const tp::CommonNodes& nodes) {
  std::vector<int> out;
  for (const pdb::NodeSite& n : nodes) out.push_back(n.residue);
  return out;
}

const std::vector<pdb::AtomName> kCA{{' ', 'C', 'A', ' '}};

// The nodes the members share, the members added in order.
ens::SharedNodes shared(const std::vector<pdb::Structure>& structures,
                        const std::vector<ens::Member>& members,
                        const std::vector<pdb::AtomName>& names = kCA) {
  ens::SharedNodes s(structures[members[0].structure], members[0].model, names);
  for (std::size_t k = 1; k < members.size(); ++k) s.add(structures[members[k].structure], members[k].model);
  return s;
}

TEST(EnsembleMembers, EveryModelOfOneFileAndTheNodesAllShare) {
  // Model 2 lacks residue 3, model 3 has another residue name at 4; model 5
  // is absent (the models are 1, 2, 3, 4, 6).
  const std::string text = model(1, {{"ALA", 1}, {"GLY", 2}, {"SER", 3}, {"LEU", 4}, {"VAL", 5}}) +
                           model(2, {{"ALA", 1}, {"GLY", 2}, {"LEU", 4}, {"VAL", 5}}) +
                           model(3, {{"ALA", 1}, {"GLY", 2}, {"SER", 3}, {"ILE", 4}, {"VAL", 5}}) +
                           model(4, {{"ALA", 1}, {"GLY", 2}, {"SER", 3}, {"LEU", 4}, {"VAL", 5}}) +
                           model(6, {{"ALA", 1}, {"GLY", 2}, {"SER", 3}, {"LEU", 4}, {"VAL", 5}, {"TRP", 6}});
  std::vector<pdb::Structure> structures;
  structures.push_back(load("ense", text));
  const std::vector<int32_t> models = ens::member_models(structures[0]);
  EXPECT_EQ(models, (std::vector<int32_t>{1, 2, 3, 4, 6}));
  std::vector<ens::Member> members;
  for (int32_t m : models) members.push_back({0, m});
  const ens::SharedNodes all = shared(structures, members);
  EXPECT_EQ(all.members(), 5u);
  const tp::CommonNodes nodes = all.sites();
  EXPECT_EQ(residues_of(nodes), (std::vector<int>{1, 2, 5}));
  for (const pdb::NodeSite& n : nodes) EXPECT_EQ(n.model, 1);

  // Each member's own coordinates of those nodes.
  const std::vector<ens::Coordinates> c = all.coordinates();
  ASSERT_EQ(c.size(), 5u);
  for (const ens::Coordinates& m : c) ASSERT_EQ(m.size(), 9u);
  EXPECT_FLOAT_EQ(c[4][2], 5 * 3.8 + 6);  // x of residue 5 in model 6
  EXPECT_FLOAT_EQ(c[2][2 * 3 + 1], 0.3f);  // z of residue 2 in model 3

  // A member with the first's nodes only keeps them all.
  EXPECT_EQ(residues_of(shared(structures, {{0, 1}, {0, 4}}).sites()),
            (std::vector<int>{1, 2, 3, 4, 5}));
  // Beyond the bound of the values taken, a member is refused: 5 candidates
  // (x, y, z) of 2 members fit in 30 values, of 3 members not.
  ens::SharedNodes bounded(structures[0], 1, kCA, 30);
  EXPECT_TRUE(bounded.add(structures[0], 4));
  EXPECT_FALSE(bounded.add(structures[0], 6));
  EXPECT_EQ(bounded.members(), 2u);
  // A name listed twice counts once.
  EXPECT_EQ(shared(structures, {{0, 1}, {0, 4}}, {kCA[0], kCA[0]}).sites().size(), 5u);
}

TEST(EnsembleMembers, SeveralFilesPairByChainAndResidueLikeOneFile) {
  std::vector<pdb::Structure> structures;
  structures.push_back(load("aaaa", model(0, {{"ALA", 1}, {"GLY", 2}, {"SER", 3}, {"LEU", 4}})));
  // Residues 2-5 only; a chain B file shares nothing.
  structures.push_back(load("bbbb", model(0, {{"GLY", 2}, {"SER", 3}, {"LEU", 4}, {"VAL", 5}})));
  structures.push_back(load("cccc", model(0, {{"ALA", 1}, {"GLY", 2}, {"SER", 3}}, 'B')));
  const std::vector<ens::Member> ab{{0, 1}, {1, 1}};
  const ens::SharedNodes two = shared(structures, ab);
  EXPECT_EQ(residues_of(two.sites()), (std::vector<int>{2, 3, 4}));
  // The second file's own coordinates: x of residue 2 in file bbbb.
  ASSERT_EQ(two.coordinates()[1].size(), 9u);
  EXPECT_FLOAT_EQ(two.coordinates()[1][0], 2 * 3.8f);
  const std::vector<ens::Member> abc{{0, 1}, {1, 1}, {2, 1}};
  EXPECT_TRUE(shared(structures, abc).sites().empty());
}

}  // namespace
