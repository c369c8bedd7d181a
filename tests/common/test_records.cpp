// Formatted and free-form writes: the columns every layout produces.
#include "common/records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

using rec::format;
using rec::layout;

struct One {
  const char* desc;
  rec::Item item;
  const char* expected;
};

// One item through one layout: the record without its line feed.
TEST(FormattedWrite, SingleItemTable) {
  const double inf = std::numeric_limits<double>::infinity();
  const One cases[] = {
      // Fw.d: a zero before the point unless the field is exactly one too narrow
      {"(F6.3)", 0.5f, " 0.500"},
      {"(F5.3)", 0.5f, "0.500"},
      {"(F4.3)", 0.5f, ".500"},
      {"(F3.3)", 0.5f, "***"},
      {"(F4.3)", 12.0f, "****"},
      {"(F6.3)", -0.5f, "-0.500"},
      {"(F5.3)", -0.5f, "-.500"},
      {"(F4.3)", -0.5f, "****"},
      // values rounding to zero, and negative zero, have no minus sign
      {"(F8.3)", -0.0004f, "   0.000"},
      {"(F8.3)", -0.0f, "   0.000"},
      {"(F3.0)", -0.4, " 0."},
      {"(F3.0)", 12.0, "12."},
      {"(F10.2)", 1e300, "**********"},
      // the exact binary value is rounded: 2.0025 is 2.00249999..., 2.0015 is 2.00150000...06
      {"(F8.3)", 2.0025, "   2.002"},
      {"(F8.3)", 2.0015, "   2.002"},
      {"(F8.3)", 1.0005, "   1.000"},
      {"(F4.1)", 0.35, " 0.3"},
      // exact ties go to the even digit
      {"(F4.1)", 0.25, " 0.2"},
      {"(F4.1)", 0.75, " 0.8"},
      {"(F3.0)", 2.5, " 2."},
      {"(F3.0)", 3.5, " 4."},
      // a 4-byte real is its own binary value, not the decimal it came from
      {"(F12.9)", 0.1f, " 0.100000001"},
      {"(F12.9)", 0.1, " 0.100000000"},
      // widths from the kind of the item
      {"(F)", 1.0f, "      1.0000000"},
      {"(F)", 1.0, "       1.0000000000000000"},
      {"(F)", -2.5f, "     -2.5000000"},
      {"(E)", 1.0f, "  0.1000000E+01"},
      {"(E)", 1.0, "   0.1000000000000000E+01"},
      {"(E)", 0.05f, "  0.5000000E-01"},
      // Ew.d
      {"(E22.15)", -1.0, "-0.100000000000000E+01"},
      {"(E22.15)", 1.23456789012345, " 0.123456789012345E+01"},
      {"(E13.7)", 1e100, "0.1000000+101"},
      {"(E13.7)", 1e-100, "0.1000000E-99"},
      {"(E13.7)", 1e-101, "0.1000000-100"},
      {"(E10.3)", 0.0, " 0.000E+00"},
      {"(E10.3)", -0.0, " 0.000E+00"},
      {"(E10.3)", 0.99995, " 0.100E+01"},
      {"(E10.3)", 9.9996, " 0.100E+02"},
      {"(E10.3)", 0.12345, " 0.123E+00"},
      {"(E10.3)", 0.1235, " 0.123E+00"},  // 0.1235 is 0.12349999...
      {"(E10.3)", 0.125, " 0.125E+00"},
      {"(E9.3)", -1.0, "-.100E+01"},
      {"(E8.3)", -1.0, "********"},
      {"(E15.7)", 1e38f, "  0.1000000E+39"},  // 1e38f is 9.99999968e37
      {"(E15.7)", 3e38f, "  0.3000000E+39"},  // 3.00000000549e38
      {"(E22.15)", 5e-324, " 0.494065645841247-323"},
      // wide fields: every digit of the exact value
      {"(F42.40)", 0.1, "0.1000000000000000055511151231257827021182"},
      {"(F25.2)", 1e20, " 100000000000000000000.00"},
      {"(E60.50)", 2.0 / 3.0, "    0.66666666666666662965923251249478198587894439697266E+00"},
      // Iw, I
      {"(I5)", int32_t{-42}, "  -42"},
      {"(I2)", int32_t{123}, "**"},
      {"(I2)", int32_t{-1}, "-1"},
      {"(I1)", int32_t{-1}, "*"},
      {"(I0)", int32_t{123}, "123"},
      {"(I)", int32_t{7}, "           7"},
      {"(I)", int64_t{7}, "                       7"},
      {"(I)", int32_t{-2147483647 - 1}, " -2147483648"},
      {"(I8)", int64_t{1234567890123}, "********"},
      // A, Aw
      {"(A)", "abc ", "abc "},
      {"(A6)", "abc", "   abc"},
      {"(A2)", "abc", "ab"},
      {"(A3)", "abc", "abc"},
      {"(L)", true, " T"},
      {"(L3)", false, "  F"},
      // infinities and NaN
      {"(F9.3)", inf, " Infinity"},
      {"(F5.1)", -inf, " -Inf"},
      {"(F2.1)", inf, "**"},
      {"(E10.3)", std::nan(""), "       NaN"},
  };
  for (const One& c : cases)
    EXPECT_EQ(format(layout(c.desc), {c.item}), c.expected) << c.desc;

  // The single-field writers write the same text for every explicit width.
  for (const One& c : cases) {
    char op = 0;
    int w = 0, d = 0;
    if (std::sscanf(c.desc, "(%c%d.%d)", &op, &w, &d) < 2) continue;
    char buf[128 + rec::kFieldSlack];
    const rec::Item& it = c.item;
    const double real = it.kind == rec::Item::Kind::f32 ? it.v.f32 : it.v.f64;
    const int64_t whole = it.kind == rec::Item::Kind::i32 ? it.v.i32 : it.v.i64;
    char* end = nullptr;
    switch (op) {
      case 'A': end = rec::put_text_field(buf, it.text, w); break;
      case 'I': end = rec::put_int_field(buf, whole, w); break;
      case 'F': end = rec::put_fixed_field(buf, real, w, d); break;
      case 'E': end = rec::put_exp_field(buf, real, w, d); break;
      default: continue;
    }
    EXPECT_EQ(std::string(buf, end), c.expected) << c.desc;
  }
}

TEST(FormattedWrite, RecordsOfSeveralItems) {
  // the 17-character label of the range report, then " to "
  EXPECT_EQ(format(layout("(A,I5,A,I5)"), {"Model   Range  : ", int32_t{1}, " to ", int32_t{20}}),
            "Model   Range  :     1 to    20");
  // columns 1-6 text, 7-11 blank, 12-14 integer
  EXPECT_EQ(format(layout("(A6,5X,I3)"), {"HELIX ", int32_t{5}}), "HELIX        5");
  // 1-6 record name, 7-11 serial, 12-17 skipped, 18-20 residue, 22 chain, 23-26 residue number
  EXPECT_EQ(format(layout("(A6,I5,6x,A3,1x,A1,I4)"), {"ATOM  ", int32_t{1}, "MET", "A", int32_t{1}}),
            "ATOM      1      MET A   1");
  // 1-8 row, 9-16 column, 17-19 blank, 20-41 value
  EXPECT_EQ(format(layout("(2I8,3x,E22.15)"), {int32_t{1}, int32_t{229}, -0.5}),
            "       1     229   -0.500000000000000E+00");
  EXPECT_EQ(format(layout("(A,3(F5.3,A2))"), {"c ", 1.0f, ", ", 0.5f, ", ", 0.25f, "]"}),
            "c 1.000, 0.500, 0.250 ]");
  // layouts are case-insensitive and ignore blanks
  EXPECT_EQ(format(layout("( a , i 5 , 2 x , f 6 . 2 )"), {"x", int32_t{3}, 1.5f}), "x    3    1.50");
  // A text given to A keeps every blank of its declared length
  EXPECT_EQ(format(layout("(3A)"), {"ab ", " ", "c"}), "ab  c");
}

TEST(FormattedWrite, TrailingSkipsWriteNothing) {
  const std::string six = format(layout("(I5, 5(F12.6,4x) )"),
                                 {int32_t{1}, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
  EXPECT_EQ(six.size(), 81u);
  EXPECT_EQ(six, "    1    1.000000        2.000000        3.000000        4.000000        5.000000");
  EXPECT_EQ(format(layout("(7(F10.5,3x))"), {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f}).size(), 88u);
  // the skip before a data item with no value left is not written either
  EXPECT_EQ(format(layout("(I3,5X,I3)"), {int32_t{1}}), "  1");
  EXPECT_EQ(format(layout("(I3,A)"), {int32_t{1}}), "  1");
  EXPECT_EQ(format(layout("(6x,A)"), {}), "");
}

TEST(FormattedWrite, ReversionRestartsAtLastTopLevelGroup) {
  // no group: the whole layout again
  EXPECT_EQ(format(layout("(2I3)"), {int32_t{1}, int32_t{2}, int32_t{3}, int32_t{4}, int32_t{5}}),
            "  1  2\n  3  4\n  5");
  // the group with its repeat count, then what follows it
  EXPECT_EQ(format(layout("(A,2(I2),I3)"),
                   {"x", int32_t{1}, int32_t{2}, int32_t{3}, int32_t{4}, int32_t{5}, int32_t{6}}),
            "x 1 2  3\n 4 5  6");
  EXPECT_EQ(format(layout("(I5, 5(F12.6,4x) )"),
                   {int32_t{1}, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f}),
            "    1    1.000000        2.000000        3.000000        4.000000        5.000000\n"
            "    6.000000        7.000000");
  // the last top-level group, not an inner one
  EXPECT_EQ(format(layout("(A,2(I1,2(I2)))"),
                   {"a", int32_t{1}, int32_t{2}, int32_t{3}, int32_t{4}, int32_t{5}, int32_t{6},
                    int32_t{7}, int32_t{8}}),
            "a1 2 34 5 6\n7 8");
  EXPECT_EQ(format(layout("(I2/I2)"), {int32_t{1}, int32_t{2}}), " 1\n 2");
}

TEST(FormattedWrite, FormatToAppendsWholeRecords) {
  std::string out = "head\n";
  rec::format_to(out, layout("(A,I2)"), {"n=", int32_t{4}});
  rec::format_to(out, layout("(2I2)"), {int32_t{1}, int32_t{2}, int32_t{3}});
  EXPECT_EQ(out, "head\nn= 4\n 1 2\n 3\n");
}

// ---------------------------------------------------------------------------

std::string list(std::initializer_list<rec::Item> items) {
  std::string out;
  rec::list_to(out, items);
  return out;
}

TEST(FreeFormWrite, WorkedExamples) {
  EXPECT_EQ(list({"Total common site :  ", int32_t{42}}),
            " Total common site :             42\n");
  EXPECT_EQ(list({1.0f, 0.05f}), "    1.000000       5.0000000E-02\n");
}

struct Real {
  rec::Item item;
  const char* expected;
};

TEST(FreeFormWrite, RealsTable) {
  const Real cases[] = {
      // 4-byte: 15 columns; fixed form with 7 - k decimals in 11 columns and 4 blanks
      {0.0f, "   0.000000    "},
      {-0.0f, "   0.000000    "},
      {0.5f, "  0.5000000    "},
      {-0.5f, " -0.5000000    "},
      {5.0f, "   5.000000    "},
      {1234567.0f, "   1234567.    "},
      {-1234567.0f, "  -1234567.    "},
      {12345678.0f, "  1.2345678E+07"},
      {0.05f, "  5.0000000E-02"},
      {-0.05f, " -5.0000000E-02"},
      {1e-30f, "  1.0000000E-30"},
      {3.4028235e38f, "  3.4028235E+38"},
      // a shortest form longer than the field shows: the exact value rounded
      {1.0000001f, "   1.000000    "},      // 1.00000011920928955
      {0.99999976f, "  0.9999998    "},     // 0.99999976158142090
      {999.99976f, "   999.9998    "},      // 999.999755859375
      {99999.984f, "   99999.98    "},      // 99999.984375
      {1.23000005e-2f, "  1.2300001E-02"},  // 0.0123000005260109901
      {9999999.0f, "   9999999.    "},
      // 8-byte: 25 columns; 16 - k decimals in 20 columns and 5 blanks
      {0.0, "   0.000000000000000     "},
      {1.0, "   1.000000000000000     "},
      {0.1, "  0.1000000000000000     "},
      {1.0 / 3.0, "  0.3333333333333333     "},
      {0.1 + 0.2, "  0.3000000000000000     "},  // 0.30000000000000004
      {3.141592653589793, "   3.141592653589793     "},
      {1e15, "   1000000000000000.     "},
      {1e16, "  1.0000000000000000E+016"},
      {0.05, "  5.0000000000000000E-002"},
      {-0.05, " -5.0000000000000000E-002"},
      {1e300, "  1.0000000000000000E+300"},
      {0.09999999999999999, "  9.9999999999999990E-002"},
      {std::numeric_limits<double>::infinity(), "                 Infinity"},
  };
  for (const Real& c : cases) {
    const std::string got = list({c.item});
    EXPECT_EQ(got, std::string(" ") + c.expected + "\n") << c.expected;
  }
}

TEST(FreeFormWrite, SeparatorsAndJoinedTexts) {
  EXPECT_EQ(list({"a", "b", int32_t{1}, "c"}), " ab            1 c\n");
  EXPECT_EQ(list({int64_t{-5}}), std::string(" ") + std::string(22, ' ') + "-5\n");
  EXPECT_EQ(list({true, false}), "  T  F\n");
  EXPECT_EQ(list({std::string(59, ' ')}), std::string(60, ' ') + "\n");
  EXPECT_EQ(list({}), " \n");
  EXPECT_EQ(list({"x", 2.5f}), " x    2.500000    \n");
}

TEST(FreeFormWrite, RecordsEndBeforeColumnEighty) {
  // six integers end at column 78; the seventh would reach 91
  EXPECT_EQ(list({int32_t{1}, int32_t{2}, int32_t{3}, int32_t{4}, int32_t{5}, int32_t{6}, int32_t{7}}),
            "            1            2            3            4            5            6\n"
            "            7\n");
  const std::string t78(78, '=');
  // 79 columns stay on the record; 80 start a new one
  EXPECT_EQ(list({t78}), " " + t78 + "\n");
  EXPECT_EQ(list({t78, "x"}), " " + t78 + "\n x\n");
  EXPECT_EQ(list({std::string(77, '-'), "x"}), " " + std::string(77, '-') + "x\n");
  // a single long item is written whole
  EXPECT_EQ(list({std::string(120, 'a')}), " " + std::string(120, 'a') + "\n");
}

}  // namespace
