// Sources of a structure (its file, or its text in memory), the text of one
// load, the records of that text, and the errors of a load.
#include <zlib.h>

#include <cctype>
#include <climits>
#include <utility>

#include "pdb/pdb.hpp"
#include "pdb/pdb_records.hpp"

namespace pdb {

// The order of the names is the order of the search: find_structure_file returns the first that
// exists, so a plain .pdb wins over a .cif, and the five names in the identifier's own case come
// before the lower-case ones.
std::vector<std::string> structure_file_names(const names::Identifier& id) {
  static constexpr const char* kSuffixes[] = {".pdb", ".cif", ".cif.gz", ".pdb.gz", ".ent.gz"};
  std::vector<std::string> names;
  for (const char* suffix : kSuffixes) names.push_back(id.file(suffix));
  std::string lower = id.padded();
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // An identifier without capitals would only repeat its names, so it gives five candidates and
  // one with capitals gives ten.
  if (lower != id.padded())
    for (const char* suffix : kSuffixes) names.push_back(rec::join({lower, suffix}));
  return names;
}

std::string find_structure_file(const names::Identifier& id) {
  for (const std::string& name : structure_file_names(id))
    if (rec::exists(name)) return name;
  return {};
}

// The .pdb name is a starting value: Source::file replaces it when its search finds a file, and a
// source in memory keeps it as its name in error messages.
Source::Source(const names::Identifier& id, std::string_view text, bool in_memory)
    : id_(id), name_(id.file(".pdb")), text_(text), in_memory_(in_memory) {}

Source Source::file(const names::Identifier& id) {
  Source s(id, {}, false);
  std::string found = find_structure_file(id);
  // A failed search throws nothing here. The candidates are kept so that the StructureText
  // constructor can list them in its missing-file error.
  if (found.empty()) s.tried_ = structure_file_names(id);
  else s.name_ = std::move(found);
  return s;
}

Source Source::memory(const names::Identifier& id, std::string_view text) {
  return Source(id, text, true);
}

namespace {

bool gzipped(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
         static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// The gzip stream `bytes` (one member or several) decompressed into `out`;
// false with the reason when it is damaged or larger than the limit.
bool gunzip(std::string_view bytes, std::string& out, std::string& why) {
  out.clear();
  // Zeroed allocator fields make zlib use its own allocation functions.
  z_stream z{};
  // 15 + 32: a window of 2^15 bytes, the gzip or zlib header detected.
  if (inflateInit2(&z, 15 + 32) != Z_OK) {
    why = "the decompressor cannot start";
    return false;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  std::size_t left = bytes.size();
  char block[1 << 16];
  int status = Z_OK;
  for (;;) {
    // avail_in is a 32-bit count, so input beyond UINT_MAX bytes is fed in portions. next_in is
    // not set again: inflate moves it forward, and the portions lie one after the other.
    if (z.avail_in == 0 && left > 0) {
      const std::size_t n = std::min<std::size_t>(left, UINT_MAX);
      z.avail_in = static_cast<uInt>(n);
      left -= n;
    }
    z.next_out = reinterpret_cast<Bytef*>(block);
    z.avail_out = sizeof block;
    status = inflate(&z, Z_NO_FLUSH);
    // Input that runs out before the end of the stream leaves inflate unable to progress. It then
    // returns Z_BUF_ERROR, which ends the loop here and selects the message about a missing end of
    // data.
    if (status != Z_OK && status != Z_STREAM_END) break;
    out.append(block, sizeof block - z.avail_out);
    // Tested after each block of 65536 bytes, so `out` passes the limit by at most one block
    // before it is dropped.
    if (out.size() > kMaxDecompressedBytes) {
      inflateEnd(&z);
      out.clear();
      why = rec::join({"decompressed, it holds more than ",
                       rec::int_text(static_cast<int64_t>(kMaxDecompressedBytes)), " bytes"});
      return false;
    }
    if (status == Z_STREAM_END) {
      // A further member follows, or the stream is complete.
      if (z.avail_in == 0 && left == 0) break;
      // The reset keeps next_in and avail_in, so decoding goes on at the byte after the finished
      // member. Trailing bytes that form no further member therefore fail the whole stream.
      if (inflateReset(&z) != Z_OK) break;
      status = Z_OK;
    }
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) {
    out.clear();
    why = status == Z_BUF_ERROR ? "the gzip stream ends before its end of data"
                                : "the gzip stream is damaged";
    return false;
  }
  return true;
}

}  // namespace

StructureText::StructureText(const Source& source) : source_(source) {
  const std::string& file = source_.name();
  std::string_view bytes;
  if (source_.in_memory()) {
    bytes = source_.memory_text();
  } else {
    // A search that found nothing is reported here. The tried list is empty when the file was
    // found earlier but has gone since, and the error then gives the identifier alone.
    if (!rec::exists(file)) {
      std::string tried;
      for (const std::string& name : source_.tried())
        tried = tried.empty() ? name : rec::join({tried, ", ", name});
      throw Error{Error::Kind::missing_file, file, 0,
                  tried.empty() ? source_.id().padded()
                                : rec::join({source_.id().padded(), " (looked for ", tried, ")"})};
    }
    std::string operation, why;
    if (!rec::read_whole_file(file, storage_, operation, why))
      throw Error{Error::Kind::unreadable, file, 0, rec::join({operation, ": ", why})};
    bytes = storage_;
  }
  if (gzipped(bytes)) {
    // Decompression goes into a separate string because `bytes` may view storage_, and gunzip
    // clears its output before it reads any input.
    std::string plain, why;
    if (!gunzip(bytes, plain, why))
      throw Error{Error::Kind::unreadable, file, 0, rec::join({"cannot decompress: ", why})};
    storage_ = std::move(plain);
    // The move replaced the buffer that `bytes` may have viewed, so the view must be taken again.
    bytes = storage_;
  }
  text_ = rec::without_byte_order_mark(bytes);
  // This must follow the decompression and the removal of the byte order mark, since the format is
  // judged from the text and not from the suffix.
  if (detail::is_cif_text(text_)) cif_ = detail::read_cif_atoms(file, text_);
}

StructureText::~StructureText() = default;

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
    // These kinds have no wording of their own and leave the switch for the general line below it.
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
