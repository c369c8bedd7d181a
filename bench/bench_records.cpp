// Ten million sparse Hessian records "(2I8,3x,E22.15)" written through
// rec::OutFile, against a hand-tuned std::to_chars loop that writes the same
// bytes with the same block size.  Both go to /dev/null, so the figure is the
// cost of formatting plus one write(2) per 128 KiB block.
//
// The stored Hessian value (rounded to 16 digits and read back, then written
// with 15) is timed the same way: rec::round_e25_16 and the record library
// against the to_chars / from_chars round trip in the tuned loop.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "common/records.hpp"
#include "common/records_round.hpp"

namespace {

constexpr int64_t kRecords = 10'000'000;
// A power of two, so that k & (kValues - 1) walks the table cyclically without a division; the ten
// million records pass over it about 152.6 times.
constexpr std::size_t kValues = 1 << 16;

struct Element {
  int32_t row, col;
  double value;
};

// Built on the first call from a fixed seed and then shared, so every benchmark and both checks
// see the same values. Each caller takes the reference before its timing loop, which keeps the
// generation out of the figure.
const std::vector<Element>& elements() {
  static const std::vector<Element> e = [] {
    std::vector<Element> v(kValues);
    uint64_t s = 88172645463325252ull;
    for (std::size_t k = 0; k < kValues; ++k) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      // Rows run from 1 to 60000 and columns from the row to 96 beyond it, so both fit their I8
      // fields.
      const int32_t i = static_cast<int32_t>(s % 60000) + 1;
      // The top 53 bits scaled by 2^-53 give [0, 1), shifted to [-0.5, 0.5) and multiplied by a
      // power of ten from 10^-3 to 10^3, so that signs and exponents vary.
      const double x = (static_cast<double>(s >> 11) * 0x1p-53 - 0.5) * std::pow(10.0, static_cast<int>(s % 7) - 3);
      v[k] = Element{i, i + static_cast<int32_t>(s % 97), x};
    }
    return v;
  }();
  return e;
}

// The tuned loop: I8, I8, three blanks, E22.15, line feed.
class ToCharsWriter {
 public:
  // The extra 256 bytes take the record that crosses the block limit, since put() tests the fill
  // only after appending.
  explicit ToCharsWriter(int fd) : fd_(fd), buf_(kBlock + 256) {}
  ~ToCharsWriter() { flush(); }

  void put(const Element& e) {
    char* p = buf_.data() + used_;
    p = i8(p, e.row);
    p = i8(p, e.col);
    std::memcpy(p, "   ", 3);
    p += 3;
    p = e22_15(p, e.value);
    *p++ = '\n';
    used_ = static_cast<std::size_t>(p - buf_.data());
    // With 42-byte records this triggers after 3121 of them, at 131082 bytes, and the write ends
    // on a whole record.
    if (used_ >= kBlock) flush();
  }

  void flush() {
    if (used_ && ::write(fd_, buf_.data(), used_) < 0) std::abort();
    used_ = 0;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 17;

  static char* i8(char* p, int32_t v) {
    char t[12];
    const auto r = std::to_chars(t, t + sizeof t, v);
    const std::size_t n = static_cast<std::size_t>(r.ptr - t);
    // The text must have at most 8 characters: 8 - n is unsigned and would wrap for a longer one.
    std::memset(p, ' ', 8 - n);
    std::memcpy(p + 8 - n, t, n);
    return p + 8;
  }

  // Scientific notation puts one digit before the point and this layout puts none, so the digits
  // shift by one place and the exponent grows by one: 123.456 gives 1.23456000000000e+02, written
  // as 0.123456000000000E+03.
  static char* e22_15(char* p, double v) {
    char t[40];
    char f[32];
    std::size_t n = 0;
    if (v < 0) f[n++] = '-';
    f[n++] = '0';
    f[n++] = '.';
    int e = 0;
    // Zero has no leading digit to shift, so it keeps exponent 0 instead of gaining one.
    if (v == 0) {
      std::memset(f + n, '0', 15);
      n += 15;
    } else {
      const auto r = std::to_chars(t, t + sizeof t, std::fabs(v), std::chars_format::scientific, 14);
      f[n++] = t[0];
      std::memcpy(f + n, t + 2, 14);
      n += 14;
      // from_chars accepts a minus sign but not a plus, so a plus is stepped over.
      std::from_chars(t[17] == '+' ? t + 18 : t + 17, r.ptr, e);
      e += 1;
    }
    const int a = e < 0 ? -e : e;
    f[n++] = 'E';
    f[n++] = e < 0 ? '-' : '+';
    // Two exponent digits are laid out, which requires a below 100.
    f[n++] = static_cast<char>('0' + a / 10);
    f[n++] = static_cast<char>('0' + a % 10);
    // n is 21, or 22 with a minus sign, so at most one blank is put in front.
    std::memset(p, ' ', 22 - n);
    std::memcpy(p + 22 - n, f, n);
    return p + 22;
  }

  int fd_;
  std::vector<char> buf_;
  std::size_t used_ = 0;
};

// Both writers must give the same bytes, or the comparison means nothing.
bool same_bytes() {
  const auto& el = elements();
  std::string ours;
  static const rec::Format row("(2I8,3x,E22.15)");
  for (const Element& e : el) rec::format_to(ours, row, {e.row, e.col, e.value});
  char path[] = "/tmp/bench_records_XXXXXX";
  const int fd = ::mkstemp(path);
  {
    // The writer's destructor flushes the last partial block, so its scope must end before the
    // file is read back.
    ToCharsWriter w(fd);
    for (const Element& e : el) w.put(e);
  }
  // One byte more than expected, so that a longer file shows up as a difference instead of being
  // cut to a match.
  std::string theirs(ours.size() + 1, '\0');
  const ssize_t got = ::pread(fd, theirs.data(), theirs.size(), 0);
  ::close(fd);
  ::unlink(path);
  theirs.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return ours == theirs;
}

// The layout goes in as text with every record here; the next benchmark passes a prebuilt Format,
// and the two figures show what that changes.
void BM_OutFile_2I8_3x_E22_15(benchmark::State& state) {
  const auto& el = elements();
  for (auto _ : state) {
    rec::OutFile out("/dev/null");
    for (int64_t k = 0; k < kRecords; ++k) {
      const Element& e = el[static_cast<std::size_t>(k) & (kValues - 1)];
      out.write("(2I8,3x,E22.15)", {e.row, e.col, e.value});
    }
    out.close();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_OutFile_static_Format(benchmark::State& state) {
  const auto& el = elements();
  static const rec::Format row("(2I8,3x,E22.15)");
  for (auto _ : state) {
    rec::OutFile out("/dev/null");
    for (int64_t k = 0; k < kRecords; ++k) {
      const Element& e = el[static_cast<std::size_t>(k) & (kValues - 1)];
      out.write(row, {e.row, e.col, e.value});
    }
    out.close();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_ToChars_loop(benchmark::State& state) {
  if (!same_bytes()) {
    state.SkipWithError("the two writers give different bytes");
    return;
  }
  const auto& el = elements();
  for (auto _ : state) {
    const int fd = ::open("/dev/null", O_WRONLY);
    {
      // The inner scope makes the final flush happen while fd is still open, and within the timed
      // iteration.
      ToCharsWriter w(fd);
      for (int64_t k = 0; k < kRecords; ++k) w.put(el[static_cast<std::size_t>(k) & (kValues - 1)]);
    }
    ::close(fd);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// The 16-digit text and its reading, as the scratch record would hold it.
double round_trip_16(double v) {
  if (v == 0.0) return 0.0;
  char t[48];
  // Precision 15 means 16 significant digits: 0.30000000000000004 becomes 3.000000000000000e-01
  // and reads back as 0.3.
  const auto w = std::to_chars(t, t + sizeof t, v, std::chars_format::scientific, 15);
  double back = 0.0;
  std::from_chars(t, w.ptr, back, std::chars_format::scientific);
  return back;
}

void BM_StoredValue_ToChars_loop(benchmark::State& state) {
  const auto& el = elements();
  for (auto _ : state) {
    const int fd = ::open("/dev/null", O_WRONLY);
    {
      ToCharsWriter w(fd);
      for (int64_t k = 0; k < kRecords; ++k) {
        // A copy, because the table is shared and must keep its unrounded values for the following
        // passes.
        Element e = el[static_cast<std::size_t>(k) & (kValues - 1)];
        e.value = round_trip_16(e.value);
        w.put(e);
      }
    }
    ::close(fd);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_StoredValue_OutFile(benchmark::State& state) {
  const auto& el = elements();
  // All the table's values are compared before timing starts, so the two stored-value benchmarks
  // are known to format equal numbers.
  for (const Element& e : el)
    if (rec::round_e25_16(e.value) != round_trip_16(e.value)) {
      state.SkipWithError("round_e25_16 differs from the to_chars round trip");
      return;
    }
  static const rec::Format row("(2I8,3x,E22.15)");
  for (auto _ : state) {
    rec::OutFile out("/dev/null");
    for (int64_t k = 0; k < kRecords; ++k) {
      const Element& e = el[static_cast<std::size_t>(k) & (kValues - 1)];
      out.write(row, {e.row, e.col, rec::round_e25_16(e.value)});
    }
    out.close();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

}  // namespace

// The iteration count is fixed at three, so each benchmark times thirty million records.
BENCHMARK(BM_StoredValue_ToChars_loop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoredValue_OutFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ToChars_loop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OutFile_2I8_3x_E22_15)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OutFile_static_Format)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
