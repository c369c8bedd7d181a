// Progress on the console for the stages of a run that take long (reading a
// structure, its contacts, writing its Hessian, solving its modes): a line
// saying what the stage did and its time, when it took more than about two
// seconds.  Shorter stages say nothing, so that the console of a small run
// stays as it is.  Console only: no file holds a time.  With the environment
// variable CG_PROGRESS set to 0 there are no progress lines at all, so that
// consoles compare equal however long their stages took.
#pragma once

#include <chrono>
#include <initializer_list>
#include <string_view>

namespace progress {

inline constexpr double kLongStage = 2.0;

// Seconds since construction.
class Clock {
 public:
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// "Progress: PIECES, T.T s" on the console when `seconds` exceeds kLongStage
// (and CG_PROGRESS is not 0).
void report(double seconds, std::initializer_list<std::string_view> pieces);

}  // namespace progress
