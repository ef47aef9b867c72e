// The pause that keeps a finished screen on view before the run ends: 2 seconds, or
// the seconds that PNSCAN_PAUSE gives (a decimal number such as 0, 5 or 1.5). It
// waits on the clock alone and reads no key.
#pragma once

#include <chrono>
#include <optional>

#include "console/console.h"

namespace pnscan::console {

inline constexpr std::chrono::milliseconds kDefaultPause{2000};

// The length that the text `value` of PNSCAN_PAUSE asks for: digits with an optional
// decimal point and fraction. Nothing when `value` is null or not such a number.
std::optional<std::chrono::nanoseconds> pauseLength(const char* value);

class TimedPause final : public Pause {
 public:
  explicit TimedPause(std::chrono::nanoseconds length) : length_(length) {}
  // The length from PNSCAN_PAUSE in this process's environment, else kDefaultPause.
  static TimedPause fromEnvironment();

  void shortPause() override;
  std::chrono::nanoseconds length() const { return length_; }

 private:
  std::chrono::nanoseconds length_;
};

}  // namespace pnscan::console
