#include "os/clock.h"

#include <ctime>

namespace pnscan::os {

text::CalendarDate localDateOf(std::int64_t secondsSinceEpoch) {
  const auto time = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  localtime_r(&time, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

text::CalendarDate SystemClock::today() const { return localDateOf(std::time(nullptr)); }

}  // namespace pnscan::os
