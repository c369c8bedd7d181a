#include "common/Usage.hpp"

#include <algorithm>
#include <string>

#include "common/records.hpp"
#include "common/version.hpp"

namespace rec {

namespace {

// Width of the name column: the longest name of all the lists.
std::size_t name_width(const Usage& u) {
  std::size_t w = 0;
  for (const auto* list : {&u.needs, &u.may_read, &u.writes, &u.statuses})
    for (const Note& n : *list) w = std::max(w, n.name.size());
  return w;
}

// One line of a list: two blanks, the name blank-padded to `width`, two
// blanks and the meaning.
std::string note_line(const Note& n, std::size_t width) {
  return rec::join({"  ", rec::pad(n.name, width), "  ", n.meaning});
}

void add_list(std::vector<std::string>& text, const std::string& heading,
              const std::vector<Note>& notes, std::size_t width) {
  if (notes.empty()) return;
  text.push_back(heading);
  for (const Note& n : notes) text.push_back(note_line(n, width));
}

std::string usage_line(const Usage& u) {
  return rec::join({"Usage: ", u.program, " [--help | -h | --version]"});
}

}  // namespace

std::vector<std::string> help_text(const Usage& u) {
  const std::size_t width = name_width(u);
  std::vector<std::string> text;
  text.push_back(usage_line(u));
  text.emplace_back();
  for (std::string_view line : u.what) text.emplace_back(line);
  text.emplace_back();
  add_list(text,
           rec::join({"Run ", u.program, " with no arguments inside a working directory that holds:"}),
           u.needs, width);
  add_list(text, "and, when present or named there:", u.may_read, width);
  add_list(text, "It writes into the same directory:", u.writes, width);
  add_list(text, "Exit statuses:", u.statuses, width);
  text.emplace_back(
      "Every file is described line by line in docs/files.md (installed as "
      "share/doc/coarse_grained_tools/files.md).");
  return text;
}

int handle_arguments(const Usage& u, int argc, const char* const* argv) {
  if (argc <= 1) return -1;
  rec::OutFile& con = rec::OutFile::console();
  const std::string_view arg = argv[1];
  if (argc == 2 && (arg == "--help" || arg == "-h")) {
    for (const std::string& line : help_text(u)) con.record(line);
    con.flush();
    return 0;
  }
  if (argc == 2 && arg == "--version") {
    con.record(rec::join({u.program, " ", kVersion}));
    con.flush();
    return 0;
  }
  rec::OutFile& err = rec::OutFile::error();
  const std::string_view bad = (arg == "--help" || arg == "-h" || arg == "--version") ? argv[2] : arg;
  err.record(rec::join({u.program, ": unknown argument [", rec::shown(bad), "]"}));
  err.record(usage_line(u));
  err.record(rec::join({"Run '", u.program, " --help' for the files it reads and writes."}));
  return kUsageStatus;
}

bool note_if_missing(const Usage& u, const std::string& file) {
  if (rec::exists(file)) return true;
  rec::OutFile& err = rec::OutFile::error();
  err.record(rec::join({u.program, " needs these files in the working directory:"}));
  const std::size_t width = name_width(u);
  for (const Note& n : u.needs) err.record(note_line(n, width));
  err.record(rec::join({"Run '", u.program, " --help' for the rest."}));
  return false;
}

}  // namespace rec
