// Structure identifiers.  A list or parameter file gives an identifier as
// the first word of its line (up to kMaxLength characters); every file name
// and message holds it as read, and one shorter than kColumns padded with
// blanks to those columns ("1ab" is "1ab ", so its structure file is
// "1ab .pdb").  An Identifier pads once, where the text is read, and makes
// the file names from it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/records.hpp"

namespace names {

class Identifier {
 public:
  // The columns an identifier fills at least.
  static constexpr std::size_t kColumns = 4;
  // The longest identifier a file name is made of; a longer word is kept
  // one character longer, so that the check of an identifier refuses it.
  static constexpr std::size_t kMaxLength = 64;

  Identifier() : padded_(kColumns, ' ') {}
  // The first word of the text (leading blanks skipped, up to the next blank
  // or tab), blank-padded to the identifier's columns.
  explicit Identifier(std::string_view text) : padded_(first_word(text)) {
    if (padded_.size() < kColumns) padded_.resize(kColumns, ' ');
  }

  // As file names and messages hold it, blanks included.
  const std::string& padded() const { return padded_; }
  // Without its trailing blanks, as a name inside a file (an object, a title).
  std::string_view trimmed() const { return rec::trim(padded_); }
  // The file of this identifier with `suffix`: "1ubi" and "_Hessian.dat"
  // give "1ubi_Hessian.dat".
  std::string file(std::string_view suffix) const { return rec::join({padded_, suffix}); }

  friend bool operator==(const Identifier&, const Identifier&) = default;

  // The first word of `text`, at most kMaxLength + 1 characters.
  static std::string_view first_word(std::string_view text) {
    std::size_t b = 0;
    while (b < text.size() && (text[b] == ' ' || text[b] == '\t')) ++b;
    std::size_t e = b;
    while (e < text.size() && text[e] != ' ' && text[e] != '\t' && e - b <= kMaxLength) ++e;
    return text.substr(b, e - b);
  }

 private:
  std::string padded_;
};

}  // namespace names
