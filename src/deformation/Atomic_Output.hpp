// Output files that appear under their final name only when complete: each is
// written under a hidden temporary name in the working directory (a leading
// dot, the final name and a random suffix) and renamed over its final name
// once every write and the close have succeeded.  A run that stops before
// that leaves no temporary file behind and the final name untouched.
#pragma once

#include <string>

#include "common/records.hpp"

namespace dv {

class AtomicOutFile {
 public:
  // Creates the temporary file; a failure stops the run with a message
  // naming the final file.
  explicit AtomicOutFile(const std::string& final_name);
  // Removes the temporary file unless it has been committed.
  ~AtomicOutFile();
  AtomicOutFile(const AtomicOutFile&) = delete;
  AtomicOutFile& operator=(const AtomicOutFile&) = delete;

  rec::OutFile& out() { return file_; }
  const std::string& final_name() const { return final_; }
  const std::string& temp_name() const { return temp_; }

  // Closes the temporary file and renames it over the final name; a failed
  // rename stops the run with a message naming both files.
  void commit();

 private:
  std::string final_;
  std::string temp_;
  rec::OutFile file_;
  bool committed_ = false;
};

}  // namespace dv
