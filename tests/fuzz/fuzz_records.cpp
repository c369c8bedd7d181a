// The record library's reads: formatted reads of one record with the
// layouts the programs use, free-form reads of one record and of a whole
// file into targets of every kind.
#include <array>

#include "fuzz_support.hpp"

namespace {

const char* const kLayouts[] = {
    "(A6,I5,6x,A3,1x,A1,I4)", "(2I8,3x,E22.15)", "(A15,2x,3(F4.2,4x))", "(A20,4x,A3,12x,A22,2x,F6.2)",
    "(A4)", "(A1)", "(I5, 5(F12.6,4x) )", "(3F8.3)", "(E10.3,I3,A2)", "(F,I,E)",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fz::setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view record = fz::text(data + 1, size - 1);
  int32_t i = 0;
  int64_t l = 0;
  float f = 0;
  double d = 0;
  std::string s;
  std::array<char, 3> c{};
  fz::run([&] {
    const rec::Format layout(kLayouts[data[0] % std::size(kLayouts)]);
    (void)rec::read_record(record, layout, {rec::Target(s, 6), i, f, d});
    (void)rec::read_record(record, layout, {rec::Target(s, 6), f, f, f});
    (void)rec::read_record(record, layout, {i, i, d});
  });
  fz::run([&] {
    (void)rec::list_record(record, {i, f, rec::Target(s, 8), d, l, c});
    (void)rec::list_record(record, {rec::Target(s, 120)});
  });
  fz::write_file("fuzz.inp", record);
  fz::run([&] {
    rec::InFile in("fuzz.inp");
    for (int k = 0; k < 64; ++k) {
      const rec::Status st = data[0] & 1 ? in.try_list({d, i, rec::Target(s, 4)}) : in.try_list({f});
      if (st == rec::Status::end) break;
    }
    in.rewind();
    std::string_view line;
    while (in.next(line)) {
    }
    in.backspace();
    in.list({i, f});
  });
  return 0;
}
