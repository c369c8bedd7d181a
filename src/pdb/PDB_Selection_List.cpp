// The selection list file "Selection.inp".
#include <algorithm>

#include "common/records.hpp"
#include "pdb/pdb.hpp"
#include "pdb/selection_list.hpp"

namespace pdb {

namespace {

constexpr std::string_view kOperation = "reading the selections";

// The words of a line, split at blanks and tabs.
std::vector<std::string_view> words_of(std::string_view line) {
  // The words are views into `line`, so they hold only while its text does. read_entry copies into
  // the entry whatever it keeps.
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Blanks at the end of a line lead here with i equal to start, and no empty word is added.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The parts of `list` between its commas (empty ones too).
std::vector<std::string_view> items_of(std::string_view list) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    // "A,,B" gives "A", an empty item and "B", and an empty list gives one empty item. The callers
    // rely on this to refuse "chains=" and stray commas.
    items.push_back(list.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) return items;
    start = comma + 1;
  }
}

// Printable, without blanks or controls: a chain name or an alternate location
// as the structure files hold them.
bool printable_name(std::string_view name) {
  if (name.empty()) return false;
  for (char ch : name) {
    // Without the cast, bytes from 0x80 up could be negative and would pass for control
    // characters.
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f) return false;
  }
  // A name that rec::shown would alter is refused, so an accepted one reads the same in messages
  // and in selection_text as in the file.
  return rec::shown(name) == name;
}

// Turns the pieces of one entry line into values. Its methods either return a checked value or end
// in fail, so read_entry tests no results. The `word` they take along is the whole word from the
// file and serves only to quote it in the message. The InFile is held by reference and must
// outlive the reader.
class LineReader {
 public:
  LineReader(const rec::InFile& in, std::string id) : in_(in), id_(std::move(id)) {}

  [[noreturn]] void fail(std::initializer_list<std::string_view> pieces) const {
    in_.fail(kOperation, rec::join({"the selection of ", rec::quoted(id_), ": ", rec::join(pieces)}));
  }

  std::string chain(std::string_view name, std::string_view word) const {
    if (!printable_name(name))
      fail({"a chain name must be printable text without blanks, commas or controls: ",
            rec::quoted(word)});
    return std::string(name);
  }

  // A residue number, with an optional sign.
  int32_t number(std::string_view text, std::string_view word) const {
    int32_t v = 0;
    // Empty text, text with blanks and a lone sign are refused before rec::to_int is tried, since
    // at least one digit is required: "-5" goes on, "-" does not.
    const bool digits = !text.empty() && text.find_first_of(" \t") == std::string_view::npos &&
                        std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || !rec::to_int(text, v))
      fail({"a residue number must be an integer (of 4 bytes): ", rec::quoted(word)});
    return v;
  }

  // "CHAIN:FIRST-LAST" or "CHAIN:N".
  Selection::Span span(std::string_view item, std::string_view word) const {
    // The last colon separates, so a chain name may itself hold colons: "A:B:5" is residue 5 of
    // chain "A:B". An empty side, as in ":5" or "A:", is refused.
    const std::size_t colon = item.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == item.size())
      fail({"a residue span is CHAIN:FIRST-LAST (A:1-300) or CHAIN:N: ", rec::quoted(word)});
    Selection::Span s{chain(item.substr(0, colon), word), 0, 0};
    const std::string_view numbers = item.substr(colon + 1);
    // The dash between the numbers: the first one after a digit.
    std::size_t dash = std::string_view::npos;
    // Starting at 1 and asking for a digit in front keeps signs apart from the dash. In "-10--5"
    // the dash is at index 3, after the 0, which leaves -10 and -5; "-5" has no dash and is a
    // single residue.
    for (std::size_t i = 1; i < numbers.size(); ++i)
      if (numbers[i] == '-' && numbers[i - 1] >= '0' && numbers[i - 1] <= '9') {
        dash = i;
        break;
      }
    s.first = number(numbers.substr(0, dash), word);
    // Without a dash the span is one residue, first and last alike. A dash with nothing after it,
    // as in "5-", passes empty text to `number`, which refuses it.
    s.last = dash == std::string_view::npos ? s.first : number(numbers.substr(dash + 1), word);
    if (s.first > s.last)
      fail({"a residue span must not end before it begins: ", rec::quoted(word)});
    return s;
  }

 private:
  const rec::InFile& in_;
  std::string id_;
};

// Reads one structure line; `words` must not be empty. The entry is built apart and joins the list
// only after each check has passed, so a line that fails leaves the list as it was.
void read_entry(const rec::InFile& in, const std::vector<std::string_view>& words,
                SelectionList& list) {
  const std::string_view id = words[0];
  if (id.size() > kMaxSelectionIdentifier || !file_safe_identifier(id))
    in.fail(kOperation, rec::join({"a structure identifier is up to 64 letters, digits, _ - and .: ",
                                   rec::quoted(id)}));
  // Identifiers are compared as written, so two that differ only in case are two entries.
  for (const SelectionEntry& e : list.entries)
    if (e.id == id)
      in.fail(kOperation, rec::join({"the structure ", rec::quoted(id), " is listed on line ",
                                     rec::int_text(e.line), " already"}));
  const LineReader reader(in, std::string(id));
  SelectionEntry entry{std::string(id), {}, in.record_number()};
  Selection& s = entry.selection;
  std::vector<std::string_view> keys;
  for (std::size_t w = 1; w < words.size(); ++w) {
    const std::string_view word = words[w];
    // The first equals sign ends the key and later ones belong to the value: "altloc==" chooses
    // the location "=".
    const std::size_t eq = word.find('=');
    const std::string_view key = word.substr(0, eq);
    if (eq == std::string_view::npos ||
        (key != "chains" && key != "model" && key != "residues" && key != "altloc"))
      reader.fail({"expected chains=, model=, residues= or altloc=, found ", rec::quoted(word)});
    if (std::find(keys.begin(), keys.end(), key) != keys.end())
      reader.fail({rec::quoted(key), " is given twice: ", rec::quoted(word)});
    keys.push_back(key);
    const std::string_view value = word.substr(eq + 1);
    if (key == "chains") {
      for (std::string_view item : items_of(value)) s.chains.push_back(reader.chain(item, word));
    } else if (key == "residues") {
      for (std::string_view item : items_of(value)) s.residues.push_back(reader.span(item, word));
    } else if (key == "model") {
      int32_t m = 0;
      // Only digits are taken, so a sign is refused, and m < 1 refuses 0, the value that
      // selection_text treats as no model chosen.
      const bool digits = !value.empty() && value.find_first_not_of("0123456789") == value.npos;
      if (!digits || !rec::to_int(value, m) || m < 1)
        reader.fail({"a model is a MODEL number from 1 to 2147483647: ", rec::quoted(word)});
      s.model = m;
    } else {
      // The size counts bytes, so a character encoded in several bytes is refused.
      if (value.size() != 1 || !printable_name(value))
        reader.fail({"an alternate location is one printable character: ", rec::quoted(word)});
      s.altloc = std::string(value);
    }
  }
  // A span of a chain that chains= leaves out would select nothing.
  if (!s.chains.empty())
    for (const Selection::Span& span : s.residues)
      if (std::find(s.chains.begin(), s.chains.end(), span.chain) == s.chains.end())
        reader.fail({"the residues of chain ", rec::quoted(span.chain),
                     " lie outside the chains chosen by chains="});
  // The check of spans against chains= stands after the loop because the keys may come in either
  // order on the line.
  list.entries.push_back(std::move(entry));
}

}  // namespace

// The pointer leads into `entries`, so it holds only while the list exists and is not added to.
// Null means that the structure has no line of its own. The identifier is trimmed because the
// stored ones were split at blanks and have none.
const SelectionEntry* SelectionList::entry(const names::Identifier& id) const {
  const std::string_view want = id.trimmed();
  for (const SelectionEntry& e : entries)
    if (e.id == want) return &e;
  return nullptr;
}

// An entry that matches no identifier, perhaps a misspelled one, gets a warning and does not stop
// the run.
void warn_unused_selections(const SelectionList& list, const std::vector<names::Identifier>& ids) {
  for (const SelectionEntry& e : list.entries) {
    const bool used = std::any_of(ids.begin(), ids.end(),
                                  [&](const names::Identifier& id) { return id.trimmed() == e.id; });
    if (!used)
      rec::OutFile::error().record(rec::join(
          {"Warning! [", kSelectionFile, "] line ", rec::int_text(e.line), " selects part of ",
           rec::quoted(e.id), ", which is no structure of this run (identifiers match as "
           "written, case included); it chooses nothing."}));
  }
}

// Writes a selection back in the syntax that read_entry takes, in a fixed order of keys whatever
// the order in the file was. Chains A and B with model 2 and one span give "chains=A,B model=2
// residues=A:1-300", and a selection without any choice gives "all".
std::string selection_text(const Selection& selection) {
  std::string text;
  auto word = [&](std::string_view key, const std::string& value) {
    text += rec::join({text.empty() ? "" : " ", key, "=", rec::shown(value)});
  };
  std::string list;
  for (const std::string& c : selection.chains) list += (list.empty() ? "" : ",") + c;
  if (!list.empty()) word("chains", list);
  if (selection.model != 0) word("model", rec::int_text(selection.model));
  list.clear();
  for (const Selection::Span& r : selection.residues) {
    if (!list.empty()) list += ',';
    list += rec::join({r.chain, ":", rec::int_text(r.first)});
    // A single residue is written without a dash, as A:5, and a span of negative numbers as
    // A:-10--5, which LineReader::span splits correctly.
    if (r.last != r.first) list += rec::join({"-", rec::int_text(r.last)});
  }
  if (!list.empty()) word("residues", list);
  if (!selection.altloc.empty()) word("altloc", selection.altloc);
  return text.empty() ? std::string("all") : text;
}

// A file that does not exist is no error: the list comes back empty. An existing file must have a
// label line, which is passed over unread, and a closing "====" line; without either, the load
// fails.
SelectionList read_selection_list(const std::string& name) {
  SelectionList list;
  if (!rec::exists(name)) return list;
  rec::InFile in(name);
  std::string_view line;
  if (!in.next(line)) in.fail(kOperation, "the file ends before its label line");
  for (;;) {
    if (!in.next(line)) in.fail(kOperation, "the file ends before its \"====\" line");
    // Only the first four characters count, so a longer row of equals signs ends the list too, and
    // whatever follows it is not read.
    if (line.substr(0, 4) == "====") break;
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty()) continue;
    // The second word tells this setting from a structure named "pairing": "pairing chains=A" has
    // an equals sign there and is read as an entry, as is "pairing" alone.
    if (words[0] == "pairing" && words.size() >= 2 && words[1].find('=') == std::string_view::npos) {
      if (words.size() != 2 || words[1] != "sequence")
        in.fail(kOperation, rec::join({"the one pairing this file can choose is \"pairing sequence\": ",
                                       rec::quoted(rec::trim(line))}));
      list.pairing_sequence = true;
      continue;
    }
    read_entry(in, words, list);
  }
  in.close();
  return list;
}

}  // namespace pdb
