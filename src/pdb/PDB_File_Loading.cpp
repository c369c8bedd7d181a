// The loading sequence of one structure, shared by both programs.
#include "pdb/pdb.hpp"

namespace pdb {

void load_structure(std::string_view pdb_id, const LoadOptions& options, Structure& s,
                    LoadStep* step) {
  if (step) *step = LoadStep::structure;
  s.load_status = kStatusOk;
  scanpdb(pdb_id, options, s);
  check_grid_budget(pdb_id, s.range);
  readpdb(pdb_id, options, s);
  if (options.headers == Headers::capture) headpdb(pdb_id, options, s);
  if (step) *step = LoadStep::nodes;
  const int32_t node_count = sitepdb(pdb_id, options, s);
  sequpdb(pdb_id, options, node_count, s);
}

}  // namespace pdb
