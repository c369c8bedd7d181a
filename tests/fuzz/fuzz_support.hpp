// What every fuzz harness shares: a scratch working directory of its own,
// the console sent to /dev/null, the input written to a file, and a call
// that ends with the thrown stop as a run of the program would.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/records.hpp"

namespace fz {

// Once per process: a fresh directory as the working directory (removed at
// the exit), the console lines discarded.
inline void setup() {
  static char dir[] = "/tmp/cgfuzz.XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  const int null = ::open("/dev/null", O_WRONLY);
  if (null < 0) std::abort();
  ::dup2(null, 1);
  ::close(null);
}

inline void write_file(const char* name, std::string_view content) {
  std::FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (!content.empty() && std::fwrite(content.data(), 1, content.size(), f) != content.size()) std::abort();
  std::fclose(f);
}

// Runs `body`; a stop ends it as main would end the process.
template <class Body>
void run(Body body) {
  try {
    body();
    rec::finish();
  } catch (const rec::Stop&) {
    rec::finish();
  }
  rec::OutFile::console().flush();
}

inline std::string_view text(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fz
