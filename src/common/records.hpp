// Fixed-column text records: the one place where numbers become text and text
// becomes numbers.  Every file and console line of the programs goes through
// this library, driven by a layout descriptor such as "(A6,I5,6x,A3,1x,A1,I4)"
// or by free-form (list) reading and writing.
//
// Values handed to a write are `Item`s; places a read fills are `Target`s.  The
// kind of a number decides its default layout: int32_t / int64_t are the 4- and
// 8-byte integers, float / double the 4- and 8-byte reals.  Pass literals with
// the right type (1.0f, int32_t{3}); a text item is written in its full length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rec {

// ---------------------------------------------------------------------------
// Stops.  A stop is thrown: it unwinds to the program's main, which ends the
// process with it (see finish).  The output files still open on the way are
// discarded by their destructors: a stopped run leaves no partial file under
// a final name.

struct Stop {
  int status;          // exit status of the process
  std::string notice;  // written with a line feed on the error stream
};

// Normal end of a run: a short notice, exit status 0.
[[noreturn]] void stop();
// End after an error that has already been reported on the console: the
// short notice kErrorNotice, exit status 1.
inline constexpr std::string_view kErrorNotice = "Stopped on error.";
[[noreturn]] void stop_error();
// End with a message: the message is the notice, exit status 1.
[[noreturn]] void stop_error(std::string_view message);
// A console record of the pieces joined (the error as the run reports it),
// then the error stop.
[[noreturn]] void stop_with_console_line(std::initializer_list<std::string_view> pieces);
// Fatal read or conversion failure: a notice naming the file, the record
// number, the operation and the detail; exit status 1.
[[noreturn]] void fatal(std::string_view file, int64_t record,
                        std::string_view operation, std::string_view detail);
// The notice of that failure: "Fatal: FILE, record N: OPERATION: DETAIL"
// (no record part for record 0, no detail part for an empty detail).
std::string fatal_text(std::string_view file, int64_t record, std::string_view operation,
                       std::string_view detail);

// The end of the process, in main: flushes the console, then writes the
// notice and a line feed on the error stream; returns the exit status, or 1
// when a record of some output file was lost (reported on the error stream
// when it happened; finish forgets it, as the run is over).
int finish(const Stop& stop) noexcept;
// The end of a run that returned without a stop: the console is flushed and
// nothing written; 0, or 1 when a record was lost.
int finish() noexcept;

// ---------------------------------------------------------------------------
// Text values.

// `s` blank-padded or cut to exactly `len` characters.
std::string pad(std::string_view s, std::size_t len);
// The pieces joined, every blank of every piece kept.
std::string join(std::initializer_list<std::string_view> pieces);
// Equal after the shorter one is padded with blanks.
bool same(std::string_view a, std::string_view b);
// Without its trailing blanks.
std::string_view trim(std::string_view s);

// Outside text as it stands in a message (the one rule of every message that
// quotes a file's text, a name or a value read): every byte of a C0 control
// (0x00-0x1F), of DEL, of a C1 control (0x80-0x9F alone, or U+0080-U+009F as
// UTF-8, 0xC2 0x80-0x9F) and every byte that is not part of well-formed UTF-8
// (overlong forms, surrogates, sequences cut short, bytes above 0xF4) as
// \xHH (ESC is \x1b); a backslash as \\, so that a shown text stands for
// one text only; every other character, multi-byte ones too, as it is.
std::string shown(std::string_view s);
// A value read, as messages quote it: in double quotes, shown as above, and
// cut to its first 57 bytes and "..." when it is longer than 60.
std::string quoted(std::string_view s);

// An integer as its decimal digits, with a minus sign when negative and no
// blanks (the I24 field without its leading blanks), for message texts.
std::string int_text(int64_t value);

// Does a file of this name (of any kind: a directory, a FIFO, a symbolic
// link too) exist in the working directory?  An input that exists but is not
// a regular file is refused when it is opened.
bool exists(const std::string& name);
// Removes an earlier result of this name: a regular file or a symbolic link
// (the link, never what it points to); nothing when there is none or when
// the name holds anything else (a device is written in place).
void remove_output(const std::string& name);

// ---------------------------------------------------------------------------
// Items of a write.

struct Item {
  enum class Kind : std::uint8_t { text, i32, i64, f32, f64, logical };
  Kind kind;
  union {
    int32_t i32;
    int64_t i64;
    float f32;
    double f64;
    bool logical;
  } v;
  std::string_view text;

  Item(std::string_view s) : kind(Kind::text), v{}, text(s) {}
  Item(const char* s) : kind(Kind::text), v{}, text(s) {}
  Item(const std::string& s) : kind(Kind::text), v{}, text(s) {}
  template <std::size_t N>
  Item(const std::array<char, N>& s) : kind(Kind::text), v{}, text(s.data(), N) {}
  Item(int32_t x) : kind(Kind::i32), v{} { v.i32 = x; }
  Item(int64_t x) : kind(Kind::i64), v{} { v.i64 = x; }
  Item(float x) : kind(Kind::f32), v{} { v.f32 = x; }
  Item(double x) : kind(Kind::f64), v{} { v.f64 = x; }
  Item(bool x) : kind(Kind::logical), v{} { v.logical = x; }
  Item(char) = delete;  // a character is a text of length 1: pass std::string_view(&c, 1)
};

// Targets of a read.
struct Target {
  // A text target is a std::string (left holding exactly `len` characters)
  // or a fixed array of `len` characters.
  enum class Kind : std::uint8_t { string, chars, i32, i64, f32, f64 };
  Kind kind;
  void* p;
  std::size_t len;  // declared length of a text target

  Target(int32_t& x) : kind(Kind::i32), p(&x), len(0) {}
  Target(int64_t& x) : kind(Kind::i64), p(&x), len(0) {}
  Target(float& x) : kind(Kind::f32), p(&x), len(0) {}
  Target(double& x) : kind(Kind::f64), p(&x), len(0) {}
  // A text target of declared length `n`: the string is left holding exactly
  // n characters, blank-padded.
  Target(std::string& s, std::size_t n) : kind(Kind::string), p(&s), len(n) {}
  template <std::size_t N>
  Target(std::array<char, N>& s) : kind(Kind::chars), p(s.data()), len(N) {}

  bool is_text() const { return kind == Kind::string || kind == Kind::chars; }
};

// ---------------------------------------------------------------------------
// Layout descriptors, parsed once.

namespace detail {
struct FormatAccess;
}

class Format {
 public:
  // Parses a descriptor; an invalid one is a programming error and stops the
  // run with a message naming it.
  explicit Format(std::string_view descriptor);
  ~Format();
  Format(const Format&) = delete;
  Format& operator=(const Format&) = delete;

  const std::string& descriptor() const { return text_; }

  struct Node;  // one edit item (records_detail.hpp)

 private:
  friend struct detail::FormatAccess;

  std::string text_;
  std::unique_ptr<std::vector<Node>> nodes_;
  std::size_t reversion_ = 0;
};

// A descriptor parsed for one use.  Loops should hold a `static const Format`
// of their own instead.
inline Format layout(std::string_view descriptor) { return Format(descriptor); }

// The layouts of the last few descriptors a file was written or read with,
// so that a loop writing with a literal descriptor parses it once.
class LayoutCache {
 public:
  const Format& get(std::string_view descriptor);

 private:
  std::unique_ptr<Format> slots_[4];
  unsigned next_ = 0;
};

// Appends the records of a formatted write (each ended by '\n') to `out`.
void format_to(std::string& out, const Format& f, std::initializer_list<Item> items);
// Appends the records of a free-form write (each ended by '\n') to `out`.
void list_to(std::string& out, std::initializer_list<Item> items);
// A formatted write into an in-memory record: the text without its line feed
// (records after the first, from reversion, are separated by '\n').
std::string format(const Format& f, std::initializer_list<Item> items);

// Single fields written at p, for hot loops that lay out the records of one
// fixed layout themselves: the text that the Aw, Iw, Fw.d and Ew.d edit items
// write for the value.  p needs room for w + kFieldSlack characters (what
// lies past the field's end is scratch); each returns the field's end.
inline constexpr std::size_t kFieldSlack = 32;
char* put_text_field(char* p, std::string_view text, int32_t w);
char* put_int_field(char* p, int64_t value, int32_t w);
char* put_fixed_field(char* p, double value, int32_t w, int32_t d);
char* put_exp_field(char* p, double value, int32_t w, int32_t d);
// Does the Fw.d field of the value hold its digits (no asterisks)?  Writers
// whose values come from outside check their columns with it before they
// write a byte.  False for a value that is not finite and for w beyond
// kMaxFitsWidth.
inline constexpr int32_t kMaxFitsWidth = 64;
bool fits_fixed(double value, int32_t w, int32_t d);

// ---------------------------------------------------------------------------
// Field conversions, for readers that take columns straight off a line.
// `line` may be shorter than the field: missing columns read as blanks.

// Columns `first` (1-based) to first + width - 1 of `line`, cut to what exists.
std::string_view columns(std::string_view line, std::size_t first, std::size_t width);
// Iw: blanks ignored, optional sign, an all-blank field is 0.  False if the
// field is not an integer (or overflows).
bool to_int(std::string_view field, int32_t& value);
bool to_int(std::string_view field, int64_t& value);
// Fw.d: blanks ignored; without a decimal point the last d digits are the
// decimals; an exponent (E, D, or a bare sign) may follow.  One correctly
// rounded conversion.  False if the field is not a number.
bool to_real(std::string_view field, int d, float& value);
bool to_real(std::string_view field, int d, double& value);
// A hybrid-36 number of a field `width` columns wide (the residue sequence
// number, width 4, and the atom serial number, width 5, of files with more
// residues or atoms than decimal columns hold): decimal digits as Iw up to
// 10^width - 1; beyond, width characters of base 36, capital letters counting
// on from 10^width ("A000" is 10000) and then lower case ones ("a000" is
// 10000 + 26 * 36^3).  Blanks around the value are ignored.  False when the
// field is neither form.
bool to_hybrid36(std::string_view field, std::size_t width, int32_t& value);

// ---------------------------------------------------------------------------
// Files.

// Outcome of a read: end of file, or a value that cannot be converted.
enum class Status { ok, end, bad };

// Reads of an in-memory record (a line already in hand): the targets are
// filled as a read of a file holding only that record would fill them.
// Never a stop: end when the read needs more than the one record (a free-form
// read gets too few values, a layout reverts), bad for a conversion error.
[[nodiscard]] Status read_record(std::string_view record, const Format& f,
                                 std::initializer_list<Target> targets);
[[nodiscard]] Status list_record(std::string_view record, std::initializer_list<Target> targets);

// Whole files and text in memory, record by record.

// The content of the regular file `name` into `text`, every byte as it
// stands.  False when it cannot be opened or read (it does not exist, is a
// directory or a FIFO, permission is denied), with the operation and the
// reason that a fatal read failure of the file names.
[[nodiscard]] bool read_whole_file(const std::string& name, std::string& text,
                                   std::string& operation, std::string& why);
// The text without a leading UTF-8 byte-order mark (which is not part of
// the first record).
std::string_view without_byte_order_mark(std::string_view text);
// The record of `text` that starts at `pos`, without its line end (a "\r"
// before the line feed is dropped; a last line without a line feed is a
// record); `pos` moves to the next record.  False at the end of the text.
bool next_record(std::string_view text, std::size_t& pos, std::string_view& line);

// An output file, the console or the error stream.  An output file is whole
// or absent: it is written under a temporary name beside its final name (see
// temporary_name in records_files.cpp) and renamed over the final name when it
// is closed and every write succeeded.  Opening removes any file of the final
// name (a symbolic link itself, never what it points to).  Records are
// buffered and written in large blocks; a failed write is fatal and removes
// the temporary.  A file closed by its destructor at the end of its scope is
// completed as by close(), and one that cannot write what it holds reports it
// on the error stream and makes the run's exit status 1; a file whose scope a
// stop unwinds is discarded.  A character device (/dev/null) is written in
// place; a final name that is a directory, FIFO or socket is refused.
class OutFile {
 public:
  OutFile() = default;
  explicit OutFile(const std::string& name);  // fatal when it cannot be created
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  static OutFile& console();
  // The error stream (usage, warnings): every record is written at once,
  // after what the console holds.
  static OutFile& error();

  void open(const std::string& name);
  const std::string& name() const { return name_; }

  void write(const Format& f, std::initializer_list<Item> items);
  void write(std::string_view descriptor, std::initializer_list<Item> items) {
    write(layouts_.get(descriptor), items);
  }
  void list(std::initializer_list<Item> items);
  void record(std::string_view text);  // one record holding `text` as it stands
  // Records already laid out (each ended by '\n'), written as they stand; a
  // large block goes to the file without a copy into the buffer.
  void append_records(std::string_view block);

  void flush();
  // Writes what is buffered and renames the file to its final name.
  void close();
  // Ends an output file without a result: the temporary is removed and the
  // final name stays absent.
  void discard() noexcept;

 private:
  static constexpr std::size_t kFlushAt = 1 << 17;  // the block written at once
  friend int finish(const Stop&) noexcept;
  friend int finish() noexcept;

  OutFile(int fd, const char* name, bool eager);
  bool flush_raw(std::string& why) noexcept;
  [[noreturn]] void write_failed(const std::string& why);
  void check_open();
  void written();  // after a record: flushes when eager or when the buffer is full

  int fd_ = -1;
  bool owned_ = false;
  bool eager_ = false;  // flush after every record (terminal, error stream)
  bool lost_ = false;   // console: some file lost records, the run fails
  int unwinding_at_open_ = 0;  // exceptions in flight when the file was opened
  std::string name_;
  std::string temp_;  // the name the file is written under until it is closed
  std::string buf_;
  LayoutCache layouts_;
};

// An input file read record by record; the console (standard input) is read
// one line at a time as the reads ask for it.
class InFile {
 public:
  InFile() = default;
  explicit InFile(const std::string& name);  // fatal read failure when missing
  ~InFile();
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  static InFile& console();

  void open(const std::string& name);
  const std::string& name() const { return name_; }
  void close();

  // The next record without its line end (a "\r" before the line feed is
  // dropped; a last line without a line feed is a record); false at end of
  // file.  The view is valid until the next read of this file.
  bool next(std::string_view& line);
  // One record with a layout descriptor; end of file and a conversion error
  // are fatal.
  void read(const Format& f, std::initializer_list<Target> targets);
  void read(std::string_view descriptor, std::initializer_list<Target> targets) {
    read(layouts_.get(descriptor), targets);
  }
  // The same read, telling end of file and a conversion error instead.
  [[nodiscard]] Status try_read(const Format& f, std::initializer_list<Target> targets);
  // A free-form read: as many records as the targets need; the rest of the
  // last record is discarded.  Fatal, or telling, as read and try_read.
  void list(std::initializer_list<Target> targets);
  [[nodiscard]] Status try_list(std::initializer_list<Target> targets);

  void backspace();  // step back one record
  void rewind();

  // Records consumed so far (the number of the record read last).
  int64_t record_number() const { return record_; }
  // A fatal failure naming this file and its current record.
  [[noreturn]] void fail(std::string_view operation, std::string_view detail) const;

 private:
  bool fill_line();  // console: fetch one more line

  bool open_ = false;
  bool console_ = false;
  std::string name_;
  std::string data_;       // whole file (console: lines fetched so far)
  std::size_t pos_ = 0;    // start of the next record
  int64_t record_ = 0;
  bool console_eof_ = false;
  LayoutCache layouts_;
};

}  // namespace rec
