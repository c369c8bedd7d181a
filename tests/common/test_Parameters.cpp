// The labelled-value reader of the parameter files: label records, then a
// value; a value out of its range, a missing record and a value that is not
// a number each stop the run with their own message.
#include "common/Parameters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "support/stop_check.hpp"
#include "support/test_support.hpp"

namespace {

// A parameter file "p.inp" in a working directory of its own.
class Parameters : public testing::Test {
 protected:
  // Puts the text in place as the input of the next read; a test calls it once per case, before a
  // reader is built on that name.
  void file(const std::string& text) const { dir_.write("p.inp", text); }
  ts::TempDir dir_;
  // Declared after dir_ because members are built in declaration order: the path must exist before
  // it is entered. Destruction runs the other way, so this member goes before the directory does.
  ts::ScopedCwd cwd_{dir_.path()};
};

// An integer, a real and a text, in this order, each after `labels`
// label records of the kind `kind`; the records of the values.
struct Read {
  // No case expects -1 here or in d, so a field the reader left untouched shows up as a mismatch.
  int32_t i = -1;
  double d = -1.0;
  std::string t;
  int64_t records[3] = {0, 0, 0};
};
// Reads through one reader, so the record count runs on across the three values, and the same
// number of labels is passed over before each of them.
Read read_three(int labels, params::Labels kind) {
  Read r;
  params::LabelledFile in("p.inp", labels, kind);
  in.value(r.i);
  // Asked right after the read, so it gives the record the value itself stood on, counted from 1
  // with labels and blank records included.
  r.records[0] = in.record();
  in.value(r.d);
  r.records[1] = in.record();
  // The width is fixed at 4: a shorter text is filled with blanks ("ab" gives "ab  ") and a longer
  // one is cut ("abcdef" gives "abcd").
  in.text(r.t, 4);
  r.records[2] = in.record();
  in.close();
  return r;
}

}  // namespace

TEST_F(Parameters, LabelsThenValuesAreRead) {
  const struct {
    const char* what;
    int labels;
    params::Labels kind;
    const char* text;
    int32_t i;
    double d;
    const char* t;
    // For "l\n\n\n5\n..." the label is record 1, the blanks are 2 and 3, and the value 5 is on
    // record 4; one label and one value later come 6, and then 8.
    int64_t records[3];
  } cases[] = {
      {"one label each", 1, params::Labels::lines, "modes\n12\namplitude\n2.5\nid\n1ubi\n", 12,
       2.5, "1ubi", {2, 4, 6}},
      {"blank labels, the rest of a value's record ignored", 1, params::Labels::lines,
       "\n7 modes\n\n-0.5, 3\n\nab\n", 7, -0.5, "ab  ", {2, 4, 6}},
      {"blank records before a value are passed over", 1, params::Labels::lines,
       "l\n\n\n5\nl\n1e2\nl\nabcdef\n", 5, 100.0, "abcd", {4, 6, 8}},
      {"two labels", 2, params::Labels::lines, "#\n#\n1\n#\n#\n2\n#\n#\nx\n", 1, 2.0, "x   ",
       {3, 6, 9}},
      {"no labels", 0, params::Labels::lines, "3 4\n5.5\nu87f\n", 3, 5.5, "u87f", {1, 2, 3}},
      // A word label passes over blank records: the labels are "a" and "b".
      {"word labels", 2, params::Labels::words, "a\n\nb\n8\n# c\n# d\n0.25\nc\nd\nub71\n", 8,
       0.25, "ub71", {4, 7, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    file(c.text);
    const Read r = read_three(c.labels, c.kind);
    EXPECT_EQ(r.i, c.i);
    // Exact comparison is sound here, since the reals in the table all have an exact binary form.
    EXPECT_EQ(r.d, c.d);
    EXPECT_EQ(r.t, c.t);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(r.records[k], c.records[k]) << k;
  }
}

TEST_F(Parameters, ValuesInTheirRangePassAndOthersStopNamingRecordAndValue) {
  auto integer = [] {
    params::LabelledFile in("p.inp", 1);
    int32_t v = 0;
    // The bounds decide whether the value passes; the name and the last text serve the notice,
    // which must match word for word.
    in.value(v, "number of frames", 2, 9999, "2 to 9999");
    return v;
  };
  auto real = [] {
    params::LabelledFile in("p.inp", 1);
    double v = 0.0;
    // The lower bound tested is 1e-6, while the notice words it as "above 0"; a change of the
    // bounds does not change that text.
    in.value(v, "amplitude", 1e-6, 1e3, "a value above 0, at most 1000");
    return v;
  };
  // Both ends of a range belong to it.
  for (const auto& [text, want] : {std::pair{"f\n2\n", 2}, std::pair{"f\n9999\n", 9999}}) {
    file(text);
    EXPECT_EQ(integer(), want) << text;
  }
  // The value read must be the very double of the C++ literal, which for 1e-6 requires correctly
  // rounded conversion.
  for (const auto& [text, want] : {std::pair{"a\n1e-6\n", 1e-6}, std::pair{"a\n1000\n", 1000.0}}) {
    file(text);
    EXPECT_EQ(real(), want) << text;
  }
  const struct {
    const char* text;
    bool is_real;
    // Blank records count: in "f\n\n10000\n" the value is on record 3. The smallest 4-byte integer
    // still fits its type, so it is refused by the range and not by the conversion.
    const char* notice;
  } refused[] = {
      {"f\n1\n", false, "Error! The number of frames in [p.inp], record 2, is 1: use 2 to 9999"},
      {"f\n\n10000\n", false,
       "Error! The number of frames in [p.inp], record 3, is 10000: use 2 to 9999"},
      {"f\n-2147483648\n", false,
       "Error! The number of frames in [p.inp], record 2, is -2147483648: use 2 to 9999"},
      // A real as E13.6, its leading blank kept.
      {"a\n-2\n", true,
       "Error! The amplitude in [p.inp], record 2, is -0.200000E+01: use a value above 0, at "
       "most 1000"},
      {"a\n1000.5\n", true,
       "Error! The amplitude in [p.inp], record 2, is  0.100050E+04: use a value above 0, at "
       "most 1000"},
      {"a\n0\n", true,
       "Error! The amplitude in [p.inp], record 2, is  0.000000E+00: use a value above 0, at "
       "most 1000"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    file(c.text);
    // The value returned by the lambda is dropped: an accepted value would show only as a run that
    // did not stop.
    const ts::StopResult r =
        c.is_real ? ts::run_to_stop([&] { real(); }) : ts::run_to_stop([&] { integer(); });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.notice, c.notice);
  }
}

TEST_F(Parameters, MissingRecordsAndValuesThatAreNotNumbersAreFatal) {
  const struct {
    const char* what;
    const char* text;
    int labels;
    params::Labels kind;
    // The wording tells how a label was read: a line label with layout "(A)", a word label
    // free-form like a value. At the end of the file the number is that of the record sought, one
    // past the last present, so "label\n\n\n" gives 4.
    const char* notice;
  } cases[] = {
      {"no file", nullptr, 1, params::Labels::lines,
       "Fatal: p.inp: cannot open for reading: no such file"},
      {"a label missing", "", 1, params::Labels::lines,
       "Fatal: p.inp, record 1: read with layout \"(A)\": end of file"},
      {"a word label missing", "\n\n", 1, params::Labels::words,
       "Fatal: p.inp, record 3: free-form read: end of file"},
      {"the value missing", "label\n", 1, params::Labels::lines,
       "Fatal: p.inp, record 2: free-form read: end of file"},
      {"the value missing after blank records", "label\n\n\n", 1, params::Labels::lines,
       "Fatal: p.inp, record 4: free-form read: end of file"},
      {"a text for an integer", "label\nten\n", 1, params::Labels::lines,
       "Fatal: p.inp, record 2: free-form read of an integer: \"ten\" is not a number"},
      {"a real for an integer", "label\n2.5\n", 1, params::Labels::lines,
       "Fatal: p.inp, record 2: free-form read of an integer: \"2.5\" is not an integer"},
      {"an integer beyond 4 bytes", "label\n2147483648\n", 1, params::Labels::lines,
       "Fatal: p.inp, record 2: free-form read of an integer: \"2147483648\" is out of range for "
       "a 4-byte integer"},
      // A word label takes the record meant for the value.
      {"a value where a blank label stood", "\n5\n", 2, params::Labels::words,
       "Fatal: p.inp, record 3: free-form read: end of file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A null text writes nothing. That case has to stay first, because later cases leave a p.inp
    // in the directory they share.
    if (c.text) file(c.text);
    // The reader is built inside the callable, so that a stop while opening the file is caught as
    // well as one while reading.
    const ts::StopResult r = ts::run_to_stop([&] {
      params::LabelledFile in("p.inp", c.labels, c.kind);
      int32_t v = 0;
      in.value(v);
    });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.notice, c.notice);
  }
  // A real that is not a number.
  file("label\n1.5x\n");
  const ts::StopResult r = ts::run_to_stop([] {
    params::LabelledFile in("p.inp", 1);
    double v = 0.0;
    in.value(v);
  });
  EXPECT_EQ(r.notice, "Fatal: p.inp, record 2: free-form read of a real: \"1.5x\" is not a number");
}

TEST_F(Parameters, AnOptionalRealIsReadWhenTheFileHoldsIt) {
  // After a first value, two word labels and an optional real.
  const struct {
    const char* what;
    const char* text;
    bool present;
    // An absent value must leave the variable alone, hence -1, its starting value, in those rows.
    float value;
  } cases[] = {
      {"given", "a\nb\n1\nc\nd\n0.25\n", true, 0.25f},
      {"after blank records", "a\nb\n1\nc\n\n\nd\n\n2.5e-1 the rest\n", true, 0.25f},
      {"the file ends after the first value", "a\nb\n1\n", false, -1.0f},
      {"in its labels", "a\nb\n1\nc\n", false, -1.0f},
      {"after its labels and blank records", "a\nb\n1\nc\nd\n\n\n", false, -1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    file(c.text);
    // The two labels apply to the first value and to the optional one alike.
    params::LabelledFile in("p.inp", 2, params::Labels::words);
    int32_t first = 0;
    in.value(first);
    float v = -1.0f;
    EXPECT_EQ(in.optional_value(v), c.present);
    EXPECT_EQ(v, c.value);
    // Reached in the absent cases too: running out of records there must leave a reader that can
    // still be closed normally.
    in.close();
  }
  // Text where the real belongs is no absent value.
  file("a\nb\n1\nc\nd\nhalf\n");
  // Only the end of the file counts as absence; "half" is found on record 6, after two labels, the
  // first value and two more labels, and stops the run.
  const ts::StopResult r = ts::run_to_stop([] {
    params::LabelledFile in("p.inp", 2, params::Labels::words);
    int32_t first = 0;
    in.value(first);
    float v = 0.0f;
    (void)in.optional_value(v);
  });
  EXPECT_EQ(r.notice, "Fatal: p.inp, record 6: free-form read of a real: \"half\" is not a number");
}
