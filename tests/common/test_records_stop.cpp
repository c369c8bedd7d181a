// Stops, fatal diagnostics and the console, each in a child process.
#include "common/records.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "support/test_support.hpp"

namespace {

using rec::Status;
using rec::Target;
using testing::ExitedWithCode;

// Children are forked ("fast" death tests), so they share the directory.
class RecordsDeathTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
  ts::TempDir dir;
};

// Standard input of this (child) process becomes a pipe holding `text`; the
// writing end stays open when `keep_open`, as a user who has not typed more.
void stdin_from(const std::string& text, bool keep_open) {
  int fds[2];
  if (::pipe(fds) != 0) std::_Exit(90);
  if (::write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(91);
  if (!keep_open) ::close(fds[1]);
  ::dup2(fds[0], 0);
  ::close(fds[0]);
  ::alarm(20);  // a read that blocks for more than it needs ends the child
}

// Standard output of this (child) process goes to `path`.
void stdout_to(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(fd, 1);
  ::close(fd);
}

TEST_F(RecordsDeathTest, StopsEndWithTheirStatusAndNotice) {
  EXPECT_EXIT(rec::stop(), ExitedWithCode(0), "^Normal end\\.\n$");
  EXPECT_EXIT(rec::stop_error(), ExitedWithCode(1), "^Stopped on error\\.\n$");
  EXPECT_EXIT(rec::stop_error("Error! Can not find the reisude name from [Amino Acids List.inp]"),
              ExitedWithCode(1), "^Error! Can not find the reisude name from \\[Amino Acids List\\.inp\\]\n$");
  EXPECT_EXIT(rec::fatal("PDBList.inp", 3, "free-form read", "end of file"), ExitedWithCode(1),
              "^Fatal: PDBList\\.inp, record 3: free-form read: end of file\n$");
}

TEST_F(RecordsDeathTest, StopsFlushEveryOpenFileAndTheConsole) {
  const std::string out = dir.file("out.dat");
  const std::string con = dir.file("console.txt");
  EXPECT_EXIT(
      {
        stdout_to(con);
        rec::OutFile f(out);
        f.write("(A,I3)", {"n =", int32_t{5}});
        rec::OutFile::console().list({"progress", int32_t{1}});
        rec::stop_error("failed");
      },
      ExitedWithCode(1), "failed");
  EXPECT_EQ(ts::read_file(out), "n =  5\n");
  EXPECT_EQ(ts::read_file(con), " progress            1\n");
  // at a normal process exit as well
  EXPECT_EXIT(
      {
        stdout_to(con);
        auto* f = new rec::OutFile(out);  // still open at exit
        f->record("kept");
        rec::OutFile::console().record("bye");
        std::exit(0);
      },
      ExitedWithCode(0), "");
  EXPECT_EQ(ts::read_file(out), "kept\n");
  EXPECT_EQ(ts::read_file(con), "bye\n");
}

TEST_F(RecordsDeathTest, FatalDiagnosticsNameFileRecordOperationAndValue) {
  const std::string miss = dir.file("PDBList.inp");
  EXPECT_EXIT(rec::InFile in(miss), ExitedWithCode(1),
              "^Fatal: .*PDBList\\.inp: cannot open for reading: no such file\n$");
  EXPECT_FALSE(ts::file_exists(miss));  // never created

  dir.write("Transition_Pathway.inp", "label\nlabel\nabc\n");
  const std::string tp = dir.file("Transition_Pathway.inp");
  EXPECT_EXIT(
      {
        rec::InFile in(tp);
        std::string s;
        int32_t n = 0;
        in.list({Target(s, 120)});
        in.list({Target(s, 120)});
        in.list({n});
      },
      ExitedWithCode(1),
      "^Fatal: .*Transition_Pathway\\.inp, record 3: free-form read of an integer: \"abc\" is not a number\n$");

  dir.write("runANM.inp", "15.0\n");
  const std::string ra = dir.file("runANM.inp");
  EXPECT_EXIT(
      {
        rec::InFile in(ra);
        float c = 0;
        in.list({c});
        in.list({c});
      },
      ExitedWithCode(1), "^Fatal: .*runANM\\.inp, record 2: free-form read: end of file\n$");

  dir.write("n.xyz", "2.5\n");
  const std::string xyz = dir.file("n.xyz");
  EXPECT_EXIT(
      {
        rec::InFile in(xyz);
        int32_t n = 0;
        in.list({n});
      },
      ExitedWithCode(1), "record 1: free-form read of an integer: \"2\\.5\" is not an integer\n$");

  dir.write("palette.dat", "red              1.x0    0.00    0.00\n");
  const std::string pal = dir.file("palette.dat");
  EXPECT_EXIT(
      {
        rec::InFile in(pal);
        std::string name;
        float rgb[3];
        in.read("(A15,2x,3(F4.2,4x))", {Target(name, 15), rgb[0], rgb[1], rgb[2]});
      },
      ExitedWithCode(1),
      "record 1: read with layout \"\\(A15,2x,3\\(F4\\.2,4x\\)\\)\": \"1\\.x0\" in F4\\.2 is not a number\n$");
  EXPECT_EXIT(
      {
        rec::InFile in(pal);
        std::string_view line;
        in.next(line);
        std::string name;
        in.read("(A15)", {Target(name, 15)});
      },
      ExitedWithCode(1), "record 2: read with layout \"\\(A15\\)\": end of file\n$");
  EXPECT_EXIT(
      {
        rec::InFile in(pal);
        std::string_view line;
        in.next(line);
        in.fail("check of the header", "bad value \"red\"");
      },
      ExitedWithCode(1), "palette\\.dat, record 1: check of the header: bad value \"red\"\n$");

  // The scratch file counts its records as a file does.
  static const rec::Format i5("(I5)");
  EXPECT_EXIT(
      {
        rec::Scratch scratch;
        scratch.write(rec::layout("(A)"), {"  12x"});
        scratch.rewind();
        int32_t n = 0;
        scratch.read(i5, {n});
      },
      ExitedWithCode(1),
      "^Fatal: scratch file, record 1: read with layout \"\\(I5\\)\": \"  12x\" in I5 is not an "
      "integer\n$");
  EXPECT_EXIT(
      {
        rec::Scratch scratch;
        scratch.write(i5, {int32_t{7}});
        scratch.rewind();
        int32_t n = 0;
        scratch.read(i5, {n});
        scratch.read(i5, {n});
      },
      ExitedWithCode(1), "^Fatal: scratch file, record 2: read with layout \"\\(I5\\)\": end of file\n$");
}

TEST_F(RecordsDeathTest, ProgrammingErrorsStopWithAClearMessage) {
  EXPECT_EXIT(rec::format(rec::layout("(A,I5)"), {"x", 1.5f}), ExitedWithCode(1),
              "Layout \"\\(A,I5\\)\": item 2 is a 4-byte real, which edit item I5 cannot take");
  EXPECT_EXIT(rec::format(rec::layout("(F8.3)"), {int32_t{1}}), ExitedWithCode(1),
              "item 1 is a 4-byte integer, which edit item F8\\.3 cannot take");
  EXPECT_EXIT(rec::layout("(A,Q5)"), ExitedWithCode(1), "Invalid layout \"\\(A,Q5\\)\": unknown edit item");
  EXPECT_EXIT(rec::layout("(A,I5"), ExitedWithCode(1), "Invalid layout .*missing");
  EXPECT_EXIT(rec::layout("(F8)"), ExitedWithCode(1), "F needs w\\.d");
  EXPECT_EXIT(rec::layout("(A,,I5)"), ExitedWithCode(1), "empty item");
  EXPECT_EXIT(rec::format(rec::layout("(5X)"), {int32_t{1}}), ExitedWithCode(1),
              "more items than the layout has data items for");
}

TEST_F(RecordsDeathTest, AFailedWriteIsNeverASuccess) {
  if (!ts::file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  EXPECT_EXIT(
      {
        rec::OutFile f("/dev/full");
        f.record("x");
        f.close();
        std::exit(0);
      },
      ExitedWithCode(1), "Fatal: /dev/full: write failed: no space left on device");
  EXPECT_EXIT(
      {
        rec::OutFile f("/dev/full");
        f.record("x");
        rec::stop();
      },
      ExitedWithCode(1), "write failed");
  const std::string sub = dir.file("no/such/dir.dat");
  EXPECT_EXIT(rec::OutFile f(sub), ExitedWithCode(1), "cannot open for writing: no such file");
}

TEST_F(RecordsDeathTest, ConsoleReadsOneLineAtATime) {
  // The writing end stays open: a read that wanted more than the answer's line
  // would block until the alarm.
  EXPECT_EXIT(
      {
        stdin_from("y\n", true);
        std::string answer;
        rec::InFile::console().list({Target(answer, 1)});
        std::exit(answer == "y" ? 3 : 4);
      },
      ExitedWithCode(3), "");
  EXPECT_EXIT(
      {
        stdin_from("1 2\n3 4\n", true);  // 2 goes with the rest of record 1
        int32_t v[3] = {0};
        rec::InFile::console().list({v[0]});
        rec::InFile::console().list({v[1], v[2]});
        std::exit(v[0] == 1 && v[1] == 3 && v[2] == 4 ? 3 : 4);
      },
      ExitedWithCode(3), "");
  // the question written before the read is on the screen first
  const std::string con = dir.file("console.txt");
  EXPECT_EXIT(
      {
        stdout_to(con);
        stdin_from("N\n", true);
        rec::OutFile::console().record("Do you want to continue? (Y/N)");
        const bool seen = ts::read_file(con).empty();
        std::string answer;
        rec::InFile::console().list({Target(answer, 1)});
        std::exit(seen && ts::read_file(con) == "Do you want to continue? (Y/N)\n" ? 3 : 4);
      },
      ExitedWithCode(3), "");
  EXPECT_EXIT(
      {
        stdin_from("", false);
        std::string answer;
        if (rec::InFile::console().list({Target(answer, 1)}, rec::tell_end) != Status::end) std::exit(4);
        rec::InFile::console().list({Target(answer, 1)});
      },
      ExitedWithCode(1), "^Fatal: standard input, record 1: free-form read: end of file\n$");
}

}  // namespace
