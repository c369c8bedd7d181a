// Formatted and free-form reads, field conversions, files and scratch storage.
#include "common/records.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>

#include "support/scratch.hpp"
#include "support/stop_check.hpp"
#include "support/test_support.hpp"

namespace {

using rec::layout;
using rec::Status;
using rec::Target;

float f32(const char* text) {
  float v = 0;
  std::from_chars(text, text + std::char_traits<char>::length(text), v);
  return v;
}

// ---------------------------------------------------------------------------
// Field conversions.

struct RealField {
  const char* field;
  int d;
  const char* value;  // the decimal the field stands for; "" for an error
};

TEST(FieldConversion, RealsTable) {
  const RealField cases[] = {
      {"  1234", 2, "12.34"},  // no point: the last d digits are decimals
      {" 12.3 ", 2, "12.3"},
      {"      ", 2, "0"},
      {"1 2 3", 2, "1.23"},  // blanks are ignored
      {"-.5", 2, "-0.5"},
      {"+7.", 2, "7"},
      {"1.5E2", 2, "150"},
      {"1.5e+2", 2, "150"},
      {"1.5D-2", 2, "0.015"},
      {"1.5-3", 2, "0.0015"},  // an exponent given by its sign alone
      {"1.5+3", 2, "1500"},
      {"15E1", 2, "1.5"},  // implied decimals, then the exponent
      {"1.5 E 2", 2, "150"},
      {"1e-50", 0, "0"},  // below the smallest 4-byte real
      {"1e39", 0, ""},    // above the largest
      {"abc", 2, ""},
      {"1.2.3", 2, ""},
      {"1.5E", 2, ""},
      {"-", 2, ""},
      {".", 2, ""},
      {"12a", 2, ""},
      {"1,5", 2, ""},
  };
  for (const RealField& c : cases) {
    float v = -99.0f;
    const bool ok = rec::to_real(c.field, c.d, v);
    if (*c.value == '\0') {
      EXPECT_FALSE(ok) << c.field;
    } else {
      EXPECT_TRUE(ok) << c.field;
      EXPECT_EQ(v, f32(c.value)) << c.field;
    }
  }
  double d = 0;
  EXPECT_TRUE(rec::to_real("  -1.25D+300", 0, d));
  EXPECT_EQ(d, -1.25e300);
  EXPECT_FALSE(rec::to_real("1e400", 0, d));
  // No read gives a value that is not finite.
  for (const char* word : {"Infinity", "inf", "-INF", "NaN", "nan"}) EXPECT_FALSE(rec::to_real(word, 0, d)) << word;
}

TEST(FieldConversion, TextToFourByteRealIsOneRounding) {
  // Just above half-way between the 4-byte reals 1 and 1 + 2^-23; through a
  // double it would land on the tie and round to even (1.0).
  float v = 0;
  ASSERT_TRUE(rec::to_real("1.00000005960464477539062500001", 0, v));
  EXPECT_EQ(v, 1.0f + 0x1p-23f);
  ASSERT_TRUE(rec::to_real("1.000000059604644775390625", 0, v));  // the tie itself
  EXPECT_EQ(v, 1.0f);
}

TEST(FieldConversion, Integers) {
  struct Case {
    const char* field;
    bool ok;
    int32_t value;
  } cases[] = {
      {"  -42", true, -42}, {"     ", true, 0},     {"1 2", true, 12},  {"+7", true, 7},
      {"2147483647", true, 2147483647},              {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},                      {"1.0", false, 0},  {"abc", false, 0},
      {"-", false, 0},      {"1-", false, 0},
  };
  for (const Case& c : cases) {
    int32_t v = 99;
    EXPECT_EQ(rec::to_int(c.field, v), c.ok) << c.field;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.field;
    }
  }
  int64_t w = 0;
  EXPECT_TRUE(rec::to_int(" 99999999999", w));
  EXPECT_EQ(w, 99999999999);
}

TEST(FieldConversion, ColumnsCutToWhatExists) {
  EXPECT_EQ(rec::columns("ATOM      1  N", 13, 4), " N");
  EXPECT_EQ(rec::columns("ATOM", 7, 4), "");
  EXPECT_EQ(rec::columns("ATOM  ", 1, 6), "ATOM  ");
}

TEST(TextValues, PadJoinCompareTrim) {
  EXPECT_EQ(rec::pad("1ab", 4), "1ab ");
  EXPECT_EQ(rec::pad("1abcd", 4), "1abc");
  EXPECT_EQ(rec::join({rec::pad("1ab", 4), ".pdb"}), "1ab .pdb");
  EXPECT_TRUE(rec::same("CA", "CA  "));
  EXPECT_TRUE(rec::same("", "   "));
  EXPECT_FALSE(rec::same("CA", " CA"));
  EXPECT_FALSE(rec::same("CA  x", "CA"));
  EXPECT_EQ(rec::trim("ab  "), "ab");
  EXPECT_EQ(rec::trim("  "), "");
}

// The one escape rule of every message that quotes outside text.
TEST(TextValues, ShownEscapesEveryByteThatIsNotPrintableUtf8) {
  using namespace std::string_literals;
  const struct {
    std::string in, out;
  } cases[] = {
      {"1ab .pdb", "1ab .pdb"},
      // C0 controls, NUL included, and DEL.
      {"a\x1b[31mb", "a\\x1b[31mb"},
      {"\t\n\r"s + '\0' + "\x1f", "\\x09\\x0a\\x0d\\x00\\x1f"},
      {"x\x7fy", "x\\x7fy"},
      // The backslash, so that "\x1b" as typed is not taken for ESC.
      {"\\x1b", "\\\\x1b"},
      // C1 controls: raw bytes alone, and U+0080-U+009F as UTF-8.
      {"a\x85" "b\x9b" "c\x80", "a\\x85b\\x9bc\\x80"},
      {"\xc2\x80 \xc2\x9b \xc2\x9f", "\\xc2\\x80 \\xc2\\x9b \\xc2\\x9f"},
      // Printable UTF-8 of every length is kept, from the first one past C1.
      {"\xc2\xa0\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf",
       "\xc2\xa0\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"},
      {"\xed\x9f\xbf \xee\x80\x80 \xe0\xa0\x80 \xf0\x90\x80\x80",
       "\xed\x9f\xbf \xee\x80\x80 \xe0\xa0\x80 \xf0\x90\x80\x80"},
      // Overlong forms (of "/", of U+07FF, of U+FFFF).
      {"\xc0\xaf \xc1\xbf", "\\xc0\\xaf \\xc1\\xbf"},
      {"\xe0\x9f\xbf", "\\xe0\\x9f\\xbf"},
      {"\xf0\x8f\xbf\xbf", "\\xf0\\x8f\\xbf\\xbf"},
      // Surrogates, code points above U+10FFFF, bytes above 0xF4.
      {"\xed\xa0\x80\xed\xbf\xbf", "\\xed\\xa0\\x80\\xed\\xbf\\xbf"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"\xf5\x80 \xfe\xff", "\\xf5\\x80 \\xfe\\xff"},
      // Sequences cut short, by the end or by another character.
      {"\xe2\x82", "\\xe2\\x82"},
      {"\xf0\x9f\x98" "a", "\\xf0\\x9f\\x98a"},
      {"\xc3 \xc3\xa9", "\\xc3 \xc3\xa9"},
      // A stray continuation byte after a whole character.
      {"\xc3\xa9\xa9", "\xc3\xa9\\xa9"},
  };
  for (const auto& c : cases) EXPECT_EQ(rec::shown(c.in), c.out) << c.out;
}

// ---------------------------------------------------------------------------
// Formatted reads of in-memory records.

TEST(FormattedRead, TextRules) {
  std::string s;
  // Aw with w at least the target's length: the rightmost characters
  EXPECT_EQ(rec::read_record("1ake", layout("(A4)"), {Target(s, 4)}), Status::ok);
  EXPECT_EQ(s, "1ake");
  EXPECT_EQ(rec::read_record("1a", layout("(A4)"), {Target(s, 4)}), Status::ok);
  EXPECT_EQ(s, "1a  ");
  EXPECT_EQ(rec::read_record("xx1ake", layout("(A6)"), {Target(s, 4)}), Status::ok);
  EXPECT_EQ(s, "1ake");
  EXPECT_EQ(rec::read_record("xx1a", layout("(A6)"), {Target(s, 4)}), Status::ok);  // columns 5-6 are blanks
  EXPECT_EQ(s, "1a  ");
  // w smaller: left-aligned, blank-padded
  EXPECT_EQ(rec::read_record("1ake", layout("(A2)"), {Target(s, 4)}), Status::ok);
  EXPECT_EQ(s, "1a  ");
  // A alone: as many columns as the target holds
  EXPECT_EQ(rec::read_record("1ake.pdb", layout("(A)"), {Target(s, 4)}), Status::ok);
  EXPECT_EQ(s, "1ake");
  EXPECT_EQ(rec::read_record("", layout("(A)"), {Target(s, 3)}), Status::ok);
  EXPECT_EQ(s, "   ");
  std::array<char, 3> code{};
  EXPECT_EQ(rec::read_record("ALA", layout("(A)"), {code}), Status::ok);
  EXPECT_EQ(std::string(code.data(), 3), "ALA");
}

TEST(FormattedRead, StructureAndTableRecords) {
  std::string name, res, chain;
  int32_t serial = 0, resno = 0;
  const std::string atom =
      "ATOM      1  N   MET A   1      27.340  24.430   2.614  1.00  9.67           N";
  ASSERT_EQ(rec::read_record(atom, layout("(A6,I5,6x,A3,1x,A1,I4)"),
                             {Target(name, 6), serial, Target(res, 3), Target(chain, 1), resno}),
            Status::ok);
  EXPECT_EQ(name, "ATOM  ");
  EXPECT_EQ(serial, 1);
  EXPECT_EQ(res, "MET");
  EXPECT_EQ(chain, "A");
  EXPECT_EQ(resno, 1);

  // colour table: F4.2 fields, one written without its leading zero
  std::string colour;
  float r = 0, g = 0, b = 0;
  ASSERT_EQ(rec::read_record(rec::pad("sky_blue", 15) + "  " + " .25" + "    " + "0.50" + "    " + "1.00",
                             layout("(A15,2x,3(F4.2,4x))"), {Target(colour, 15), r, g, b}),
            Status::ok);
  EXPECT_EQ(colour, "sky_blue       ");
  EXPECT_EQ(r, 0.25f);
  EXPECT_EQ(g, 0.5f);
  EXPECT_EQ(b, 1.0f);

  // residue mass table: a mass without a point holds hundredths
  std::string full, code, text;
  float mass = 0;
  const std::string line = std::string("Alanine             ") + "    " + "ALA" + std::string(12, ' ') +
                           "A                     " + "  " + "  7109";
  ASSERT_EQ(rec::read_record(line, layout("(A20,4x,A3,12x,A22,2x,F6.2)"),
                             {Target(full, 20), Target(code, 3), Target(text, 22), mass}),
            Status::ok);
  EXPECT_EQ(code, "ALA");
  EXPECT_EQ(mass, 71.09f);
  // a record shorter than the layout is read as if padded with blanks
  mass = 5;
  ASSERT_EQ(rec::read_record("Alanine", layout("(A20,4x,A3,12x,A22,2x,F6.2)"),
                             {Target(full, 20), Target(code, 3), Target(text, 22), mass}),
            Status::ok);
  EXPECT_EQ(code, "   ");
  EXPECT_EQ(mass, 0.0f);
}

TEST(FormattedRead, DefaultWidthsAndErrors) {
  int32_t i = 0;
  float f = 0;
  double d = 0;
  // I as I12, F as F15.7 / F25.16
  EXPECT_EQ(rec::read_record("           7      1.5", layout("(I,F)"), {i, f}), Status::ok);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(f, 1.5f);
  // without a point F15.7 has 7 implied decimals
  EXPECT_EQ(rec::read_record("           7       15", layout("(I,F)"), {i, f}), Status::ok);
  EXPECT_EQ(f, 1.5e-6f);
  EXPECT_EQ(rec::read_record("       1     229   -0.500000000000000E+00", layout("(2I8,3x,E22.15)"),
                             {i, i, d}),
            Status::ok);
  EXPECT_EQ(i, 229);
  EXPECT_EQ(d, -0.5);
  EXPECT_EQ(rec::read_record("  x12", layout("(I5)"), {i}), Status::bad);
  EXPECT_EQ(i, 229);  // a failed field leaves its target alone
  EXPECT_EQ(rec::read_record("abc", layout("(F6.2)"), {f}), Status::bad);
}

TEST(FormattedRead, ReversionTakesTheNextRecord) {
  ts::TempDir dir;
  dir.write("two.dat", "  1  2\n  3  4\n");
  rec::InFile in(dir.file("two.dat"));
  int32_t a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(in.try_read(layout("(2I3)"), {a, b, c, d}), Status::ok);
  EXPECT_EQ(a + b + c + d, 10);
  EXPECT_EQ(d, 4);
  EXPECT_EQ(in.try_read(layout("(2I3)"), {a}), Status::end);
}

// ---------------------------------------------------------------------------
// Free-form reads.

TEST(FreeFormRead, ValuesTokensAndRepeats) {
  std::string s, t;
  int32_t i = -1;
  float f = -1;
  double d = -1;
  // a text token, then an integer (the MODEL record)
  EXPECT_EQ(rec::list_record("MODEL        3", {Target(s, 6), i}), Status::ok);
  EXPECT_EQ(s, "MODEL ");
  EXPECT_EQ(i, 3);
  // commas and blanks separate; a real may carry an E or D exponent
  EXPECT_EQ(rec::list_record(" 12,1.5D2 , -3e-1", {i, f, d}), Status::ok);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(f, 150.0f);
  EXPECT_EQ(d, -0.3);
  // r*v repeats
  EXPECT_EQ(rec::list_record("3*2.5 7", {f, d, Target(s, 6), i}), Status::ok);
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(s, "2.5   ");
  EXPECT_EQ(i, 7);
  // no null values: leading and doubled commas only separate
  EXPECT_EQ(rec::list_record(", 2.0", {d}), Status::ok);
  EXPECT_EQ(d, 2.0);
  EXPECT_EQ(rec::list_record("5.0,,2.0", {f, d}), Status::ok);
  EXPECT_EQ(f, 5.0f);
  EXPECT_EQ(d, 2.0);
  EXPECT_EQ(rec::list_record("1.0,,3", {f, i, d}), Status::end);
  // quoted texts keep blanks, commas and slashes; a doubled quote is one quote
  EXPECT_EQ(rec::list_record("'a b, c/' \"it''s\" 'don''t'", {Target(s, 10), Target(t, 4), Target(t, 6)}),
            Status::ok);
  EXPECT_EQ(s, "a b, c/   ");
  EXPECT_EQ(t, "don't ");
  // an unquoted text ends at a blank, comma or slash; it is cut to the target
  EXPECT_EQ(rec::list_record("abcdefgh,x", {Target(s, 4)}), Status::ok);
  EXPECT_EQ(s, "abcd");
  // a slash ends the read; unfilled targets keep their values
  i = 42;
  EXPECT_EQ(rec::list_record("1.5 / 9", {f, i}), Status::ok);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(i, 42);
  // too few values in the record
  EXPECT_EQ(rec::list_record("1", {i, f}), Status::end);
  // integers must be integers
  EXPECT_EQ(rec::list_record("1.5", {i}), Status::bad);
  EXPECT_EQ(rec::list_record("abc", {f}), Status::bad);
  EXPECT_EQ(rec::list_record("'12'", {i}), Status::bad);
}

TEST(FreeFormRead, ReadTakesRecordsAsNeededAndDiscardsTheRest) {
  ts::TempDir dir;
  dir.write("p.inp",
            "label line: any text at all\n"
            "\n"
            "   \n"
            "1\n"
            "2 3 ignored words\n"
            "4, 5\n"
            "7 /\n"
            "8\r\n"
            "'one\n"
            "two' 9");  // a text ends at the end of its record; no final line feed
  rec::InFile in(dir.file("p.inp"));
  std::string label;
  int32_t a = 0, b = 0, c = 0, d = 99;
  ASSERT_EQ(in.try_list({Target(label, 120)}), Status::ok);
  EXPECT_EQ(rec::trim(label), "label");
  EXPECT_EQ(in.record_number(), 1);
  // blank records give no value; the read goes on to record 5
  ASSERT_EQ(in.try_list({a, b, c}), Status::ok);
  EXPECT_EQ(a * 100 + b * 10 + c, 123);
  EXPECT_EQ(in.record_number(), 5);
  ASSERT_EQ(in.try_list({a}), Status::ok);
  EXPECT_EQ(a, 4);  // 5 was discarded with the rest of its record
  ASSERT_EQ(in.try_list({a, d}), Status::ok);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(d, 99);
  ASSERT_EQ(in.try_list({a}), Status::ok);
  EXPECT_EQ(a, 8);
  // the unterminated text is "one"; the next record's "two'" is no integer
  ASSERT_EQ(in.try_list({Target(label, 8), a}), Status::bad);
  EXPECT_EQ(label, "one     ");
  EXPECT_EQ(in.try_list({a}), Status::end);
  // a read without targets passes over one record
  in.rewind();
  ASSERT_EQ(in.try_list({}), Status::ok);
  ASSERT_EQ(in.try_list({}), Status::ok);
  EXPECT_EQ(in.record_number(), 2);
}

// ---------------------------------------------------------------------------
// Files.

TEST(Files, RecordsBackspaceAndRewind) {
  ts::TempDir dir;
  dir.write("r.dat", "one\ntwo\r\nthree");
  rec::InFile in(dir.file("r.dat"));
  std::string_view line;
  in.backspace();  // at the start: stays there
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "one");
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "two");
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "three");
  EXPECT_FALSE(in.next(line));
  in.backspace();
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "three");
  in.backspace();
  in.backspace();
  EXPECT_EQ(in.record_number(), 1);
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "two");
  in.rewind();
  EXPECT_EQ(in.record_number(), 0);
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "one");

  dir.write("e.dat", "\n\n");
  rec::InFile empty_lines(dir.file("e.dat"));
  ASSERT_TRUE(empty_lines.next(line));
  ASSERT_TRUE(empty_lines.next(line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(empty_lines.next(line));
  empty_lines.backspace();
  empty_lines.backspace();
  ASSERT_TRUE(empty_lines.next(line));
  EXPECT_EQ(empty_lines.record_number(), 1);
}

TEST(Files, TableReadStepsBackOverTheRecordConsumedLast) {
  // the residue mass table: three free-form reads, then step back, read a
  // data record, read the next with (A50), until the end of the file
  ts::TempDir dir;
  dir.write("aa.inp",
            "title\n"
            "name                    code                                     mass\n"
            "Glycine                 GLY                                      5707\n"
            "Alanine                 ALA                                      7109\n");
  rec::InFile in(dir.file("aa.inp"));
  std::string t;
  for (int k = 0; k < 3; ++k) ASSERT_EQ(in.try_list({Target(t, 1)}), Status::ok);
  EXPECT_EQ(in.record_number(), 3);
  std::vector<std::pair<std::string, float>> table;
  for (;;) {
    in.backspace();
    std::string full, code, text;
    float mass = 0;
    if (in.try_read(layout("(A20,4x,A3,12x,A22,2x,F6.2)"),
                {Target(full, 20), Target(code, 3), Target(text, 22), mass}) != Status::ok)
      break;
    table.emplace_back(code, mass);
    if (in.try_read(layout("(A50)"), {Target(t, 50)}) != Status::ok) break;
  }
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].first, "GLY");
  EXPECT_EQ(table[0].second, 57.07f);
  EXPECT_EQ(table[1].first, "ALA");
  EXPECT_EQ(table[1].second, 71.09f);
}

TEST(Files, OutputReplacesAndBuffersInBlocks) {
  ts::TempDir dir;
  dir.write("o.dat", "old contents\n");
  { rec::OutFile out(dir.file("o.dat")); }
  EXPECT_EQ(dir.read("o.dat"), "");  // opened and closed: empty, not the old file

  // many records: the file holds exactly what the layouts produce, across flushes
  std::string expected;
  {
    rec::OutFile out(dir.file("o.dat"));
    static const rec::Format row("(2I8,3x,E22.15)");
    for (int32_t k = 1; k <= 20000; ++k) {
      out.write(row, {k, k + 1, 1.0 / k});
      rec::format_to(expected, row, {k, k + 1, 1.0 / k});
    }
    out.list({"end", int32_t{1}});
    out.record("  raw text  ");
    expected += " end            1\n  raw text  \n";
  }
  EXPECT_EQ(dir.read("o.dat"), expected);
  EXPECT_TRUE(rec::exists(dir.file("o.dat")));
  EXPECT_FALSE(rec::exists(dir.file("none.dat")));
  EXPECT_TRUE(rec::exists(dir.path()));  // a directory exists: opening it is refused
}

TEST(Files, OutputIsWholeOrAbsent) {
  ts::TempDir dir;
  auto listing = [&] { return ts::shell_in(dir.path(), "ls -A").out; };
  dir.write("o.dat", "an earlier result\n");
  {
    rec::OutFile out(dir.file("o.dat"));
    out.record("new");
    out.flush();
    // While it is written: a temporary name only, the earlier result gone.
    const std::string names = listing();
    EXPECT_TRUE(names.starts_with(".o.dat~") && names.size() == 14) << names;
    out.close();
  }
  EXPECT_EQ(listing(), "o.dat\n");
  EXPECT_EQ(dir.read("o.dat"), "new\n");
  {
    rec::OutFile out(dir.file("o.dat"));
    out.record("given up");
    out.discard();
  }
  EXPECT_EQ(listing(), "");
  // A name that is a directory is refused, and left alone.
  std::filesystem::create_directory(dir.file("d.dat"));
  EXPECT_TRUE(ts::stops([&] { rec::OutFile out(dir.file("d.dat")); }, 1,
                        "d\\.dat: cannot open for writing: is a directory, not a regular file$"));
  EXPECT_EQ(listing(), "d.dat\n");
}

TEST(Files, AByteOrderMarkIsNotPartOfTheFirstRecord) {
  ts::TempDir dir;
  dir.write("b.pdb", "\xEF\xBB\xBFHEADER    TEST\n\xEF\xBB\xBFsecond\n");
  rec::InFile in(dir.file("b.pdb"));
  std::string_view line;
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "HEADER    TEST");
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "\xEF\xBB\xBFsecond");  // only at the start of the file
  in.rewind();
  std::string name;
  in.read("(A6)", {Target(name, 6)});
  EXPECT_EQ(name, "HEADER");
}

TEST(Files, ScratchReadsBackWhatWasWritten) {
  ts::Scratch scratch;
  static const rec::Format row("(2I8,3x,E)");
  const int32_t n = 60000;  // about 2.7 MB: several read blocks
  for (int32_t k = 1; k <= n; ++k) scratch.write(row, {k, 2 * k, 0.5 * k});
  scratch.rewind();
  int32_t count = 0;
  for (;;) {
    int32_t i = 0, j = 0;
    double v = 0;
    const Status s = scratch.try_read(row, {i, j, v});
    if (s == Status::end) break;
    ASSERT_EQ(s, Status::ok);
    ++count;
    ASSERT_EQ(i, count);
    ASSERT_EQ(j, 2 * count);
    ASSERT_EQ(v, 0.5 * count);
  }
  EXPECT_EQ(count, n);
  scratch.rewind();
  int32_t i = 0, j = 0;
  double v = 0;
  ASSERT_EQ(scratch.try_read(row, {i, j, v}), Status::ok);
  EXPECT_EQ(i, 1);
  scratch.close();
}

}  // namespace
