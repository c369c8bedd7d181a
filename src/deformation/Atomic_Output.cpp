#include "deformation/Atomic_Output.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace dv {

namespace {

// Temporary files not yet committed.  A stop ends the process through exit(),
// which runs no destructor of a live object, so they are also removed by an
// exit handler.  The list is never destroyed, so it outlives every exit stage.
std::vector<std::string>& pending() {
  static auto* names = new std::vector<std::string>;
  return *names;
}

void remove_pending() {
  for (const std::string& name : pending()) ::unlink(name.c_str());
  pending().clear();
}

void forget(const std::string& name) {
  auto& p = pending();
  p.erase(std::remove(p.begin(), p.end(), name), p.end());
}

}  // namespace

AtomicOutFile::AtomicOutFile(const std::string& final_name) : final_(final_name) {
  static const bool registered = (std::atexit(remove_pending), true);
  (void)registered;
  std::string pattern = "." + final_name + ".XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const int fd = ::mkstemp(buf.data());
  if (fd < 0)
    rec::stop_error(rec::join({"Error! Can not create a temporary file for [", final_name,
                               "] in the working directory: ", std::strerror(errno)}));
  // mkstemp makes the file private; give it the mode a new file would have.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  temp_.assign(buf.data());
  pending().push_back(temp_);
  file_.open(temp_);
}

AtomicOutFile::~AtomicOutFile() {
  if (committed_) return;
  if (file_.is_open()) file_.close();
  ::unlink(temp_.c_str());
  forget(temp_);
}

void AtomicOutFile::commit() {
  file_.close();
  if (std::rename(temp_.c_str(), final_.c_str()) != 0)
    rec::stop_error(rec::join({"Error! Can not rename [", temp_, "] to [", final_,
                               "]: ", std::strerror(errno)}));
  committed_ = true;
  forget(temp_);
}

}  // namespace dv
