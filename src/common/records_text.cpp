// Integers in message texts.
#include "common/records.hpp"

namespace rec {

std::string int_text(int64_t value) {
  static const Format kInt("(I24)");
  const std::string s = format(kInt, {value});
  return s.substr(s.find_first_not_of(' '));
}

}  // namespace rec
