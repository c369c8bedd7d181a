// Stops and fatal diagnostics, caught in-process; reads of standard input.
#include "common/records.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "support/console_capture.hpp"
#include "support/stop_check.hpp"
#include "support/test_support.hpp"

namespace {

using rec::Status;
using rec::Target;
// Standard input of this process is a pipe holding `text` while the object
// lives; the writing end stays open when `keep_open`, as a user who has not
// typed more.  A read that blocks for more than it needs is ended by an
// alarm, which fails the test program.
class StdinFrom {
 public:
  // The text is written in one go before anything reads the pipe and before the alarm is set, so
  // it must fit in the pipe's buffer; a longer text would block here with nothing to end the wait.
  StdinFrom(const std::string& text, bool keep_open) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // With the only writing end closed, a reader gets end of file once the text is used up. With
    // it open, a read past the text waits until the alarm.
    if (!keep_open) ::close(fds[1]);
    writer_ = keep_open ? fds[1] : -1;
    // The duplicate keeps the real standard input reachable after descriptor 0 is replaced, so
    // that the destructor can put it back.
    saved_ = ::dup(0);
    ::dup2(fds[0], 0);
    ::close(fds[0]);
    ::alarm(20);
  }
  // The alarm is cancelled first so that it cannot go off in a later test. Putting the saved
  // descriptor back on 0 also drops this process's last hold on the pipe's reading end.
  ~StdinFrom() {
    ::alarm(0);
    ::dup2(saved_, 0);
    ::close(saved_);
    if (writer_ >= 0) ::close(writer_);
  }
  // A copy would restore and close the same descriptors a second time.
  StdinFrom(const StdinFrom&) = delete;
  StdinFrom& operator=(const StdinFrom&) = delete;

 private:
  int saved_ = -1, writer_ = -1;
};

// Standard output and the error stream of this process go to files while the
// object lives; to one file, so the order of their lines shows.
class StreamsTo {
 public:
  StreamsTo(const std::string& out, const std::string& err) {
    // Text still buffered from before belongs to the old destination, so all three buffers are
    // emptied before descriptors 1 and 2 are switched; otherwise it would turn up in the test's
    // file.
    rec::OutFile::console().flush();
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = ::dup(1);
    err_ = ::dup(2);
    const int fo = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // For one name the file is opened once and shared, so both streams advance a single offset and
    // their lines follow each other. Two separate opens would each start at offset 0 and overwrite
    // one another.
    const int fe = err == out ? fo : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fo, 1);
    ::dup2(fe, 2);
    ::close(fo);
    // When both streams share a descriptor it is already closed by the line above.
    if (fe != fo) ::close(fe);
  }
  explicit StreamsTo(const std::string& both) : StreamsTo(both, both) {}
  // The C streams are flushed while 1 and 2 still lead to the files. The buffer of
  // rec::OutFile::console() is not flushed here, so a block using this class has to get its
  // console text out, by rec::finish or a console read, before the object ends.
  ~StreamsTo() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(out_, 1);
    ::dup2(err_, 2);
    ::close(out_);
    ::close(err_);
  }
  StreamsTo(const StreamsTo&) = delete;
  StreamsTo& operator=(const StreamsTo&) = delete;

 private:
  int out_ = -1, err_ = -1;
};

// Record number 0 and an empty detail are left out of a fatal notice: the last case yields only
// the file and the operation, while the one before it shows all four parts.
TEST(Stops, ThrowTheirStatusAndNotice) {
  const struct {
    // Lambdas without captures convert to plain function pointers, which lets the table hold them.
    void (*stop)();
    int status;
    const char* notice;
  } cases[] = {
      {[] { rec::stop(); }, 0, "Normal end."},
      {[] { rec::stop_error(); }, 1, "Stopped on error."},
      {[] { rec::stop_error("Error! Can not find the reisude name from [Amino Acids List.inp]"); }, 1,
       "Error! Can not find the reisude name from [Amino Acids List.inp]"},
      {[] { rec::fatal("PDBList.inp", 3, "free-form read", "end of file"); }, 1,
       "Fatal: PDBList.inp, record 3: free-form read: end of file"},
      {[] { rec::fatal("x.pdb", 0, "cannot open for reading", ""); }, 1, "Fatal: x.pdb: cannot open for reading"},
  };
  for (const auto& c : cases) {
    const ts::StopResult r = ts::run_to_stop(c.stop);
    EXPECT_TRUE(r.stopped) << c.notice;
    EXPECT_EQ(r.status, c.status) << c.notice;
    EXPECT_EQ(r.notice, c.notice);
  }
}

TEST(Stops, FinishWritesTheConsoleBeforeTheNotice) {
  ts::TempDir dir;
  const std::string both = dir.file("both.txt");
  {
    StreamsTo to(both);
    rec::OutFile::console().list({"progress", int32_t{1}});
    // The status of the stop comes back as the return value, and its notice goes out after the
    // console text already buffered. The call without a stop, below, returns 0 and adds no line of
    // its own.
    EXPECT_EQ(rec::finish(rec::Stop{1, "failed"}), 1);
    rec::OutFile::console().record("bye");
    EXPECT_EQ(rec::finish(), 0);
  }
  EXPECT_EQ(ts::read_file(both), " progress            1\nfailed\nbye\n");
}

TEST(Stops, UnwindingDiscardsTheOpenFiles) {
  ts::TempDir dir;
  const std::string out = dir.file("out.dat"), log = dir.file("run.log");
  // This earlier content makes the check stricter: opening the file again and then stopping must
  // not leave the old result behind as if it were new.
  ts::write_file(out, "an earlier result\n");
  const ts::StopResult r = ts::run_to_stop([&] {
    rec::OutFile f(out);
    f.write("(A,I3)", {"n =", int32_t{5}});
    rec::OutFile g(log);
    g.record("started");
    { rec::OutFile done(dir.file("done.dat")); done.record("complete"); }
    rec::OutFile::console().list({"progress", int32_t{1}});
    rec::stop_error("failed");
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.notice, "failed");
  EXPECT_EQ(r.console, " progress            1\n");
  // Neither the open files nor the earlier result under a final name; the
  // file completed before the stop stays.
  EXPECT_EQ(ts::read_file(dir.file("done.dat")), "complete\n");
  // The -A option also lists names beginning with a dot, so a leftover working file under a hidden
  // name would fail the test too.
  EXPECT_EQ(ts::shell_in(dir.path(), "ls -A").out, "done.dat\n");
}

// The notices are regular expressions, hence the doubled backslashes before dots, brackets and
// parentheses. Each is joined to the directory and a slash, and its closing $ ties it to the end
// of the message.
TEST(Stops, FatalDiagnosticsNameFileRecordOperationAndValue) {
  ts::TempDir dir;
  const struct {
    const char* file;
    const char* content;  // nullptr: no such file
    void (*read)(rec::InFile&);
    const char* notice;  // found at the end of the notice
  } cases[] = {
      {"PDBList.inp", nullptr, [](rec::InFile&) {}, "PDBList\\.inp: cannot open for reading: no such file$"},
      // A name with a control byte is shown escaped, and still opened as it is.
      {"e\x1bsc.inp", nullptr, [](rec::InFile&) {},
       "e\\\\x1bsc\\.inp: cannot open for reading: no such file$"},
      {"e\x1bsc.inp", "abc\n",
       [](rec::InFile& in) {
         int32_t n = 0;
         in.list({n});
       },
       "e\\\\x1bsc\\.inp, record 1: free-form read of an integer: \"abc\" is not a number$"},
      {"Transition_Pathway.inp", "label\nlabel\nabc\n",
       [](rec::InFile& in) {
         std::string s;
         int32_t n = 0;
         // Each list call starts a new record even though it asks for one item, so the third call
         // meets \"abc\" in record 3.
         in.list({Target(s, 120)});
         in.list({Target(s, 120)});
         in.list({n});
       },
       "Transition_Pathway\\.inp, record 3: free-form read of an integer: \"abc\" is not a number$"},
      {"runANM.inp", "15.0\n",
       [](rec::InFile& in) {
         float c = 0;
         in.list({c});
         // The only record went to the first call; the notice names record 2, the one that was
         // wanted and not there.
         in.list({c});
       },
       "runANM\\.inp, record 2: free-form read: end of file$"},
      {"n.xyz", "2.5\n",
       [](rec::InFile& in) {
         int32_t n = 0;
         in.list({n});
       },
       "n\\.xyz, record 1: free-form read of an integer: \"2\\.5\" is not an integer$"},
      // Values beyond the target's range, control bytes escaped, r* alone.
      {"n.xyz", "2147483648\n",
       [](rec::InFile& in) {
         // 2147483648 is 2^31, one more than the largest 4-byte integer.
         int32_t n = 0;
         in.list({n});
       },
       "n\\.xyz, record 1: free-form read of an integer: \"2147483648\" is out of range for a 4-byte "
       "integer$"},
      {"n.xyz", "1 2 3.5e38\n",
       [](rec::InFile& in) {
         double x = 0;
         // The range check follows the type of each target: 3.5e38 would fit a double, but z is a
         // float, whose largest value is about 3.4e38.
         float y = 0, z = 0;
         in.list({x, y, z});
       },
       "n\\.xyz, record 1: free-form read of a real: \"3\\.5e38\" is out of range for a 4-byte real$"},
      {"runANM.inp", "\x1b[31m\a\n",
       [](rec::InFile& in) {
         float c = 0;
         in.list({c});
       },
       "runANM\\.inp, record 1: free-form read of a real: \"\\\\x1b\\[31m\\\\x07\" is not a number$"},
      // A long value is cut after 57 bytes, never inside a character.
      {"runANM.inp", "11111111111111111111111111111111111111111111111111111111\xc3\xa9xxxx\n",
       [](rec::InFile& in) {
         // The 57th byte is the first half of a two-byte character, so the cut falls back to the
         // ones before it and the dots follow.
         float c = 0;
         in.list({c});
       },
       "runANM\\.inp, record 1: free-form read of a real: "
       "\"11111111111111111111111111111111111111111111111111111111\\.\\.\\.\" is not a number$"},
      {"runANM.inp", "3* 15.0\n",
       [](rec::InFile& in) {
         float c = 0;
         // The blank after \"3*\" ends the item, so 15.0 is not taken as the repeated value.
         in.list({c});
       },
       "runANM\\.inp, record 1: free-form read of a real: \"3\\*\" is a repeat count without a value$"},
      {"palette.dat", " 99999999999\n",
       [](rec::InFile& in) {
         int32_t big = 0;
         in.read("(I12)", {big});
       },
       "palette\\.dat, record 1: read with layout \"\\(I12\\)\": \" 99999999999\" in I12 is out of range "
       "for a 4-byte integer$"},
      {"palette.dat", "red              1.x0    0.00    0.00\n",
       [](rec::InFile& in) {
         std::string name;
         float rgb[3];
         // A15 and 2x cover columns 1 to 17, so the first F4.2 takes columns 18 to 21, \"1.x0\".
         // Only that field is quoted, not the whole record.
         in.read("(A15,2x,3(F4.2,4x))", {Target(name, 15), rgb[0], rgb[1], rgb[2]});
       },
       "palette\\.dat, record 1: read with layout \"\\(A15,2x,3\\(F4\\.2,4x\\)\\)\": \"1\\.x0\" in F4\\.2 is not a "
       "number$"},
      {"palette.dat", "red              1.x0    0.00    0.00\n",
       [](rec::InFile& in) {
         std::string_view line;
         // Taking a line with next counts as a record, so the formatted read that follows fails at
         // record 2.
         in.next(line);
         std::string name;
         in.read("(A15)", {Target(name, 15)});
       },
       "palette\\.dat, record 2: read with layout \"\\(A15\\)\": end of file$"},
      {"palette.dat", "red              1.x0    0.00    0.00\n",
       [](rec::InFile& in) {
         std::string_view line;
         in.next(line);
         in.fail("check of the header", "bad value \"red\"");
       },
       "palette\\.dat, record 1: check of the header: bad value \"red\"$"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file(c.file);
    // File names recur in the table, so whatever an earlier case left is removed first.
    std::remove(path.c_str());
    if (c.content) dir.write(c.file, c.content);
    EXPECT_TRUE(ts::stops(
        [&] {
          // The file is opened inside the checked call because the cases without a file stop here,
          // before their empty read function runs.
          rec::InFile in(path);
          c.read(in);
        },
        1, std::string("^Fatal: ") + ts::lit(dir.path()) + "/" + c.notice));
    EXPECT_EQ(ts::file_exists(path), c.content != nullptr);  // never created
  }
}

TEST(Stops, ProgrammingErrorsStopWithAClearMessage) {
  const struct {
    void (*use)();
    const char* notice;
  } cases[] = {
      {[] { rec::format(rec::layout("(A,I5)"), {"x", 1.5f}); },
       "^Layout \"\\(A,I5\\)\": item 2 is a 4-byte real, which edit item I5 cannot take$"},
      {[] { rec::format(rec::layout("(F8.3)"), {int32_t{1}}); },
       "item 1 is a 4-byte integer, which edit item F8\\.3 cannot take$"},
      {[] {
         int32_t n = 0;
         (void)rec::read_record("abc", rec::layout("(A3)"), {n});
       },
       "item 1 is a 4-byte integer, which edit item A3 cannot take$"},
      {[] { rec::layout("(A,Q5)"); }, "^Invalid layout \"\\(A,Q5\\)\": unknown edit item \"Q\"$"},
      {[] { rec::layout("(A,I5"); }, "^Invalid layout .*: missing \"\\)\"$"},
      {[] { rec::layout("(F8)"); }, "F needs w\\.d$"},
      {[] { rec::layout("(A,,I5)"); }, "empty item$"},
      {[] { rec::layout("A5"); }, "it must begin with \"\\(\"$"},
      {[] { rec::format(rec::layout("(5X)"), {int32_t{1}}); }, "more items than the layout has data items for$"},
      {[] { rec::OutFile().record("x"); }, "^Write to an output file that is not open$"},
  };
  // Patterns without a leading ^ match only the end of the message.
  for (const auto& c : cases) EXPECT_TRUE(ts::stops(c.use, 1, c.notice));
}

TEST(Stops, AFailedWriteIsNeverASuccess) {
  if (!ts::file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  EXPECT_TRUE(ts::stops(
      [] {
        rec::OutFile f("/dev/full");
        f.record("x");
        f.close();
      },
      1, "^Fatal: /dev/full: write failed: no space left on device$"));
  // Closed by its destructor: reported at once, and the run fails.
  ts::TempDir dir;
  const std::string both = dir.file("both.txt");
  // A value that no expected outcome uses, so a stop that was never caught would show.
  int status = -1;
  {
    StreamsTo to(both);
    try {
      {
        rec::OutFile f("/dev/full");
        f.record("x");
      }
      // This stop carries status 0; the 1 that finish returns comes from the write that failed
      // when f was destroyed. The notice of the normal end is still printed after the failure.
      rec::stop();
    } catch (const rec::Stop& s) {
      status = rec::finish(s);
    }
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ts::read_file(both), "Fatal: /dev/full: write failed: no space left on device\nNormal end.\n");
  // The console itself, flushed at the end.
  const std::string err = dir.file("err.txt");
  {
    StreamsTo to("/dev/full", err);
    rec::OutFile::console().record("lost");
    status = rec::finish(rec::Stop{0, "Normal end."});
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ts::read_file(err), "Fatal: standard output: write failed: no space left on device\nNormal end.\n");
  // Missing directories on the way to an output file are not created; opening it stops the run.
  EXPECT_TRUE(ts::stops([&] { rec::OutFile f(dir.file("no/such/dir.dat")); }, 1,
                        "cannot open for writing: no such file$"));
}

TEST(ConsoleInput, ReadsOneLineAtATime) {
  // One console object serves all the blocks below, so its record count runs on from one to the
  // next.
  rec::InFile& console = rec::InFile::console();
  {
    StdinFrom in("y\n", true);
    std::string answer;
    console.list({Target(answer, 1)});
    EXPECT_EQ(answer, "y");
  }
  {
    StdinFrom in("1 2\n3 4\n", true);  // 2 goes with the rest of record 1
    int32_t v[3] = {0, 0, 0};
    console.list({v[0]});
    console.list({v[1], v[2]});
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 3);
    EXPECT_EQ(v[2], 4);
  }
  // The question written before the read is on the screen first.
  ts::TempDir dir;
  const std::string con = dir.file("console.txt");
  std::string before, after;
  {
    StreamsTo to(con, dir.file("err.txt"));
    StdinFrom in("N\n", true);
    rec::OutFile::console().record("Do you want to continue? (Y/N)");
    // Read between the question and the answer, the file is still empty: the question sits in the
    // buffer until the console read flushes it.
    before = ts::read_file(con);
    std::string answer;
    console.list({Target(answer, 1)});
    after = ts::read_file(con);
  }
  EXPECT_EQ(before, "");
  EXPECT_EQ(after, "Do you want to continue? (Y/N)\n");
  // At the end of the input.
  StdinFrom in("", false);
  std::string answer;
  // At the end of input try_list returns a status, while list stops the run. The expected record
  // is one past the current count, since the missing record was never read.
  EXPECT_EQ(console.try_list({Target(answer, 1)}), Status::end);
  EXPECT_TRUE(ts::stops([&] { console.list({Target(answer, 1)}); }, 1,
                        "^Fatal: standard input, record " + std::to_string(console.record_number() + 1) +
                            ": free-form read: end of file$"));
}

}  // namespace
