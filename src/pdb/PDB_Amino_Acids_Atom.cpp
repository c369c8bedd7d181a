// The fixed atom-name table (atom slots) and the residue vocabulary (residue
// classes).
#include <cstring>
#include <utility>

#include "pdb/pdb.hpp"

namespace pdb {
namespace {

// The 91 listed atom names, in slot order: names 1..37 take slots 1..37 and
// names 38..91 take slots 40..93 (slots 38 and 39 are never given).
constexpr std::array<const char*, 91> kAtomNames = {
    // Amino-acid atoms, slots 1..37
    " N  ", " CA ", " C  ", " O  ", " CB ", " CD ", " CD1", " CD2", " CE ", " CE1", " CE2", " CE3",
    " CG ", " CG1", " CG2", " CH2", " CZ ", " CZ2", " CZ3", " ND1", " ND2", " NE ", " NE1", " NE2",
    " NH1", " NH2", " NZ ", " OD1", " OD2", " OE1", " OE2", " OG ", " OG1", " OH ", " OXT", " SD ",
    " SG ",
    // Nucleotide atoms, slots 40..68
    " P  ", " C1*", " C2 ", " C2*", " C3*", " C4 ", " C4*", " C5 ", " C5*", " C5M", " C6 ", " C8 ",
    " N1 ", " N2 ", " N3 ", " N4 ", " N6 ", " N7 ", " N9 ", " O1P", " O2 ", " O2*", " O2P", " O3*",
    " O3P", " O4 ", " O4*", " O5*", " O6 ",
    // Nucleotide hydrogens, slots 69..93
    "1H2 ", "1H2*", "1H4 ", "1H5*", "1H5M", "1H6 ", "2H2 ", "2H2*", "2H4 ", "2H5*", "2H5M", "2H6 ",
    "2HO*", "3H5M", " H1 ", " H1*", " H2 ", " H2*", " H3 ", " H3*", " H4*", " H5 ", " H5T", " H6 ",
    " H8 "};

// Current (remediated) nucleotide atom names and the listed name of the same
// atom, whose slot they share: a residue holds one of the two.  Primes stand
// where the older names have stars, OP1/OP2/OP3 for O1P/O2P/O3P, C7 for C5M,
// and the hydrogens are numbered after their atom.
constexpr std::array<std::array<const char*, 2>, 31> kSynonyms = {{
    {" OP1", " O1P"}, {" OP2", " O2P"}, {" OP3", " O3P"}, {" C1'", " C1*"}, {" C2'", " C2*"},
    {" C3'", " C3*"}, {" C4'", " C4*"}, {" C5'", " C5*"}, {" O2'", " O2*"}, {" O3'", " O3*"},
    {" O4'", " O4*"}, {" O5'", " O5*"}, {" C7 ", " C5M"}, {" H1'", " H1*"}, {" H2'", " H2*"},
    {"H2''", "2H2*"}, {" H3'", " H3*"}, {" H4'", " H4*"}, {" H5'", "1H5*"}, {"H5''", "2H5*"},
    {"HO2'", "2HO*"}, {"HO5'", " H5T"}, {" H21", "1H2 "}, {" H22", "2H2 "}, {" H41", "1H4 "},
    {" H42", "2H4 "}, {" H61", "1H6 "}, {" H62", "2H6 "}, {" H71", "1H5M"}, {" H72", "2H5M"},
    {" H73", "3H5M"},
}};

constexpr int32_t kHydrogenSlot = 94;
constexpr int32_t kOtherSlot = 99;

// Class 1: amino acids, with the protonation variants of the simulation
// force fields (CHARMM's HSD, HSE, HSP; AMBER's HID, HIE, HIP, CYX, ASH,
// GLH, LYN) and selenomethionine (MSE); class 2: nucleotides, RNA as the
// right-aligned base letter after two blanks or a blank and "+", DNA as the
// letter after " D", and the force fields' names of both.
constexpr std::array<const char*, 33> kAminoAcids = {
    "ALA", "ARG", "ASN", "ASP", "ASX", "CYS", "GLN", "GLU", "GLX", "GLY", "HIS",
    "ILE", "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL",
    "HSD", "HSE", "HSP", "HID", "HIE", "HIP", "CYX", "ASH", "GLH", "LYN", "MSE"};
constexpr std::array<const char*, 23> kNucleotides = {
    "  A", " +A", "  C", " +C", "  G", " +G", "  I", " +I", "  T", " +T", "  U", " +U",
    " DA", " DC", " DG", " DT", " DI", " DU", "ADE", "CYT", "GUA", "THY", "URA"};

// Names packed into integers, so that one comparison tests a whole name.
uint32_t pack4(const char* s) {
  uint32_t v;
  std::memcpy(&v, s, 4);
  return v;
}
uint32_t pack3(const char* s) {
  return static_cast<uint32_t>(static_cast<unsigned char>(s[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 16;
}

int32_t listed_slot(uint32_t key, const std::array<uint32_t, 91>& atoms) {
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    if (atoms[i] == key) {
      const int32_t n = static_cast<int32_t>(i) + 1;
      return n <= 37 ? n : n + 2;
    }
  }
  return 0;
}

struct Tables {
  std::array<uint32_t, 91> atoms{};
  std::array<std::pair<uint32_t, int32_t>, kSynonyms.size()> synonyms{};
  std::array<uint32_t, kAminoAcids.size()> amino{};
  std::array<uint32_t, kNucleotides.size()> nucleo{};
  Tables() {
    for (std::size_t i = 0; i < atoms.size(); ++i) atoms[i] = pack4(kAtomNames[i]);
    for (std::size_t i = 0; i < synonyms.size(); ++i)
      synonyms[i] = {pack4(kSynonyms[i][0]), listed_slot(pack4(kSynonyms[i][1]), atoms)};
    for (std::size_t i = 0; i < amino.size(); ++i) amino[i] = pack3(kAminoAcids[i]);
    for (std::size_t i = 0; i < nucleo.size(); ++i) nucleo[i] = pack3(kNucleotides[i]);
  }
};
const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

int32_t aaa(const AtomName& name, HydrogenSlot hydrogens) {
  const Tables& t = tables();
  const uint32_t key = pack4(name.data());
  if (const int32_t slot = listed_slot(key, t.atoms); slot > 0) return slot;
  for (const auto& [synonym, slot] : t.synonyms)
    if (synonym == key) return slot;
  if (hydrogens == HydrogenSlot::own && name[0] == 'H') return kHydrogenSlot;
  return kOtherSlot;
}

int32_t residue_class_of(const ResidueName& name) {
  const Tables& t = tables();
  const uint32_t key = pack3(name.data());
  for (uint32_t v : t.amino) {
    if (v == key) return 1;
  }
  for (uint32_t v : t.nucleo) {
    if (v == key) return 2;
  }
  return 0;
}

}  // namespace pdb
