/*
 * Turns a program's description of itself into its help, its version line or a refusal, and tells
 * the caller whether to go on with the batch. The whole command line is checked before help or
 * version is printed, so a bad argument after --help still ends in a refusal. Help and refusal
 * share the usage lines, and help and the missing-file list share the layout of notes. Answers
 * that were asked for go to the console, complaints to the error stream.
 */
#include "common/Usage.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "common/records.hpp"
#include "common/version.hpp"

namespace cli {

namespace {

// Width of the name column: the longest name of all the lists.
std::size_t name_width(const Usage& u) {
  // One width for all the lists keeps the meanings in a single column down the whole help.
  std::size_t w = 0;
  for (const auto* list : {&u.needs, &u.may_read, &u.writes, &u.options, &u.statuses})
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
  // An empty list drops its heading too.
  if (notes.empty()) return;
  text.push_back(heading);
  for (const Note& n : notes) text.push_back(note_line(n, width));
}

// The usage: the line of --help, -h and --version (and of a run without
// arguments), then, for a program with options, the line of a run with them.
std::vector<std::string> usage_lines(const Usage& u) {
  std::vector<std::string> lines{rec::join({"Usage: ", u.program, " [--help | -h | --version]"})};
  if (!u.options.empty()) {
    // The seven blanks match "Usage: ", so the program's name stands under itself.
    std::string run = rec::join({"       ", u.program});
    for (const Note& o : u.options) run += rec::join({" [", o.name, "]"});
    lines.push_back(std::move(run));
  }
  return lines;
}

bool is_information(std::string_view arg) { return arg == "--help" || arg == "-h" || arg == "--version"; }

bool is_option(const Usage& u, std::string_view arg) {
  return std::any_of(u.options.begin(), u.options.end(), [&](const Note& o) { return o.name == arg; });
}

int refuse(const Usage& u, std::string_view bad) {
  rec::OutFile& err = rec::OutFile::error();
  err.record(rec::join({u.program, ": unknown argument [", rec::shown(bad), "]"}));
  for (const std::string& line : usage_lines(u)) err.record(line);
  err.record(rec::join({"Run '", u.program, " --help' for the files it reads and writes."}));
  return kUsageStatus;
}

}  // namespace

std::vector<std::string> help_text(const Usage& u) {
  const std::size_t width = name_width(u);
  std::vector<std::string> text = usage_lines(u);
  text.emplace_back();
  for (std::string_view line : u.what) text.emplace_back(line);
  text.emplace_back();
  const std::string_view arguments = u.options.empty() ? " with no arguments" : " with no arguments or its options";
  add_list(text, rec::join({"Run ", u.program, arguments, " inside a working directory that holds:"}), u.needs,
           width);
  add_list(text, "and, when present or named there:", u.may_read, width);
  add_list(text, "It writes into the same directory:", u.writes, width);
  add_list(text, "Options:", u.options, width);
  add_list(text, "Exit statuses:", u.statuses, width);
  text.emplace_back(
      "Every file is described line by line in docs/files.md (installed as "
      "share/doc/coarse_grained_tools/files.md).");
  return text;
}

int handle_arguments(const Usage& u, int argc, const char* const* argv) {
  std::string_view information;  // the --help, -h or --version given
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    // Options are only passed over here; option_given finds them afterwards.
    if (is_option(u, arg)) continue;
    // A second information argument is refused even when it repeats the first: "--help --help"
    // reports the second one.
    if (!is_information(arg) || !information.empty()) return refuse(u, arg);
    information = arg;
  }
  // -1 is no exit status: it tells the caller to run the batch.
  if (information.empty()) return -1;
  rec::OutFile& con = rec::OutFile::console();
  if (information == "--version") {
    con.record(rec::join({u.program, " ", rec::kVersion}));
  } else {
    for (const std::string& line : help_text(u)) con.record(line);
  }
  // A write that fails in this flush ends the process with status 1 before 0 can be returned.
  con.flush();
  return 0;
}

bool option_given(int argc, const char* const* argv, std::string_view option) {
  // Starts at 1 because argv[0] is conventionally the program's name.
  for (int k = 1; k < argc; ++k)
    if (option == argv[k]) return true;
  return false;
}

bool note_if_missing(const Usage& u, const std::string& file) {
  // A directory of that name, or an empty name, counts as missing.
  if (rec::exists(file)) return true;
  rec::OutFile& err = rec::OutFile::error();
  err.record(rec::join({u.program, " needs these files in the working directory:"}));
  const std::size_t width = name_width(u);
  // Lists every needed file, including those that are present.
  for (const Note& n : u.needs) err.record(note_line(n, width));
  err.record(rec::join({"Run '", u.program, " --help' for the rest."}));
  return false;
}

}  // namespace cli
