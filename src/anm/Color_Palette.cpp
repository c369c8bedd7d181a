// Colour names to red, green, blue through "Color Palette.dat".
//
// Palette layout: a title line (first 40 columns read), then one colour per
// line, "(A15,2x,3(F4.2,4x))":
//    1-15 name (lower case)   18-21 red   26-29 green   34-37 blue
// ended by a line of fifteen "=" or by the end of the file.  The palette is
// read once; every look-up then scans its records.
#include <cstdint>
#include <string>

#include "anm/anm.hpp"

namespace anm {

namespace {

const char* const kFile = "Color Palette.dat";

// The name of a record, columns 1-15.
rec::Status read_name(std::string_view record, std::string& name) {
  static const rec::Format kName("(A15)");
  return rec::read_record(record, kName, {rec::Target(name, 15)});
}

}  // namespace

Palette Palette::read() {
  Palette p;
  // A missing palette holds no colour.
  if (!rec::exists(kFile)) return p;
  rec::InFile in(kFile);
  std::string_view line;
  std::string name;
  if (in.next(line))  // the title
    while (in.next(line)) {
      if (read_name(line, name) != rec::Status::ok) break;
      if (name == "===============") break;
      p.records_.emplace_back(line);
    }
  in.close();
  return p;
}

void Palette::look_up(std::string& color_name, float& red, float& green, float& blue,
                      int32_t& found) const {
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
  // The first record of the name; one whose values do not read holds no
  // colour.
  static const rec::Format kColor("(A15,2x,3(F4.2,4x))");
  std::string text;
  for (const std::string& record : records_) {
    if (read_name(record, text) != rec::Status::ok) break;
    if (text != color_name) continue;
    float r = 1.0f, g = 1.0f, b = 1.0f;
    if (rec::read_record(record, kColor, {rec::Target(text, 15), r, g, b}) == rec::Status::ok) {
      color_name = text;
      red = r;
      green = g;
      blue = b;
      found = 1;
    }
    break;
  }
}

void color_palette(std::string& color_name, float& red, float& green, float& blue,
                   int32_t& found) {
  Palette::read().look_up(color_name, red, green, blue, found);
}

}  // namespace anm
