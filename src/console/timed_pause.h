// The pause that keeps a finished screen on view before the run ends: 2 seconds on a
// terminal, none when the output is no terminal (nobody watches it), or the seconds
// that PNSCAN_PAUSE gives (a decimal number such as 0, 5 or 1.5) either way. It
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

// The pause for a PNSCAN_PAUSE of `value` (null when unset) on an output that is, or
// is not, a terminal.
std::chrono::nanoseconds pauseLengthFor(const char* value, bool outputIsTerminal);

class TimedPause final : public Pause {
 public:
  explicit TimedPause(std::chrono::nanoseconds length) : length_(length) {}
  // The length from PNSCAN_PAUSE in this process's environment; else kDefaultPause
  // when the report goes to a terminal, and no pause when it does not.
  static TimedPause fromEnvironment(bool outputIsTerminal);

  void shortPause() override;

 private:
  std::chrono::nanoseconds length_;
};

}  // namespace pnscan::console
