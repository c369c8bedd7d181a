// Structure identifiers.  A list or parameter file gives an identifier in
// its first columns; every file name and message holds it padded with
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
  // The columns an identifier fills.
  static constexpr std::size_t kColumns = 4;

  Identifier() : padded_(kColumns, ' ') {}
  // The text as read: blank-padded or cut to the identifier's columns.
  explicit Identifier(std::string_view text) : padded_(rec::pad(text, kColumns)) {}

  // As file names and messages hold it, blanks included.
  const std::string& padded() const { return padded_; }
  // Without its trailing blanks, as a name inside a file (an object, a title).
  std::string_view trimmed() const { return rec::trim(padded_); }
  // The file of this identifier with `suffix`: "1ubi" and "_Hessian.dat"
  // give "1ubi_Hessian.dat".
  std::string file(std::string_view suffix) const { return rec::join({padded_, suffix}); }

  friend bool operator==(const Identifier&, const Identifier&) = default;

 private:
  std::string padded_;
};

}  // namespace names
