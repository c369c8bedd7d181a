// The loading sequence of one structure, shared by every program.
#include "pdb/pdb.hpp"
#include "pdb/selection_list.hpp"

namespace pdb {

// One StructureText serves all the passes. The scan must come first: readpdb sizes its grids from
// `s.range` and throws unless `load_status` is ok.
void read_structure(const Source& source, const LoadOptions& options, Structure& s) {
  const StructureText text(source);
  s.load_status = kStatusOk;
  scanpdb(text, options, s);
  // Checked between the two passes, once the range is known but before readpdb creates seven grids
  // over it.
  check_grid_budget(source.name(), s.range);
  readpdb(text, options, s);
  if (options.headers == Headers::capture) headpdb(text, options, s);
}

void choose_nodes(const Source& source, const NodeList& list, const LoadOptions& options,
                  Structure& s) {
  if (options.selection) {
    options.echo().write("(A)", {rec::join({" Selection of [", kSelectionFile, "] : ",
                                    selection_text(*options.selection)})});
    select_sites(source, *options.selection, s);
  }
  // The count sitepdb returns is handed on to sequpdb, which fixes their order.
  const int32_t node_count = sitepdb(source, list, options, s);
  sequpdb(source, list, options, node_count, s);
}

void load_structure(const Source& source, const NodeList& list, const LoadOptions& options,
                    Structure& s) {
  read_structure(source, options, s);
  choose_nodes(source, list, options, s);
}

}  // namespace pdb
