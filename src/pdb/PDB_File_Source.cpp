// Sources of a structure (its file, or its text in memory), the text of one
// load, the records of that text, and the errors of a load.
#include <utility>

#include "pdb/pdb.hpp"
#include "pdb/pdb_records.hpp"

namespace pdb {

Source::Source(const names::Identifier& id, std::string_view text, bool in_memory)
    : id_(id), name_(id.file(".pdb")), text_(text), in_memory_(in_memory) {}

Source Source::file(const names::Identifier& id) { return Source(id, {}, false); }

Source Source::memory(const names::Identifier& id, std::string_view text) {
  return Source(id, text, true);
}

StructureText::StructureText(const Source& source) : source_(source) {
  if (source_.in_memory()) {
    text_ = rec::without_byte_order_mark(source_.memory_text());
    return;
  }
  const std::string& file = source_.name();
  if (!rec::exists(file)) throw Error{Error::Kind::missing_file, file, 0, source_.id().padded()};
  std::string operation, why;
  if (!rec::read_whole_file(file, storage_, operation, why))
    throw Error{Error::Kind::unreadable, file, 0, rec::join({operation, ": ", why})};
  text_ = rec::without_byte_order_mark(storage_);
}

std::string Error::message() const {
  switch (kind) {
    case Kind::missing_file:
      return rec::join({"Error: PDB file does not exists! [PDBid] : ", detail});
    case Kind::bad_chain:
      return rec::join({"Error: there is something wrong with the Chain Name [A1] : ", detail});
    case Kind::unreadable:
    case Kind::bad_record:
      return rec::fatal_text(file, record, detail, {});
    case Kind::too_many_sheets:
      return "Error! MaxSheet too small! In the scanning part you need set up a higher Possiable "
             "Max Sheet value!";
    case Kind::grid_budget:
    case Kind::grid_too_large:
      return rec::join({"Error! The structure arrays of [", file, "] ", detail});
    case Kind::too_many_nodes:
      return rec::join({"Error! [", file, "] ", detail});
    case Kind::node_count_changed:
    case Kind::not_scanned:
    case Kind::bad_selection:
      break;
  }
  return rec::join({"Error! ", detail});
}

bool Error::console_line() const {
  return kind == Kind::missing_file || kind == Kind::bad_chain;
}

namespace detail {

void Records::fail(std::string_view operation, std::string_view detail) const {
  throw Error{Error::Kind::bad_record, text_.name(), record_, rec::join({operation, ": ", detail})};
}

void Records::fail(Error::Kind kind, std::string detail) const {
  throw Error{kind, text_.name(), record_, std::move(detail)};
}

}  // namespace detail

}  // namespace pdb
