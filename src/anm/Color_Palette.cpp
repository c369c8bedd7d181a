// Colour names to red, green, blue through "Color Palette.dat".
//
// Palette layout: a title line (first 40 columns read), then one colour per
// line, "(A15,2x,3(F4.2,4x))":
//    1-15 name (lower case)   18-21 red   26-29 green   34-37 blue
// ended by a line of fifteen "=" or by the end of the file.
#include <cstdint>
#include <string>

#include "anm/anm.hpp"

namespace anm {

void color_palette(std::string& color_name, float& red, float& green, float& blue,
                   int32_t& found) {
  // 1-2. Lower case; letters, digits and '_' kept, anything else a blank;
  // gray spelled grey.
  color_name = rec::pad(color_name, 15);
  for (char& c : color_name) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      c = ' ';
  }
  if (color_name.compare(0, 4, "gray") == 0) color_name.replace(0, 4, "grey");

  found = 0;
  red = green = blue = 1.0f;
  static const char* const kFile = "Color Palette.dat";
  // A missing palette holds no colour.
  if (!rec::exists(kFile)) return;
  static const rec::Format kTitle("(A40)");
  static const rec::Format kName("(A15)");
  static const rec::Format kColor("(A15,2x,3(F4.2,4x))");
  rec::InFile in(kFile);
  std::string text;
  (void)in.try_read(kTitle, {rec::Target(text, 40)});
  for (;;) {
    if (in.try_read(kName, {rec::Target(text, 15)}) != rec::Status::ok) break;
    if (text == "===============") break;
    if (text == color_name) {
      in.backspace();
      float r = 1.0f, g = 1.0f, b = 1.0f;
      if (in.try_read(kColor, {rec::Target(text, 15), r, g, b}) == rec::Status::ok) {
        color_name = text;
        red = r;
        green = g;
        blue = b;
        found = 1;
      }
      break;
    }
  }
  in.close();
}

}  // namespace anm
