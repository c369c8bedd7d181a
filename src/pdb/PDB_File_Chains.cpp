// Chains of a structure: the chain table (chain index against chain name and
// segment identifier) and the groups of a scan it is made of.
#include <algorithm>

#include "pdb/pdb.hpp"
#include "pdb/pdb_records.hpp"

namespace pdb {

namespace {

// A key of the table: the chain name, a NUL, the segment identifier, a NUL
// and the instance as digits.
std::string table_key(std::string_view chain, std::string_view segid, int32_t instance) {
  std::string key;
  key.reserve(chain.size() + segid.size() + 4);
  key.append(chain);
  key.push_back('\0');
  key.append(segid);
  key.push_back('\0');
  key.append(rec::int_text(instance));
  return key;
}

}  // namespace

void ChainTable::add(std::string_view chain, std::string_view segid, int32_t instance,
                     int32_t index) {
  index_.emplace(table_key(chain, segid, instance), index);
  names_.emplace(index, std::string(chain));
  segids_.emplace(index, std::string(segid));
}

int32_t ChainTable::find(std::string_view chain, std::string_view segid, int32_t instance) const {
  const auto it = index_.find(table_key(chain, segid, instance));
  return it == index_.end() ? 0 : it->second;
}

const std::string& ChainTable::name(int32_t index) const {
  static const std::string unknown = "?";
  const auto it = names_.find(index);
  return it == names_.end() ? unknown : it->second;
}

const std::string& ChainTable::segid(int32_t index) const {
  static const std::string none;
  const auto it = segids_.find(index);
  return it == segids_.end() ? none : it->second;
}

int32_t ChainTable::next_other() const {
  const int32_t high = names_.empty() ? 0 : names_.rbegin()->first;
  return std::max(kFirstOtherChain, high + 1);
}

namespace detail {

bool valid_chain(std::string_view chain) {
  if (chain == " ") return true;
  if (chain.empty()) return false;
  for (char c : chain)
    if (c <= ' ' || c > '~') return false;
  return true;
}

namespace {

uint64_t residue_key(int32_t model, int32_t residue, char icode) {
  return static_cast<uint64_t>(static_cast<uint32_t>(model)) << 40 ^
         static_cast<uint64_t>(static_cast<uint32_t>(residue)) << 8 ^
         static_cast<unsigned char>(icode);
}

}  // namespace

int32_t Segments::instance(std::string_view chain, std::string_view segid) {
  const std::size_t n = chain.size();
  if (last_seen_ && last_.size() == n + 1 + segid.size() &&
      std::string_view(last_).substr(0, n) == chain &&
      std::string_view(last_).substr(n + 1) == segid) {
    if (last_seen_->epoch < epoch_) {
      ++last_seen_->instance;
      last_seen_->epoch = epoch_;
    }
    return last_seen_->instance;
  }
  last_.assign(chain);
  last_.push_back('\0');
  last_.append(segid);
  auto it = seen_.find(last_);
  if (it == seen_.end()) {
    it = seen_.emplace(last_, Seen{epoch_, 0}).first;
  } else if (it->second.epoch < epoch_) {
    ++it->second.instance;
    it->second.epoch = epoch_;
  }
  last_seen_ = &it->second;
  return last_seen_->instance;
}

void ChainGroups::add(std::string_view chain, std::string_view segid, int32_t instance,
                      int32_t model, int32_t residue, char icode) {
  const std::string_view key = chain_key(chain);
  if (last_ == SIZE_MAX || groups_[last_].chain != key || groups_[last_].segid != segid ||
      groups_[last_].instance != instance) {
    const auto k = std::make_tuple(std::string(key), std::string(segid), instance);
    auto it = find_.find(k);
    if (it == find_.end()) {
      it = find_.emplace(k, groups_.size()).first;
      groups_.push_back({std::string(key), std::string(segid), instance, {}});
    }
    last_ = it->second;
    last_residue_ = UINT64_MAX;
  }
  const uint64_t r = residue_key(model, residue, icode);
  if (r == last_residue_) return;
  last_residue_ = r;
  groups_[last_].residues.push_back(r);
}

void ChainGroups::make_table(ChainTable& table, int32_t& low, int32_t& high) const {
  table.clear();
  // The chains of each name made so far, with the residues of every group
  // they hold (sorted).
  struct Made {
    int32_t index;
    std::vector<uint64_t> residues;
  };
  std::map<std::string, std::vector<Made>, std::less<>> made;
  int32_t next = ChainTable::kFirstOtherChain;
  for (const Group& g : groups_) {
    std::vector<uint64_t> residues = g.residues;
    std::sort(residues.begin(), residues.end());
    residues.erase(std::unique(residues.begin(), residues.end()), residues.end());
    std::vector<Made>& chains = made[g.chain];
    // The first chain of this name that holds none of the group's residues
    // takes it; else the group is a copy of its own.
    Made* into = nullptr;
    for (Made& m : chains) {
      std::vector<uint64_t> shared;
      std::set_intersection(m.residues.begin(), m.residues.end(), residues.begin(),
                            residues.end(), std::back_inserter(shared));
      if (shared.empty()) {
        into = &m;
        break;
      }
    }
    if (into) {
      std::vector<uint64_t> merged;
      std::merge(into->residues.begin(), into->residues.end(), residues.begin(), residues.end(),
                 std::back_inserter(merged));
      into->residues = std::move(merged);
    } else {
      // The first chain of a one-character capital or digit name keeps its
      // fixed index.
      const int32_t fixed = chains.empty() && g.chain.size() == 1 ? chainindex(g.chain[0]) : 0;
      chains.push_back({fixed > 0 ? fixed : next++, std::move(residues)});
      into = &chains.back();
    }
    table.add(g.chain, g.segid, g.instance, into->index);
    low = std::min(low, into->index);
    high = std::max(high, into->index);
  }
}

}  // namespace detail

}  // namespace pdb
