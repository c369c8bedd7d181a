// Command-line help of the suite's programs.  Every program runs its batch
// with no arguments (or with the options of its own, such as pathway's
// --yes); `--help` / `-h` describe it, `--version` names the version, and
// anything else is refused.  Each program describes itself once, in a
// `Usage`, and its main hands argv to `handle_arguments`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// One line of a help list: a file (or an option, or an exit status) and its
// meaning.  A name never holds two blanks in a row: in the help the name
// ends at the first two blanks.  The file lists are the tables "Files of
// PROGRAM" of docs/files.md, word for word (a test compares them).
struct Note {
  std::string_view name;
  std::string_view meaning;
};

struct Usage {
  std::string_view program;           // the executable's name
  std::vector<std::string_view> what;  // what the program does, line by line
  std::vector<Note> needs;            // files it always needs in the working directory
  std::vector<Note> may_read;         // files it reads when present or chosen
  std::vector<Note> writes;           // files it writes
  std::vector<Note> options;          // options of a batch run ("--yes"), may be none
  std::vector<Note> statuses;         // exit statuses ("0", "1", ...)
};

// The exit status of a refused argument.
inline constexpr int kUsageStatus = 2;

// Handles the command line: no argument, or only options of the program,
// gives -1 (run the batch); --help or -h prints the help on the console and
// gives 0; --version prints the version and gives 0 (either of them may come
// with options, never with the other); anything else prints the usage on
// the error stream and gives kUsageStatus.
int handle_arguments(const Usage& usage, int argc, const char* const* argv);

// Whether the option is among the arguments (once handle_arguments has
// accepted them).
bool option_given(int argc, const char* const* argv, std::string_view option);

// The full help text, record by record, as --help prints it.
std::vector<std::string> help_text(const Usage& usage);

// When `file` is missing from the working directory, lists on the error
// stream the files the program needs there and gives false (every caller
// then meets the missing file and stops, so the list comes once a run).
// The caller then opens the file as usual, so that its own failure follows.
bool note_if_missing(const Usage& usage, const std::string& file);

}  // namespace cli
