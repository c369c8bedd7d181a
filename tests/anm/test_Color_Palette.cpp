// The colour palette: name normalisation and the look-up in "Color Palette.dat".
#include <gtest/gtest.h>

#include <string>

#include "anm/anm.hpp"
#include "anm_fixture.hpp"

namespace {

// A palette record: 1-15 name, 18-21 red, 26-29 green, 34-37 blue.
std::string color(const std::string& name, const char* r, const char* g, const char* b) {
  // Padding the name to 17 columns puts red at 18-21. The four blanks after each number then put
  // green at 26-29 and blue at 34-37.
  return rec::pad(name, 17) + anmtest::right(r, 4) + "    " + anmtest::right(g, 4) + "    " +
         anmtest::right(b, 4) + "\n";
}

// The name goes in as requested and comes back normalised, so it is kept beside the results.
struct Found {
  std::string name;
  float r, g, b;
  int32_t found;
};

Found look_up(const std::string& name) {
  // The -1 values cannot come from a look-up, which gives 1.0 for a colour not found, so an output
  // left unset shows up in the checks.
  Found f{name, -1, -1, -1, -1};
  anm::color_palette(f.name, f.r, f.g, f.b, f.found);
  return f;
}

// The palette is opened by its bare name, so each test needs its own working directory.
class Palette : public anmtest::InAnmDir {};

}  // namespace

TEST_F(Palette, NamesAreNormalisedBeforeTheLookUp) {
  dir_.write("Color Palette.dat", "Colours\n" + color("grey", "0.50", "0.50", "0.50") +
                                      color("grey50", "0.25", "0.25", "0.25") +
                                      color("light blue", "0.75", "0.75", "1.00") +
                                      color("twice", "0.10", "0.20", "0.30") + color("twice", "0.90", "0.90", "0.90") +
                                      color("hundredths", "   1", "1.00", " .25") + "===============\n" +
                                      color("late", "0.00", "0.00", "0.00"));
  struct Case {
    const char* request;
    const char* normalised;
    float r, g, b;
    int32_t found;
  };
  // The first of two equal names wins, and "late" lies behind the terminator. "   1" has no
  // decimal point, so its last two digits are decimals and it reads as 0.01, while " .25" keeps
  // its own point. "greyish" shows that a palette name must match whole.
  for (const Case& c : {Case{"GREY", "grey", 0.5f, 0.5f, 0.5f, 1}, Case{"Grey", "grey", 0.5f, 0.5f, 0.5f, 1},
                        Case{"gray", "grey", 0.5f, 0.5f, 0.5f, 1}, Case{"Gray50", "grey50", 0.25f, 0.25f, 0.25f, 1},
                        Case{"light-blue", "light blue", 0.75f, 0.75f, 1.0f, 1},
                        Case{"twice", "twice", 0.1f, 0.2f, 0.3f, 1},
                        Case{"hundredths", "hundredths", 0.01f, 1.0f, 0.25f, 1},
                        Case{"late", "late", 1.0f, 1.0f, 1.0f, 0}, Case{"greyish", "greyish", 1.0f, 1.0f, 1.0f, 0}}) {
    SCOPED_TRACE(c.request);
    const Found f = look_up(c.request);
    EXPECT_EQ(f.name, rec::pad(c.normalised, 15));
    EXPECT_EQ(f.found, c.found);
    EXPECT_EQ(f.r, c.r);
    EXPECT_EQ(f.g, c.g);
    EXPECT_EQ(f.b, c.b);
  }
}

TEST_F(Palette, UnreadableOrMissingPaletteFindsNothing) {
  // One unreadable component is enough to make the colour count as not found.
  dir_.write("Color Palette.dat", "Colours\n" + color("red", "1.00", "x.00", "0.00"));
  Found f = look_up("red");
  EXPECT_EQ(f.found, 0);
  std::remove("Color Palette.dat");
  f = look_up("red");
  EXPECT_EQ(f.found, 0);
  // A failed look-up still sets the colour, to white.
  EXPECT_EQ(f.r, 1.0f);
  EXPECT_FALSE(dir_.has("Color Palette.dat"));
  // An empty file lacks even the title line, and must end in "not found" rather than a stop.
  dir_.write("Color Palette.dat", "");
  EXPECT_EQ(look_up("red").found, 0);
}

TEST_F(Palette, ShippedPaletteHoldsTheCommonColours) {
  dir_.example("Color Palette.dat");
  for (const char* name : {"red", "green", "blue", "white", "black", "grey", "grey50", "grey70", "yellow",
                           "orange", "cyan", "magenta", "purple", "pink", "brown"})
    EXPECT_EQ(look_up(name).found, 1) << name;
  // The capital letter checks the normalisation against the shipped file as well.
  const Found red = look_up("Red");
  EXPECT_EQ(red.r, 1.0f);
  EXPECT_EQ(red.g, 0.0f);
  EXPECT_EQ(red.b, 0.0f);
}
